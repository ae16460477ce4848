#pragma once
// One concentrator on its serial line: the protocol link, the command functions, and what the
// reply handlers need to know about the device (firmware version, pressure-input count).
//
// Every command function fills the caller's request (4 attempts, 2500 ms per attempt, the
// command's send and reply handlers, the caller's record) and submits it; the caller then
// reads statuses with NextStatus until a final one, and may read its record once that status
// is LS_OK. The record must not be touched while the request is in progress.

#include "link/Event.h"
#include "link/ProtocolLink.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandRecords.h"
#include "protocol/MemoryCursor.h"
#include "protocol/Readings.h"
#include "protocol/ReadingsBlock.h"
#include "protocol/RecordWriter.h"
#include "protocol/RecordingContext.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

inline constexpr unsigned CMD_MAX_ATTEMPTS = 4;
inline constexpr unsigned CMD_REPLY_TIMEOUT_MS = 2500;

class CConcentrator : public CProtocolLink {
public:
    // The name keeps 79 characters, each one byte of code page 1250 in the configuration
    // and up to three bytes of UTF-8 here.
    static constexpr std::size_t NAME_MAX_CHARS = 79;
    static constexpr std::size_t NAME_SIZE = 3 * NAME_MAX_CHARS + 1;

    CConcentrator() = default;
    ~CConcentrator() override;

    // Stores the names (the concentrator name cut to 79 characters), takes the writer of its
    // data files and connects it, opens the link on the device and starts the acquisition
    // thread. A port that cannot be opened gives {LS_PORT_ERROR, errno}. User-interface
    // thread.
    LinkStatus Start(IRecordingContext& context, std::unique_ptr<IRecordWriter> pWriter,
                     const std::string& strName, const std::string (&inputNames)[INPUT_COUNT],
                     const std::string& strPortName, const std::string& strDevice);
    // Shuts the concentrator down: the link closes (the request in progress ends with
    // LS_CLOSED) and the acquisition thread is waited for. Must not be called while holding
    // the readings lock. User-interface thread.
    LinkStatus Close() override;

    const char* Name() const { return m_szName; }
    const std::string& InputName(int nInput) const { return m_strInputNames[nInput]; }
    const std::string& PortName() const { return m_strPortName; }
    // Set by Start.
    IRecordingContext& Context() const { return *m_pContext; }
    IRecordWriter& Writer() { return *m_pWriter; }

    CReadingsBlock& Readings() { return m_readings; }
    void CopyReadings(ConcentratorReadings& readings) const { m_readings.Copy(readings); }
    // The acquisition thread's, and a memory download's while it holds the cycle lock.
    CMemoryCursor& MemoryCursor() { return m_cursor; }
    // Held by the acquisition thread around each step; a memory download holds it for its
    // whole run to keep the cycle between two steps.
    std::mutex& CycleLock() { return m_cycleLock; }

    // The PC clock the recording decisions read; tests set their own before Start.
    void SetPcClock(std::function<std::time_t()> fnNow) { m_fnNow = std::move(fnNow); }
    std::time_t PcNow() const { return m_fnNow(); }
    // Waits for the time given, or less when closing begins.
    void PauseUnlessClosing(std::chrono::milliseconds pause) { m_evClosing.WaitFor(pause); }

    // The command catalogue. Flags are nonzero for "set"; inputs are 0-15.
    LinkStatus GetId(CLinkRequest& request, VersionInfo& info);
    LinkStatus GetExtendedInfo(CLinkRequest& request, ExtendedInfo& info);
    LinkStatus GetDate(CLinkRequest& request, DeviceDate& date);
    LinkStatus SetDate(CLinkRequest& request, DeviceDate& date);
    // The caller sets reading.input and reading.kind (KIND_PRESSURE below the pressure-input
    // count) first; the kind of the reply wins.
    LinkStatus GetData(CLinkRequest& request, InputReading& reading);
    LinkStatus GetLogInterval(CLinkRequest& request, std::int32_t& nMinutes);
    LinkStatus SetLogInterval(CLinkRequest& request, std::int32_t& nMinutes);
    // The last log index: the concentrator's write index minus one.
    LinkStatus GetLogIndex(CLinkRequest& request, std::int32_t& nIndex);
    LinkStatus GetLogRecDate(CLinkRequest& request, LogRecDate& recDate);
    // The caller sets record.number (slot 0-907) first.
    LinkStatus GetLogRecord(CLinkRequest& request, LogRecord& record);
    // Flag: 1 overwrites the oldest data when the memory is full, 0 stops logging.
    LinkStatus GetLogMode(CLinkRequest& request, std::int32_t& bOverwrite);
    LinkStatus SetLogMode(CLinkRequest& request, std::int32_t& bOverwrite);
    LinkStatus GetInputLogMode(CLinkRequest& request, InputLogMode& mode);
    LinkStatus SetInputLogMode(CLinkRequest& request, InputLogMode& mode);
    LinkStatus EraseMemory(CLinkRequest& request);
    LinkStatus TopMenu(CLinkRequest& request);
    LinkStatus SaveSettings(CLinkRequest& request);
    LinkStatus GetAlarmOutput(CLinkRequest& request, std::int32_t& bActive);
    LinkStatus SetAlarmOutput(CLinkRequest& request, std::int32_t& bActive);
    LinkStatus GetAlarmSettings(CLinkRequest& request, AlarmSettings& settings);
    LinkStatus SetAlarmSettings(CLinkRequest& request, AlarmSettings& settings);

    // Firmware version: 0.0 until get_id has answered.
    VersionInfo Version() const { return m_readings.Version(); }
    void SetVersion(VersionInfo version) { m_readings.SetVersion(version); }
    bool HasExtendedSerials() const; // firmware 1.16 and later
    bool ReportsSerial() const;      // firmware 1.19 and later

    // Inputs 0 to count - 1 are pressure inputs; 0 until get_extended_info has answered.
    std::int32_t PressureInputCount() const { return m_readings.PressureInputCount(); }
    void SetPressureInputCount(std::int32_t nCount) { m_readings.SetPressureInputCount(nCount); }

protected:
    LinkStatus HandleReply(CLinkRequest& request, const char* pFrame, std::size_t nLength) override;

private:
    LinkStatus SubmitCommand(CLinkRequest& request, void* pData, SendHandler pfnSend,
                             ReplyHandler pfnReply);
    void AcquisitionThread();

    // Set once by Start, read by any thread afterwards.
    char m_szName[NAME_SIZE] = {};
    std::string m_strInputNames[INPUT_COUNT];
    std::string m_strPortName;
    IRecordingContext* m_pContext = nullptr;
    std::unique_ptr<IRecordWriter> m_pWriter;
    std::function<std::time_t()> m_fnNow = [] { return std::time(nullptr); };

    std::thread m_acquisition;
    std::mutex m_cycleLock;
    // Set when closing begins: cuts short the pause after a failed command.
    CManualResetEvent m_evClosing;

    CReadingsBlock m_readings;
    CMemoryCursor m_cursor;
};
