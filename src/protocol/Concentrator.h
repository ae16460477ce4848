#pragma once
// One concentrator on its serial line: the protocol link, the command functions, and what the
// reply handlers need to know about the device (firmware version, pressure-input count).
//
// Every command function fills the caller's request (4 attempts, 2500 ms per attempt, the
// command's send and reply handlers, the caller's record) and submits it; the caller then
// reads statuses with NextStatus until a final one, and may read its record once that status
// is LS_OK. The record must not be touched while the request is in progress.
//
// A concentrator whose device goes away, or cannot be opened at start, stays open without its
// port: its acquisition cycle opens the same device again with a growing pause until it
// succeeds or the concentrator is closed (see CAcquisitionCycle).

#include "link/Event.h"
#include "link/ProtocolLink.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandRecords.h"
#include "protocol/ConcentratorObserver.h"
#include "protocol/CycleLock.h"
#include "protocol/MemoryCursor.h"
#include "protocol/ObservedRecordWriter.h"
#include "protocol/Readings.h"
#include "protocol/ReadingsBlock.h"
#include "protocol/ReconnectClock.h"
#include "protocol/RecordWriter.h"
#include "protocol/RecordingContext.h"

#include <atomic>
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
    // thread. A port that cannot be opened gives {LS_PORT_ERROR, errno} for the caller to
    // report, and the concentrator starts all the same, without its port, which its cycle
    // tries to open again. IsStarted tells whether it runs. User-interface thread.
    LinkStatus Start(IRecordingContext& context, std::unique_ptr<IRecordWriter> pWriter,
                     const std::string& strName, const std::string (&inputNames)[INPUT_COUNT],
                     const std::string& strPortName, const std::string& strDevice);
    // The acquisition thread runs: from a Start that succeeded or only lacked its port, until
    // Close. User-interface thread.
    bool IsStarted() const { return m_acquisition.joinable(); }
    // Shuts the concentrator down: the link closes (the request in progress ends with
    // LS_CLOSED) and the acquisition thread is waited for. Must not be called while holding
    // the readings lock. User-interface thread.
    LinkStatus Close() override;

    const char* Name() const { return m_szName; }
    const std::string& InputName(int nInput) const { return m_strInputNames[nInput]; }
    const std::string& PortName() const { return m_strPortName; }
    // The serial device path the port is opened on.
    const std::string& Device() const { return m_strDevice; }
    // Set by Start.
    IRecordingContext& Context() const { return *m_pContext; }
    // The data-file writer given to Start, which tells the observer of memory records.
    IRecordWriter& Writer() { return m_writer; }

    CReadingsBlock& Readings() { return m_readings; }
    void CopyReadings(ConcentratorReadings& readings) const { m_readings.Copy(readings); }
    // The acquisition thread's, and a memory download's while it holds the cycle lock.
    CMemoryCursor& MemoryCursor() { return m_cursor; }
    // Held by the acquisition thread around each step; a memory download holds it for its
    // whole run to keep the cycle between two steps, and goes before the cycle's next step.
    CCycleLock& CycleLock() { return m_cycleLock; }
    // The date of the newest record of this concentrator's last complete manual memory
    // read. The memory-read job's, under the cycle lock, which it holds for its whole run.
    DeviceDate& LastManualRead() { return m_lastManualRead; }

    // The PC clock the recording decisions read; tests set their own before Start.
    void SetPcClock(std::function<std::time_t()> fnNow) { m_fnNow = std::move(fnNow); }
    std::time_t PcNow() const { return m_fnNow(); }
    // Waits for the time given, or less when closing begins.
    void PauseUnlessClosing(std::chrono::milliseconds pause) { m_evClosing.WaitFor(pause); }

    // Who hears of the connection's events (none by default), and the clock of the pauses
    // before the port is opened again; both set before Start and kept until Close.
    void SetObserver(IConcentratorObserver* pObserver) { m_pObserver = pObserver; }
    IConcentratorObserver* Observer() const { return m_pObserver; }
    void SetReconnectClock(IReconnectClock& clock) { m_pReconnectClock = &clock; }
    IReconnectClock& ReconnectClock() const { return *m_pReconnectClock; }
    // Waits on the reconnect clock, or less when closing begins. Acquisition thread.
    void PauseBeforeReopen(std::chrono::milliseconds pause) {
        m_pReconnectClock->Pause(pause, m_evClosing);
    }
    // Close has begun. Any thread.
    bool IsClosing() const { return m_evClosing.IsSet(); }

    // The acquisition thread marks its progress (steady clock); a service watchdog reads
    // when it last did (ACQ_PROGRESS_LIMIT). Start marks it too. Any thread.
    void MarkProgress() {
        m_nProgressStamp.store(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    std::chrono::steady_clock::time_point LastProgress() const {
        return std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(m_nProgressStamp.load()));
    }
    // The PC time a record last reached a data file, 0 before the first. The acquisition
    // thread notes it; any thread reads it.
    void NoteRecordWritten(std::time_t when) { m_lastRecordWritten.store(when); }
    std::time_t LastRecordWritten() const { return m_lastRecordWritten.load(); }

    // The acquisition thread's, while the link is open. LetPortGo closes the port after it
    // failed or answered as another concentrator; requests then end at once with failure.
    // OpenPortAgain opens the device again: LS_OK, {LS_PORT_ERROR, errno}, or LS_CLOSED once
    // closing has begun (then nothing is touched, Close does it).
    void LetPortGo(LinkStatus failure);
    LinkStatus OpenPortAgain();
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
    void AcquisitionThread(bool bPortOpened);

    // Set once by Start, read by any thread afterwards.
    char m_szName[NAME_SIZE] = {};
    std::string m_strInputNames[INPUT_COUNT];
    std::string m_strPortName;
    std::string m_strDevice;
    IRecordingContext* m_pContext = nullptr;
    IConcentratorObserver* m_pObserver = nullptr;
    CSteadyReconnectClock m_steadyClock;
    IReconnectClock* m_pReconnectClock = &m_steadyClock;
    CObservedRecordWriter m_writer{*this};
    std::function<std::time_t()> m_fnNow = [] { return std::time(nullptr); };

    std::thread m_acquisition;
    CCycleLock m_cycleLock;
    // Held while the port is closed or opened: by Close, and by the acquisition thread when
    // it lets the port go or opens it again.
    std::mutex m_linkLock;
    // Set when closing begins: cuts short the pause after a failed command.
    CManualResetEvent m_evClosing;

    std::atomic<std::chrono::steady_clock::rep> m_nProgressStamp{0};
    std::atomic<std::time_t> m_lastRecordWritten{0};

    CReadingsBlock m_readings;
    CMemoryCursor m_cursor;
    DeviceDate m_lastManualRead; // under m_cycleLock
};
