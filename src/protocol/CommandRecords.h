#pragma once
// What the concentrator's settings and identity commands carry, apart from the link and its
// threads, so that the dialogs that edit these settings need only this header.

#include "protocol/Readings.h"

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
