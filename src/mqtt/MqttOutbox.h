#pragma once
// The messages that wait for the broker, kept on disk so that neither a broker that is away
// nor a restart of the program loses them. A message leaves the outbox only when the broker
// has acknowledged it; messages handed out but not acknowledged when the connection ends are
// handed out again, in their order, after the next connection.
//
// On disk the folder holds segment files "<16 hex digits>.seg", numbered in order, each a run
// of records appended and never rewritten (length, checksum, flags, topic length, topic,
// payload, little-endian), and the file "position": the segment and offset of the first
// message not yet acknowledged. A segment is deleted once everything in it is acknowledged.
// The position is saved when a segment is deleted and by Flush; after a crash the messages
// acknowledged since the last save are sent again (at-least-once, as QoS 1 is).
//
// When an append would take the outbox beyond its size limit, the oldest messages are dropped
// first (acknowledged or not), and counted.
//
// Threads: one owner (the publishing thread); nothing in it is locked.

#include "mqtt/MqttSink.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

inline constexpr const char* MQTT_OUTBOX_POSITION_FILE = "position";
inline constexpr const char* MQTT_OUTBOX_SEGMENT_SUFFIX = ".seg";
// A new segment is begun once the last one has grown to this size.
inline constexpr std::uint64_t MQTT_OUTBOX_SEGMENT_SIZE = 4ull * 1024 * 1024;
// Bytes a record takes beyond its topic and payload.
inline constexpr std::uint64_t MQTT_OUTBOX_RECORD_OVERHEAD = 11;
// Longer records are refused (and counted as dropped); anything longer read back from a
// segment is taken for damage.
inline constexpr std::uint64_t MQTT_OUTBOX_RECORD_MAX = 16ull * 1024 * 1024;

class CMqttOutbox {
public:
    CMqttOutbox() = default;
    ~CMqttOutbox();
    CMqttOutbox(const CMqttOutbox&) = delete;
    CMqttOutbox& operator=(const CMqttOutbox&) = delete;

    // Opens the outbox in strFolder (created when missing) with a size limit in bytes. A
    // record cut short at the end (a crash during an append) is taken off. False on failure,
    // with the errno value in GetLastError (EWOULDBLOCK: another outbox has it open).
    bool Open(const std::string& strFolder, std::uint64_t nLimit);
    // Saves the position and closes the files. Messages not acknowledged stay for next time.
    void Close();
    bool IsOpen() const { return m_fdAppend >= 0; }
    int GetLastError() const { return m_nError; }

    // Appends the messages in order, dropping the oldest when the limit requires it. False
    // when the write failed (GetLastError); those messages are then counted as dropped.
    bool Append(const std::vector<MqttMessage>& messages);

    // The next message not handed out yet, with the ticket that acknowledges it; false when
    // every message has been handed out.
    bool Next(MqttMessage& message, std::uint64_t& nTicket);
    // The broker has the message: once every message handed out before it is acknowledged
    // too, they leave the outbox. A ticket of a message dropped meanwhile, or of a hand-out
    // before Rewind, is ignored.
    void Acknowledge(std::uint64_t nTicket);
    // The connection ended: every message not acknowledged will be handed out again.
    void Rewind();

    // Nothing waits for an acknowledgement.
    bool IsEmpty() const { return Bytes() == 0; }
    // Bytes of the records not acknowledged.
    std::uint64_t Bytes() const { return m_nSegmentBytes - m_acknowledged.nOffset; }
    // Messages dropped since Open because of the limit or a failed write, and records found
    // damaged (skipped).
    std::uint64_t DroppedCount() const { return m_nDropped; }
    std::uint64_t DamagedCount() const { return m_nDamaged; }

    // Saves the position and pushes the appended records to the disk.
    void Flush();

private:
    struct Position {
        std::uint64_t nSegment = 0;
        std::uint64_t nOffset = 0;
        auto operator<=>(const Position&) const = default;
    };
    struct Segment {
        std::uint64_t nIndex = 0;
        std::uint64_t nSize = 0;
    };
    struct Outstanding {
        std::uint64_t nTicket = 0;
        Position end;
        bool bAcknowledged = false;
    };
    // Reads one segment at a time through a buffer; appends never change what it holds.
    class CReader {
    public:
        ~CReader();
        void Close();
        // The bytes [nOffset, nOffset + nLength) of the segment; nullptr when the file ends
        // first or cannot be read.
        const char* Read(const std::string& strPath, std::uint64_t nSegment, std::uint64_t nOffset,
                         std::uint64_t nLength);
        void Forget(std::uint64_t nSegment);

    private:
        int m_fd = -1;
        std::uint64_t m_nSegment = 0;
        std::uint64_t m_nStart = 0;
        std::vector<char> m_buffer;
    };
    enum class RecordRead { OK, END, DAMAGED };

    std::string SegmentPath(std::uint64_t nIndex) const;
    std::uint64_t SegmentSize(std::uint64_t nIndex) const;
    // The record at pos: its whole size and, when wanted, its message.
    RecordRead ReadRecord(CReader& reader, const Position& pos, std::uint64_t& nSize,
                          MqttMessage* pMessage);
    // Moves pos to the start of the next segment when it stands at the end of a finished
    // one; false when it stands at the end of the last.
    bool NextSegment(Position& pos) const;
    // The acknowledged position moves to pos; segments left behind are deleted.
    void AdvanceAcknowledged(const Position& pos);
    // Drops the oldest record; false when there is none.
    bool DropOldest();
    bool BeginSegment(std::uint64_t nIndex);
    bool ScanLastSegment();
    void SavePosition();

    std::string m_strFolder;
    std::uint64_t m_nLimit = 0;
    std::deque<Segment> m_segments;
    int m_fdAppend = -1;
    int m_fdPosition = -1;
    Position m_acknowledged; // the first message not acknowledged
    Position m_send;         // the next message to hand out
    std::deque<Outstanding> m_outstanding;
    std::uint64_t m_nNextTicket = 1;
    std::uint64_t m_nSegmentBytes = 0; // all the segments on disk
    std::uint64_t m_nDropped = 0;
    std::uint64_t m_nDamaged = 0;
    bool m_bPositionChanged = false;
    bool m_bAppended = false;
    int m_nError = 0;
    CReader m_sendReader;
    CReader m_headReader;
};
