/*
 * Stores MQTT messages as checksummed records in numbered segment files, so that they survive a
 * restart until they are acknowledged. Append writes records at the end of the last segment, Next
 * reads them in order from m_send and gives each a ticket, and Acknowledge moves m_acknowledged
 * over the unbroken run of confirmed tickets; segments wholly behind that position are deleted.
 * The position is kept in a small file of its own, and where it is missing or stale the result is
 * messages sent again. Open must succeed before anything is stored or handed out, and Flush has to
 * be called to push appended data and the position out. Nothing here takes a lock, so calls on one
 * object must not overlap.
 */
#include "mqtt/MqttOutbox.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A record is 4 bytes of body length, 4 of checksum, then the body: 1 byte of flags, 2 of topic
// length, the topic, the payload. Topic "a/b" with payload "on" gives a body of 3 + 3 + 2 = 8
// bytes and a record of 16.
constexpr std::uint64_t HEADER_SIZE = 8;     // body length, checksum
constexpr std::uint64_t BODY_FIXED_SIZE = 3; // flags, topic length
constexpr std::uint8_t FLAG_RETAIN = 0x01;
constexpr std::size_t READ_CHUNK = 256 * 1024; // bytes read from a segment at once
// Append gathers whole records up to about this size before each write, so a large batch costs few
// system calls.
constexpr std::size_t WRITE_CHUNK = 1024 * 1024;
constexpr std::size_t POSITION_SIZE = 20; // segment, offset, checksum

// Builds the table for the reflected CRC-32, one entry per byte value, by running eight single-bit
// steps for each. It is evaluated at compile time for Crc32.
constexpr std::array<std::uint32_t, 256> CrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

std::uint32_t Crc32(const char* pData, std::size_t nLength) {
    static constexpr std::array<std::uint32_t, 256> table = CrcTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < nLength; ++i)
        c = table[(c ^ static_cast<std::uint8_t>(pData[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Writes the low nBytes of value, lowest byte first, whatever the machine's own order: 0x1234 in 2
// bytes becomes 34 12. Higher bytes are dropped silently, so the caller must check the range
// first, as Append does for the topic length.
void PutLe(char* p, std::uint64_t value, int nBytes) {
    for (int i = 0; i < nBytes; ++i)
        p[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t GetLe(const char* p, int nBytes) {
    std::uint64_t value = 0;
    // Runs from the highest byte down. The cast to an unsigned byte matters: a negative char would
    // otherwise spread its sign bits over the bytes already gathered.
    for (int i = nBytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(p[i]);
    return value;
}

// The segment number of a file name "<16 hex digits>.seg"; false for any other name.
bool ParseSegmentName(const std::string& strName, std::uint64_t& nIndex) {
    const std::string strSuffix = MQTT_OUTBOX_SEGMENT_SUFFIX;
    if (strName.size() != 16 + strSuffix.size() || !strName.ends_with(strSuffix))
        return false;
    nIndex = 0;
    for (int i = 0; i < 16; ++i) {
        const char c = strName[i];
        // Lower-case digits are accepted and upper-case ones refused, matching what SegmentPath
        // writes. Sixteen digits fill the 64 bits exactly, so the shift below cannot overflow.
        // After a false return nIndex may hold a partial value.
        const int nDigit = c >= '0' && c <= '9'   ? c - '0'
                           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                  : -1;
        if (nDigit < 0)
            return false;
        nIndex = (nIndex << 4) | static_cast<std::uint64_t>(nDigit);
    }
    return true;
}

// Goes on after a short write and after an interrupted one. On false, part of the data may already
// be in the file and errno still tells why; Append relies on both.
bool WriteAll(int fd, const char* pData, std::size_t nLength) {
    while (nLength > 0) {
        const ssize_t n = write(fd, pData, nLength);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        pData += n;
        nLength -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// --- CReader -------------------------------------------------------------------------------

CMqttOutbox::CReader::~CReader() {
    Close();
}

void CMqttOutbox::CReader::Close() {
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    // Emptying the buffer keeps bytes of one segment from being served for another, since the
    // range check in Read compares offsets and not segment numbers.
    m_buffer.clear();
}

// Called before a segment is deleted: an open descriptor would keep the deleted file's disk space
// in use.
void CMqttOutbox::CReader::Forget(std::uint64_t nSegment) {
    if (m_fd >= 0 && m_nSegment == nSegment)
        Close();
}

// Returns nLength bytes at nOffset, or null when the file cannot supply them all. The pointer goes
// into m_buffer and holds only until the next Read or Close, so callers copy what they need before
// reading again.
const char* CMqttOutbox::CReader::Read(const std::string& strPath, std::uint64_t nSegment,
                                       std::uint64_t nOffset, std::uint64_t nLength) {
    if (m_fd < 0 || m_nSegment != nSegment) {
        Close();
        m_fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            return nullptr;
        m_nSegment = nSegment;
    }
    if (nOffset >= m_nStart && nOffset + nLength <= m_nStart + m_buffer.size())
        return m_buffer.data() + (nOffset - m_nStart);

    // Reads ahead at least READ_CHUNK bytes from the requested offset, so the small records that
    // follow are served from memory. Near the end of a file the buffer comes out shorter; a later
    // request beyond it reads afresh and so finds what has been appended since.
    m_buffer.resize(std::max<std::size_t>(READ_CHUNK, nLength));
    std::size_t nGot = 0;
    while (nGot < m_buffer.size()) {
        const ssize_t n = pread(m_fd, m_buffer.data() + nGot, m_buffer.size() - nGot,
                                static_cast<off_t>(nOffset + nGot));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        nGot += static_cast<std::size_t>(n);
    }
    m_buffer.resize(nGot);
    m_nStart = nOffset;
    return nGot >= nLength ? m_buffer.data() : nullptr;
}

// --- Opening and closing ---------------------------------------------------------------------

CMqttOutbox::~CMqttOutbox() {
    Close();
}

// Settles where to resume from three sources: the segment files found, the saved position, and a
// check of the last segment. m_nNextTicket is not reset, so tickets from before a reopening stay
// lower than new ones and Acknowledge ignores them.
bool CMqttOutbox::Open(const std::string& strFolder, std::uint64_t nLimit) {
    Close();
    m_strFolder = strFolder;
    m_nLimit = nLimit;
    m_segments.clear();
    m_outstanding.clear();
    m_nDropped = m_nDamaged = 0;
    m_nError = 0;

    std::error_code error;
    std::filesystem::create_directories(strFolder, error);
    if (error) {
        m_nError = error.value();
        return false;
    }
    for (const auto& entry : std::filesystem::directory_iterator(strFolder, error)) {
        std::uint64_t nIndex = 0;
        if (entry.is_regular_file() && ParseSegmentName(entry.path().filename(), nIndex))
            m_segments.push_back({nIndex, SegmentSize(nIndex)});
    }
    if (error) {
        m_nError = error.value();
        return false;
    }
    // The list must stay in ascending order: ReadRecord and NextSegment use binary search on it,
    // and front and back are taken as the oldest and the newest.
    std::sort(m_segments.begin(), m_segments.end(),
              [](const Segment& a, const Segment& b) { return a.nIndex < b.nIndex; });

    const std::string strPosition = strFolder + "/" + MQTT_OUTBOX_POSITION_FILE;
    m_fdPosition = open(strPosition.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fdPosition < 0) {
        m_nError = errno;
        return false;
    }
    // Two programs appending to and sending from one outbox would send each other's messages
    // twice and cut each other's records: the second is refused.
    if (flock(m_fdPosition, LOCK_EX | LOCK_NB) != 0) {
        m_nError = errno;
        close(m_fdPosition);
        m_fdPosition = -1;
        return false;
    }
    // A position that does not read back whole and checked starts from the oldest segment:
    // messages sent twice rather than lost.
    Position saved;
    bool bSaved = false;
    char buffer[POSITION_SIZE];
    // The file holds 8 bytes of segment number, 8 of offset and 4 of checksum over those 16. A
    // file just created is empty, so the short read leaves bSaved false.
    if (pread(m_fdPosition, buffer, sizeof buffer, 0) == static_cast<ssize_t>(sizeof buffer) &&
        GetLe(buffer + 16, 4) == Crc32(buffer, 16)) {
        saved = {GetLe(buffer, 8), GetLe(buffer + 8, 8)};
        bSaved = true;
    }

    if (m_segments.empty()) {
        // Goes on from the saved number instead of restarting at 0: segments numbered below a
        // position still on disk could be taken for leftovers and deleted at a later Open.
        if (!BeginSegment(bSaved ? saved.nSegment : 0))
            return false;
        m_acknowledged = {m_segments.back().nIndex, 0};
    } else {
        // Segments before the saved one were left by a crash between saving and deleting.
        while (bSaved && m_segments.size() > 1 && m_segments.front().nIndex < saved.nSegment) {
            unlink(SegmentPath(m_segments.front().nIndex).c_str());
            m_segments.pop_front();
        }
        m_acknowledged = {m_segments.front().nIndex, 0};
        // The saved offset means something only in its own segment. If that segment is gone,
        // sending starts at the beginning of the oldest one left.
        if (bSaved && saved.nSegment == m_segments.front().nIndex)
            m_acknowledged.nOffset = saved.nOffset;
        if (!ScanLastSegment())
            return false;
        // When the first segment is also the last, the scan may just have shortened it. With a
        // saved offset of 500 and a file cut to 420, the position becomes 420, where the next
        // record will be appended.
        m_acknowledged.nOffset = std::min(m_acknowledged.nOffset, m_segments.front().nSize);
    }
    m_nSegmentBytes = 0;
    for (const Segment& segment : m_segments)
        m_nSegmentBytes += segment.nSize;
    // Whatever was handed out earlier without an acknowledgement being recorded is handed out
    // again.
    m_send = m_acknowledged;
    m_bPositionChanged = true;
    return true;
}

// Flush comes first because it needs both descriptors. Closing the position file also releases the
// lock taken in Open. The descriptors are set to -1, so a second call does no harm.
void CMqttOutbox::Close() {
    if (m_fdAppend >= 0) {
        Flush();
        close(m_fdAppend);
    }
    if (m_fdPosition >= 0)
        close(m_fdPosition);
    m_fdAppend = m_fdPosition = -1;
    m_sendReader.Close();
    m_headReader.Close();
}

// Cuts the last segment after its last whole, checked record and opens it for appending.
bool CMqttOutbox::ScanLastSegment() {
    Segment& last = m_segments.back();
    CReader reader;
    Position pos{last.nIndex, 0};
    std::uint64_t nSize = 0;
    // Starts at offset 0, not at the saved position, and stops at the first record that does not
    // check. With records of 100 and 80 bytes followed by 30 torn bytes, the file is cut from 210
    // to 180. The cut is needed because new records go to the end of the file, and ReadRecord
    // could not get past the torn one to reach them.
    while (ReadRecord(reader, pos, nSize, nullptr) == RecordRead::OK)
        pos.nOffset += nSize;
    reader.Close();
    const std::string strPath = SegmentPath(last.nIndex);
    if (pos.nOffset < last.nSize) {
        if (truncate(strPath.c_str(), static_cast<off_t>(pos.nOffset)) != 0) {
            m_nError = errno;
            return false;
        }
        // Counts one damaged stretch, however many records it held.
        ++m_nDamaged;
        last.nSize = pos.nOffset;
    }
    m_fdAppend = open(strPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (m_fdAppend < 0) {
        m_nError = errno;
        return false;
    }
    return true;
}

// Opens the new file before letting go of the old one, so a failure leaves the current segment in
// use. nIndex must be higher than any number in m_segments, to keep the list sorted.
bool CMqttOutbox::BeginSegment(std::uint64_t nIndex) {
    const std::string strPath = SegmentPath(nIndex);
    const int fd = open(strPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_nError = errno;
        return false;
    }
    if (m_fdAppend >= 0) {
        // Flush syncs just the current descriptor, so the old segment's data has to be synced
        // here, before its descriptor is closed.
        fdatasync(m_fdAppend);
        close(m_fdAppend);
    }
    m_fdAppend = fd;
    m_segments.push_back({nIndex, 0});
    return true;
}

// Pads the number to 16 lower-case hex digits, the form ParseSegmentName accepts: 26 becomes
// 000000000000001a and the suffix.
std::string CMqttOutbox::SegmentPath(std::uint64_t nIndex) const {
    char szName[32];
    std::snprintf(szName, sizeof szName, "%016llx%s", static_cast<unsigned long long>(nIndex),
                  MQTT_OUTBOX_SEGMENT_SUFFIX);
    return m_strFolder + "/" + szName;
}

std::uint64_t CMqttOutbox::SegmentSize(std::uint64_t nIndex) const {
    struct stat st {};
    // A size of 0 makes ReadRecord report END at once, so the segment is simply passed over.
    if (stat(SegmentPath(nIndex).c_str(), &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

// --- Records ---------------------------------------------------------------------------------

CMqttOutbox::RecordRead CMqttOutbox::ReadRecord(CReader& reader, const Position& pos,
                                                std::uint64_t& nSize, MqttMessage* pMessage) {
    const auto it = std::lower_bound(
        m_segments.begin(), m_segments.end(), pos.nSegment,
        [](const Segment& segment, std::uint64_t nIndex) { return segment.nIndex < nIndex; });
    if (it == m_segments.end() || it->nIndex != pos.nSegment || pos.nOffset >= it->nSize)
        return RecordRead::END;
    const std::uint64_t nSegmentSize = it->nSize;
    const std::string strPath = SegmentPath(pos.nSegment);
    if (pos.nOffset + HEADER_SIZE > nSegmentSize)
        return RecordRead::DAMAGED;
    const char* pHeader = reader.Read(strPath, pos.nSegment, pos.nOffset, HEADER_SIZE);
    if (!pHeader)
        return RecordRead::DAMAGED;
    // Length and checksum are taken out now because the next Read may refill the buffer that
    // pHeader points into.
    const std::uint64_t nBody = GetLe(pHeader, 4);
    const auto nCrc = static_cast<std::uint32_t>(GetLe(pHeader + 4, 4));
    // The length is checked before it is used, so a garbage value can neither size the read buffer
    // nor reach beyond the segment's recorded end.
    if (nBody < BODY_FIXED_SIZE || nBody > MQTT_OUTBOX_RECORD_MAX ||
        pos.nOffset + HEADER_SIZE + nBody > nSegmentSize)
        return RecordRead::DAMAGED;
    const char* pBody = reader.Read(strPath, pos.nSegment, pos.nOffset + HEADER_SIZE, nBody);
    if (!pBody || Crc32(pBody, nBody) != nCrc)
        return RecordRead::DAMAGED;
    const std::uint64_t nTopic = GetLe(pBody + 1, 2);
    if (BODY_FIXED_SIZE + nTopic > nBody)
        return RecordRead::DAMAGED;
    if (pMessage) {
        pMessage->bRetain = (pBody[0] & FLAG_RETAIN) != 0;
        pMessage->strTopic.assign(pBody + BODY_FIXED_SIZE, nTopic);
        pMessage->strPayload.assign(pBody + BODY_FIXED_SIZE + nTopic,
                                    nBody - BODY_FIXED_SIZE - nTopic);
    }
    nSize = HEADER_SIZE + nBody;
    return RecordRead::OK;
}

// Looks for the next higher number, not nSegment + 1, so gaps in the numbering do no harm. When
// there is none, pos stays as it is; that lets Next wait at the end of the last segment and pick
// up later appends there.
bool CMqttOutbox::NextSegment(Position& pos) const {
    const auto it = std::upper_bound(
        m_segments.begin(), m_segments.end(), pos.nSegment,
        [](std::uint64_t nIndex, const Segment& segment) { return nIndex < segment.nIndex; });
    if (it == m_segments.end())
        return false;
    pos = {it->nIndex, 0};
    return true;
}

// Stores the batch, making room by dropping the oldest messages. Messages that are lost are
// counted in m_nDropped, also when a write fails; records written before the failure stay stored.
// The data is not synced until Flush or a change of segment.
bool CMqttOutbox::Append(const std::vector<MqttMessage>& messages) {
    if (!IsOpen())
        return false;
    const auto recordSize = [](const MqttMessage& message) {
        return MQTT_OUTBOX_RECORD_OVERHEAD + message.strTopic.size() + message.strPayload.size();
    };
    // The topic length has two bytes in the record, ReadRecord refuses bodies above
    // MQTT_OUTBOX_RECORD_MAX, and a record larger than the whole limit could not be held even in
    // an empty outbox.
    const auto fits = [&](const MqttMessage& message) {
        return message.strTopic.size() <= 0xFFFF &&
               recordSize(message) - HEADER_SIZE <= MQTT_OUTBOX_RECORD_MAX &&
               recordSize(message) <= m_nLimit;
    };
    // What the limit cannot hold goes first, oldest first: earlier messages of this batch
    // before anything already stored if the batch alone is too big.
    std::uint64_t nBatch = 0;
    for (const MqttMessage& message : messages) {
        if (fits(message))
            nBatch += recordSize(message);
    }
    std::size_t nFirst = 0;
    // With a limit of 1000 and three records of 400, the batch of 1200 loses its first message and
    // 800 remain; stored messages are then dropped until they take up at most 200. Messages that
    // do not fit are counted here too if passed over, and the loop below starts after them, so
    // none is counted twice.
    for (; nFirst < messages.size() && nBatch > m_nLimit; ++nFirst) {
        if (fits(messages[nFirst]))
            nBatch -= recordSize(messages[nFirst]);
        ++m_nDropped;
    }
    while (Bytes() + nBatch > m_nLimit && DropOldest()) {
    }

    std::string buffer;
    std::size_t nInBuffer = 0;
    const auto writeBuffer = [&]() {
        // The size is checked before the write, so a segment may end up larger than
        // MQTT_OUTBOX_SEGMENT_SIZE by as much as one buffer. In return a record is never split
        // between two segments.
        if (m_segments.back().nSize >= MQTT_OUTBOX_SEGMENT_SIZE &&
            !BeginSegment(m_segments.back().nIndex + 1))
            return false;
        Segment& last = m_segments.back();
        if (!WriteAll(m_fdAppend, buffer.data(), buffer.size())) {
            m_nError = errno;
            // A record cut short would hide everything appended after it; should the cut
            // fail too, the next Open takes the torn record off.
            [[maybe_unused]] const int nCut = ftruncate(m_fdAppend, static_cast<off_t>(last.nSize));
            return false;
        }
        // Raised only after the whole buffer is written. ReadRecord goes by this size, so it does
        // not look at bytes of an unfinished write.
        last.nSize += buffer.size();
        m_nSegmentBytes += buffer.size();
        m_bAppended = true;
        buffer.clear();
        nInBuffer = 0;
        return true;
    };
    for (std::size_t i = nFirst; i < messages.size(); ++i) {
        const MqttMessage& message = messages[i];
        if (!fits(message)) {
            ++m_nDropped;
            continue;
        }
        // This matches the bytes appended below only while MQTT_OUTBOX_RECORD_OVERHEAD equals
        // HEADER_SIZE + BODY_FIXED_SIZE.
        const std::uint64_t nBody = recordSize(message) - HEADER_SIZE;
        const std::size_t nStart = buffer.size();
        buffer.resize(nStart + HEADER_SIZE + BODY_FIXED_SIZE);
        char* p = buffer.data() + nStart;
        PutLe(p, nBody, 4);
        p[8] = static_cast<char>(message.bRetain ? FLAG_RETAIN : 0);
        PutLe(p + 9, message.strTopic.size(), 2);
        buffer += message.strTopic;
        buffer += message.strPayload;
        // The checksum covers the finished body, so it is filled in last. The address is worked
        // out again from nStart because the appends may have moved the buffer and left p dangling.
        PutLe(buffer.data() + nStart + 4, Crc32(buffer.data() + nStart + HEADER_SIZE, nBody), 4);
        ++nInBuffer;
        if (buffer.size() >= WRITE_CHUNK && !writeBuffer()) {
            // nInBuffer already includes message i. If 10 messages fail at i = 6 with 4 in the
            // buffer, 4 + 3 = 7 are lost and the first 3 are already stored.
            m_nDropped += nInBuffer + (messages.size() - i - 1);
            return false;
        }
    }
    if (!buffer.empty() && !writeBuffer()) {
        m_nDropped += nInBuffer;
        return false;
    }
    return true;
}

// --- Handing out and acknowledging -----------------------------------------------------------

bool CMqttOutbox::Next(MqttMessage& message, std::uint64_t& nTicket) {
    if (!IsOpen())
        return false;
    for (;;) {
        std::uint64_t nSize = 0;
        const RecordRead read = ReadRecord(m_sendReader, m_send, nSize, &message);
        if (read == RecordRead::OK) {
            // Tickets run without gaps and m_outstanding shrinks only from the front or is cleared
            // whole, which lets Acknowledge find an entry by subtraction.
            nTicket = m_nNextTicket++;
            m_send.nOffset += nSize;
            m_outstanding.push_back({nTicket, m_send, false});
            return true;
        }
        // The rest of a damaged segment is passed over; the last one is checked at Open and
        // only appended to since.
        if (read == RecordRead::DAMAGED && m_send.nSegment != m_segments.back().nIndex)
            ++m_nDamaged;
        if (!NextSegment(m_send))
            return false;
        // With nothing awaiting acknowledgement, all before m_send is finished and its segments
        // can go. Otherwise the position has to wait, or unacknowledged messages would be deleted.
        if (m_outstanding.empty())
            AdvanceAcknowledged(m_send);
    }
}

// Acknowledgements may come in any order, but the saved position is a single point. With 7, 8 and
// 9 outstanding, 9 is only marked; 7 moves the position past 7; 8 then moves it past both 8 and 9.
// Tickets no longer in the list, because they were dropped or cleared by Rewind, are ignored.
void CMqttOutbox::Acknowledge(std::uint64_t nTicket) {
    if (m_outstanding.empty() || nTicket < m_outstanding.front().nTicket)
        return;
    const std::uint64_t nIndex = nTicket - m_outstanding.front().nTicket;
    if (nIndex >= m_outstanding.size())
        return;
    m_outstanding[nIndex].bAcknowledged = true;
    while (!m_outstanding.empty() && m_outstanding.front().bAcknowledged) {
        const Outstanding done = m_outstanding.front();
        m_outstanding.pop_front();
        AdvanceAcknowledged(done.end);
    }
    // Damaged stretches passed over after the last hand-out leave with it.
    if (m_outstanding.empty() && m_acknowledged < m_send)
        AdvanceAcknowledged(m_send);
}

// Makes Next start again at the first message not acknowledged, with new tickets. Messages
// acknowledged out of order behind a gap are sent again as well.
void CMqttOutbox::Rewind() {
    m_outstanding.clear();
    m_send = m_acknowledged;
}

// Within one segment this just marks the position for the next Flush. Files are deleted when the
// position enters a later segment; standing at the very end of a segment does not yet release it.
void CMqttOutbox::AdvanceAcknowledged(const Position& pos) {
    m_acknowledged = pos;
    m_bPositionChanged = true;
    if (m_segments.front().nIndex >= pos.nSegment)
        return;
    // Saved first, so that a crash in between never points into a deleted file.
    SavePosition();
    while (m_segments.size() > 1 && m_segments.front().nIndex < pos.nSegment) {
        const Segment gone = m_segments.front();
        m_segments.pop_front();
        m_nSegmentBytes -= gone.nSize;
        m_sendReader.Forget(gone.nIndex);
        m_headReader.Forget(gone.nIndex);
        unlink(SegmentPath(gone.nIndex).c_str());
    }
}

// Removes one stored message, even if it has been handed out and awaits its acknowledgement; false
// when none is left. It reads through m_headReader, so that it does not displace the buffer Next
// is using further on.
bool CMqttOutbox::DropOldest() {
    Position pos = m_acknowledged;
    for (;;) {
        std::uint64_t nSize = 0;
        const RecordRead read = ReadRecord(m_headReader, pos, nSize, nullptr);
        if (read == RecordRead::OK) {
            pos.nOffset += nSize;
            ++m_nDropped;
            // The outstanding entries and m_send are brought up to pos before AdvanceAcknowledged,
            // which may delete the segment they refer to. A late acknowledgement of the dropped
            // message then finds no entry.
            while (!m_outstanding.empty() && m_outstanding.front().end <= pos)
                m_outstanding.pop_front();
            if (m_send < pos)
                m_send = pos;
            AdvanceAcknowledged(pos);
            return true;
        }
        if (read == RecordRead::DAMAGED && pos.nSegment != m_segments.back().nIndex)
            ++m_nDamaged;
        if (!NextSegment(pos))
            return false;
        while (!m_outstanding.empty() && m_outstanding.front().end <= pos)
            m_outstanding.pop_front();
        if (m_send < pos)
            m_send = pos;
        AdvanceAcknowledged(pos);
    }
}

// --- Saving ----------------------------------------------------------------------------------

void CMqttOutbox::SavePosition() {
    if (m_fdPosition < 0)
        return;
    char buffer[POSITION_SIZE];
    PutLe(buffer, m_acknowledged.nSegment, 8);
    PutLe(buffer + 8, m_acknowledged.nOffset, 8);
    PutLe(buffer + 16, Crc32(buffer, 16), 4);
    if (pwrite(m_fdPosition, buffer, sizeof buffer, 0) == static_cast<ssize_t>(sizeof buffer))
        m_bPositionChanged = false;
}

// Syncs the records before writing the position, so that the position does not run ahead of the
// data it refers to. Costs nothing when neither has changed.
void CMqttOutbox::Flush() {
    if (m_bAppended && m_fdAppend >= 0) {
        fdatasync(m_fdAppend);
        m_bAppended = false;
    }
    if (m_bPositionChanged)
        SavePosition();
}
