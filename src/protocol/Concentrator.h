#pragma once
// One concentrator on its serial line: the protocol link, the command functions, and what the
// reply handlers need to know about the device (firmware version, pressure-input count).
//
// Every command function fills the caller's request (4 attempts, 2500 ms per attempt, the
// command's send and reply handlers, the caller's record) and submits it; the caller then
// reads statuses with NextStatus until a final one, and may read its record once that status
// is LS_OK. The record must not be touched while the request is in progress.

#include "data/DataFileWriter.h"
#include "link/Event.h"
#include "link/ProtocolLink.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandRecords.h"
#include "protocol/Readings.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CAppCore;

inline constexpr unsigned CMD_MAX_ATTEMPTS = 4;
inline constexpr unsigned CMD_REPLY_TIMEOUT_MS = 2500;

// Colours of the transfer indicator, stored as 0x00BBGGRR.
inline constexpr std::uint32_t INDICATOR_BLUE = 0x00FF0000;
inline constexpr std::uint32_t INDICATOR_RED = 0x000000FF;

// The state of a background memory read, for the live view's progress bar.
struct TransferIndicator {
    bool bVisible = false;
    char szCaption[64] = {}; // UTF-8
    std::uint32_t textColor = 0;
    std::uint32_t barColor = 0;
    std::int32_t percent = 0;
};

// What the live view and the device operations read of a concentrator, copied whole under
// its readings lock.
struct ConcentratorReadings {
    VersionInfo version;
    std::int32_t pressureInputs = 0;
    std::int32_t serial = 0; // shown only when greater than 0
    DeviceDate clock;
    std::int32_t logPeriod = 0;  // minutes
    std::int32_t memoryFill = 0; // tenths of a percent
    bool bCommunicationOk = false;
    InputReading inputs[INPUT_COUNT];
    TransferIndicator indicator;
};

// Seconds between two local dates, a - b; when either cannot be converted, only the sign of
// their difference (+1, -1 or 0).
long long DateDiff(const DeviceDate& a, const DeviceDate& b);

class CConcentrator : public CProtocolLink {
public:
    // The name keeps 79 characters, each one byte of code page 1250 in the configuration
    // and up to three bytes of UTF-8 here.
    static constexpr std::size_t NAME_MAX_CHARS = 79;
    static constexpr std::size_t NAME_SIZE = 3 * NAME_MAX_CHARS + 1;

    CConcentrator() = default;
    ~CConcentrator() override;

    // Stores the names (the concentrator name cut to 79 characters), connects the data-file
    // writer, opens the link on the device and starts the acquisition thread. A port that
    // cannot be opened gives {LS_PORT_ERROR, errno}. User-interface thread.
    LinkStatus Start(CAppCore& core, const std::string& strName,
                     const std::string (&inputNames)[INPUT_COUNT], const std::string& strPortName,
                     const std::string& strDevice);
    // Shuts the concentrator down: the link closes (the request in progress ends with
    // LS_CLOSED) and the acquisition thread is waited for. Must not be called while holding
    // the readings lock. User-interface thread.
    LinkStatus Close() override;

    const char* Name() const { return m_szName; }
    const std::string& InputName(int nInput) const { return m_strInputNames[nInput]; }
    const std::string& PortName() const { return m_strPortName; }
    CDataFileWriter& Writer() { return m_writer; }

    void CopyReadings(ConcentratorReadings& readings) const;
    // Held by the acquisition thread around each step; a memory download holds it for its
    // whole run to keep the cycle between two steps.
    std::mutex& CycleLock() { return m_cycleLock; }

    // The PC clock the recording decisions read; tests set their own before Start.
    void SetPcClock(std::function<std::time_t()> fnNow) { m_fnNow = std::move(fnNow); }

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

    // Firmware version: 0.0 until get_id has answered. Written by the reader thread.
    VersionInfo Version() const;
    void SetVersion(VersionInfo version);
    bool HasExtendedSerials() const; // firmware 1.16 and later
    bool ReportsSerial() const;      // firmware 1.19 and later

    // Inputs 0 to count - 1 are pressure inputs; 0 until get_extended_info has answered.
    std::int32_t PressureInputCount() const { return m_nPressureInputs.load(); }
    void SetPressureInputCount(std::int32_t nCount) { m_nPressureInputs.store(nCount); }

protected:
    LinkStatus HandleReply(CLinkRequest& request, const char* pFrame, std::size_t nLength) override;

private:
    friend class CAcquisitionCycle;

    LinkStatus SubmitCommand(CLinkRequest& request, void* pData, SendHandler pfnSend,
                             ReplyHandler pfnReply);
    void AcquisitionThread();

    // Set once by Start, read by any thread afterwards.
    char m_szName[NAME_SIZE] = {};
    std::string m_strInputNames[INPUT_COUNT];
    std::string m_strPortName;
    CAppCore* m_pCore = nullptr;
    CDataFileWriter m_writer;
    std::function<std::time_t()> m_fnNow = [] { return std::time(nullptr); };

    std::thread m_acquisition;
    std::mutex m_cycleLock;
    // Set when closing begins: cuts short the pause after a failed command.
    CManualResetEvent m_evClosing;

    // The readings block.
    mutable std::mutex m_readingsLock;
    std::int32_t m_nSerial = 0;         // under m_readingsLock
    DeviceDate m_clock;                 // under m_readingsLock
    std::int32_t m_nLogPeriod = 0;      // under m_readingsLock
    InputReading m_inputs[INPUT_COUNT]; // under m_readingsLock
    TransferIndicator m_indicator;      // under m_readingsLock
    std::atomic<std::int32_t> m_nMemoryFill{0};
    std::atomic<bool> m_bCommunicationOk{false};

    // The memory read position and what has been written from each slot: the date of the
    // record last written from it, and the inputs whose .dat file got that record (a record is
    // done when all sixteen have it; the others are retried alone). The acquisition thread
    // only. They outlive the thread, so a restart goes on where it stopped.
    int m_nMemoryPass = 0;
    int m_nMemoryPointer = 0;
    DeviceDate m_savedDates[LOG_MEMORY_RECORDS];
    InputSet m_savedInputs[LOG_MEMORY_RECORDS] = {};

    // Single words written by one thread and read by others without the readings lock.
    std::atomic<std::int32_t> m_nVersionMajor{0};
    std::atomic<std::int32_t> m_nVersionMinor{0};
    std::atomic<std::int32_t> m_nPressureInputs{0};
};
