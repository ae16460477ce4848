#pragma once
// The records that carry measurements through the program: the concentrator's clock, the
// latest reading of one input, and one dated set of readings of all sixteen inputs.
//
// Units: humidity in tenths of a percent, temperatures and dew point in tenths of a degree
// Celsius, pressure as a whole number whose decimals follow from formatA and formatB.

#include <cstdint>
#include <ctime>
#include <string>

inline constexpr int INPUT_COUNT = 16;

// Input kinds.
inline constexpr std::int32_t KIND_HUMIDITY = 1;
inline constexpr std::int32_t KIND_PRESSURE = 2;

// Logging modes of an input; MODE_PC marks a record built on the PC side.
inline constexpr std::int32_t MODE_SMP = 0;
inline constexpr std::int32_t MODE_RNG = 1;
inline constexpr std::int32_t MODE_AVG = 2;
inline constexpr std::int32_t MODE_PC = 3;
// "SMP", "RNG", "AVG" or "PC"; null for any other value.
const char* ModeName(std::int32_t nMode);

struct DeviceDate {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;

    bool operator==(const DeviceDate&) const = default;
};

// The latest reading of one input, decoded from the status number and values of get_data.
struct InputReading {
    std::int32_t input = 0;
    std::int32_t kind = 0;
    std::int32_t present = 0;
    std::int32_t alarm = 0;
    std::int32_t formatA = 0;
    std::int32_t calibrationError = 0;
    std::int32_t temperatureError = 0;
    std::int32_t firstError = 0; // humidity error for kind 1, pressure error for kind 2
    std::int32_t shortCircuit = 0;
    std::int32_t statusBit0 = 0;
    std::int32_t formatB = 0;
    std::int32_t firstErrorCopy = 0;
    std::int32_t serial = 0;
    std::int32_t rh = 0;
    std::int32_t t = 0;
    std::int32_t dewPoint = 0;
    std::int32_t pressure = 0;

    bool operator==(const InputReading&) const = default;
};

struct LogEntry {
    std::int32_t present = 0;
    std::int32_t kind = 0;
    std::int32_t tValid = 0;
    std::int32_t rhValid = 0;
    std::int32_t pValid = 0;
    std::int32_t serial = 0;
    std::int32_t t1 = 0;
    std::int32_t t2 = 0;
    std::int32_t rh1 = 0;
    std::int32_t rh2 = 0;
    std::int32_t p1 = 0;
    std::int32_t p2 = 0;
    std::int32_t formatA = 0;
    std::int32_t formatB = 0;
    std::int32_t mode = 0;

    bool operator==(const LogEntry&) const = default;
};

// One dated set of readings: a record of the concentrator's logging memory, or one built
// on the PC side (number 0, mode MODE_PC, first values only).
struct LogRecord {
    std::int32_t number = 0;
    std::int32_t valid = 0;
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    LogEntry entries[INPUT_COUNT] = {};

    bool operator==(const LogRecord&) const = default;
};

// The local date as seconds since 1970 UTC, by the time zone's rules alone, so that a date
// always gives the same value. Fields out of range carry over (hour 24 is the next midnight).
// A time shown twice when the clock goes back is its first occurrence; a time skipped when
// the clock goes forward counts with the offset in force before the change. -1 when it
// cannot be converted.
std::time_t LocalSeconds(const DeviceDate& date);
// The date's fields counted as seconds since 1970 as if they were UTC: the wall-clock time,
// without any time zone. Fields out of range carry over as in LocalSeconds.
long long WallSeconds(const DeviceDate& date);

// Seconds between two local dates, a - b; when either cannot be converted, only the sign of
// their difference (+1, -1 or 0).
long long DateDiff(const DeviceDate& a, const DeviceDate& b);

// The date and time a record carries.
DeviceDate RecordDate(const LogRecord& record);

// The name input nInput (0 to 15) has until the user names it: "We01" to "We16".
std::string DefaultInputName(int nInput);

// Decimals of a pressure value for its two format flags: 1, 3, 0 or 2.
int PressureDecimals(std::int32_t formatA, std::int32_t formatB);

// The PC-side record of the readings at the recording instant (converted to local time).
LogRecord BuildPcRecord(const InputReading (&inputs)[INPUT_COUNT], std::time_t instant);
