#pragma once
// One concentrator on its serial line: the protocol link, the command functions, and what the
// reply handlers need to know about the device (firmware version, pressure-input count).
//
// Every command function fills the caller's request (4 attempts, 2500 ms per attempt, the
// command's send and reply handlers, the caller's record) and submits it; the caller then
// reads statuses with NextStatus until a final one, and may read its record once that status
// is LS_OK. The record must not be touched while the request is in progress.

#include "link/ProtocolLink.h"
#include "protocol/Readings.h"

#include <atomic>
#include <cstdint>

struct VersionInfo {
    std::int32_t major = 0;
    std::int32_t minor = 0;
};

struct ExtendedInfo {
    std::int32_t pressureInputs = 0;
    std::int32_t serial = 0; // 0 when the firmware does not report it (before 1.19)
};

// A memory slot's date: number in (slot 0-907), number out as the reply states it.
struct LogRecDate {
    std::int32_t number = 0;
    std::int32_t valid = 0;
    DeviceDate date;
};

struct InputLogMode {
    std::int32_t input = 0;
    std::int32_t mode = 0; // MODE_SMP, MODE_RNG, MODE_AVG, or -1 for a letter not recognised
};

// Alarm condition codes as the concentrator knows them.
inline constexpr std::int32_t ALARM_NONE = 0;
inline constexpr std::int32_t ALARM_T_HIGH = 1;
inline constexpr std::int32_t ALARM_T_LOW = 2;
inline constexpr std::int32_t ALARM_RH_HIGH = 3;
inline constexpr std::int32_t ALARM_RH_LOW = 4;
inline constexpr std::int32_t ALARM_P_HIGH = 5;
inline constexpr std::int32_t ALARM_P_LOW = 6;

struct AlarmSettings {
    std::int32_t input = 0;
    std::int32_t single = 0; // set by the caller: the input has one alarm condition
    std::int32_t condition1 = 0;
    std::int32_t condition2 = 0;
    std::int32_t limit1 = 0;
    std::int32_t limit2 = 0;
};

inline constexpr unsigned CMD_MAX_ATTEMPTS = 4;
inline constexpr unsigned CMD_REPLY_TIMEOUT_MS = 2500;

class CConcentrator : public CProtocolLink {
public:
    CConcentrator() = default;
    ~CConcentrator() override;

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
    LinkStatus SubmitCommand(CLinkRequest& request, void* pData, SendHandler pfnSend,
                             ReplyHandler pfnReply);

    // Single words written by one thread and read by others without the readings lock.
    std::atomic<std::int32_t> m_nVersionMajor{0};
    std::atomic<std::int32_t> m_nVersionMinor{0};
    std::atomic<std::int32_t> m_nPressureInputs{0};
};
