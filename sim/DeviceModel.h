#pragma once
// One simulated concentrator without any input or output: identity, clock, settings,
// probes, the 908-record logging memory and the alarm setpoints, and the answer to every
// command of the catalogue.
//
// Time is handed in: every call that depends on it takes the simulated time (milliseconds
// on the simulator's time line), so the model runs the same under a test as on a terminal.
// The model is not thread-safe; its owner keeps it under one lock.

#include "DeviceFrame.h"
#include "LogBlock.h"
#include "Probe.h"
#include "protocol/CommandCodes.h"
#include "protocol/Readings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

using SimMillis = std::int64_t;

// Alarm condition codes as the program numbers them: 0 none, 1 'T' temperature above,
// 2 't' below, 3 'H' humidity above, 4 'h' below, 5 'P' pressure above, 6 'p' below.
inline constexpr char ALARM_CONDITION_LETTERS[] = " TtHhPp";
inline constexpr int ALARM_CONDITIONS = 7;
// Limits are whole units (°C, %, hPa); the device keeps what fits its display.
inline constexpr int ALARM_MIN_LIMIT = -999;
inline constexpr int ALARM_MAX_LIMIT = 1999;

inline constexpr int MIN_LOG_PERIOD = 1;
inline constexpr int MAX_LOG_PERIOD = 120;
// The device samples its probes this many times in each logging period; RNG and AVG
// records are made of these samples.
inline constexpr int SAMPLES_PER_PERIOD = 30;

struct AlarmSetpoint {
    int nCondition = 0;
    int nLimit = 0;

    bool operator==(const AlarmSetpoint&) const = default;
};

// What the user changes through the program; save_settings keeps it over a power cycle.
struct DeviceSettings {
    int nPeriod = 15; // minutes
    bool bOverwrite = true;
    int modes[INPUT_COUNT] = {}; // MODE_SMP, MODE_RNG or MODE_AVG
    AlarmSetpoint alarms[INPUT_COUNT][2] = {};
    bool bAlarmOutput = false;

    bool operator==(const DeviceSettings&) const = default;
};

struct DeviceConfig {
    int nMajor = 1;
    int nMinor = 20;
    int nPressureInputs = 0;
    int nSerial = 0;
    DeviceSettings settings;
    ProbeSettings probes[INPUT_COUNT];
};

struct DeviceReply {
    char code = 0;
    std::string text;
};

class CDeviceModel {
public:
    // nClock: the device clock at simulated time nNow, in calendar seconds (seconds since
    // 1970-01-01 00:00 read as a plain calendar, without time zone). dClimateOrigin:
    // seconds since local midnight at simulated time 0, for the daily swing of the probes.
    CDeviceModel(const DeviceConfig& config, std::int64_t nClock, SimMillis nNow,
                 double dClimateOrigin);

    // Samples the probes and logs every logging instant up to nNow. Every other call that
    // takes a time calls it first.
    void Advance(SimMillis nNow);

    // The device's answer to one request, or none: unknown commands and requests with
    // arguments the device does not take get no reply.
    std::optional<DeviceReply> Handle(const DeviceRequest& request, SimMillis nNow);

    // Identity.
    int Version() const { return m_nMajor * 100 + m_nMinor; }
    int Major() const { return m_nMajor; }
    int Minor() const { return m_nMinor; }
    // Firmware below 1.14 has no pressure inputs, so the count drops to 0.
    void SetFirmware(int nMajor, int nMinor);
    int PressureInputs() const { return m_nPressureInputs; }
    // Returns false (and changes nothing) when the firmware has no pressure inputs.
    bool SetPressureInputs(int nCount);
    bool IsPressureInput(int nInput) const { return nInput < m_nPressureInputs; }
    bool HasSingleAlarm(int nInput) const { return IsPressureInput(nInput) && Version() >= 120; }
    int Serial() const { return m_nSerial; }
    void SetSerial(int nSerial) { m_nSerial = nSerial; }

    // Clock, in calendar seconds.
    std::int64_t Clock(SimMillis nNow);
    void SetClock(std::int64_t nClock, SimMillis nNow);

    // Settings and probes, changed in place by the simulator's own commands; callers call
    // Advance first so that the change takes effect from now on.
    DeviceSettings& Settings() { return m_settings; }
    const DeviceSettings& Settings() const { return m_settings; }
    bool HasUnsavedSettings() const { return !(m_settings == m_saved); }
    ProbeSettings& Probe(int nInput) { return m_probes[nInput]; }
    // Restarts the device: settings fall back to the saved ones, the clock and the memory
    // (battery-backed) stay.
    void PowerCycle(SimMillis nNow);

    // What the probe on an input reports now, and whether the input is in alarm.
    ProbeSample Reading(int nInput, SimMillis nNow);
    bool InAlarm(int nInput, const ProbeSample& sample) const;
    // The alarm output switches on when it is enabled and any input is in alarm.
    bool AlarmOutputOn(SimMillis nNow);

    // Logging memory: a ring of 908 slots; the write index is the next slot to be written.
    int WriteIndex() const { return m_nWrite; }
    int RecordCount() const { return m_nCount; }
    bool MemoryFull() const { return m_memory[m_nWrite].valid != 0; }
    const LogRecord& Slot(int nSlot) const { return m_memory[nSlot]; }
    void Erase();
    // Replaces the memory with what it would hold had the device been logging for the last
    // nRecords logging instants up to now (so in block mode it stops at 908).
    void Fill(int nRecords, SimMillis nNow);

private:
    // The samples of one quantity over a logging period, valid samples only.
    struct Stats {
        int nCount = 0;
        std::int64_t nSum = 0;
        double dSumSquares = 0;
        int nMin = 0;
        int nMax = 0;

        void Add(int nValue);
        int Mean() const;
        int Spread() const;
    };
    struct InputStats {
        Stats t;
        Stats first; // humidity or pressure
    };
    using PeriodStats = std::array<InputStats, INPUT_COUNT>;

    SimMillis SimAt(std::int64_t nClock) const;
    ProbeSample SampleAt(int nInput, std::int64_t nClock) const;
    void AddSamples(PeriodStats& stats, ProbeSample (&last)[INPUT_COUNT],
                    std::int64_t nClock) const;
    LogRecord BuildRecord(std::int64_t nInstant, const PeriodStats& stats,
                          const ProbeSample (&last)[INPUT_COUNT]) const;
    LogRecord RecordForPeriod(std::int64_t nInstant) const;
    void Store(const LogRecord& record);

    std::optional<DeviceReply> ReplyData(const std::string& text, SimMillis nNow);
    std::optional<DeviceReply> ReplySetDate(const std::string& text, SimMillis nNow);
    std::optional<DeviceReply> ReplyRecDate(const std::string& text);
    std::optional<DeviceReply> ReplyRecord(const std::string& text);
    std::optional<DeviceReply> ReplyAlarmSettings(int nInput, bool bEcho) const;
    std::optional<DeviceReply> ReplySetAlarmSettings(const std::string& text);
    std::optional<DeviceReply> ReplySetInputMode(const std::string& text);

    int m_nMajor;
    int m_nMinor;
    int m_nPressureInputs;
    int m_nSerial;
    DeviceSettings m_settings;
    DeviceSettings m_saved;
    ProbeSettings m_probes[INPUT_COUNT];

    // Device clock in milliseconds = simulated time + offset.
    std::int64_t m_nClockOffsetMs;
    double m_dClimateOrigin;
    // The clock second up to which the probes have been sampled.
    std::int64_t m_nProcessed;
    PeriodStats m_period{};
    ProbeSample m_last[INPUT_COUNT] = {};

    std::array<LogRecord, LOG_MEMORY_RECORDS> m_memory{};
    int m_nWrite = 0;
    int m_nCount = 0;
};

// Calendar seconds (no time zone) to a DeviceDate and back.
DeviceDate CalendarDate(std::int64_t nClock);
std::int64_t CalendarSeconds(const DeviceDate& date);
bool IsValidCalendarDate(const DeviceDate& date);
