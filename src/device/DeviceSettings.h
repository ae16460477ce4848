#pragma once
// What the logging-mode and alarm dialogs edit, as the operations read it from the
// concentrator and hand it to them, and the check the alarm dialog runs on OK. The dialogs
// are the Qt side; these stay in the core so that the operations and the check are tested
// without windows.

#include "protocol/Readings.h"

#include <string>

// Logging-mode dialog.
inline constexpr int LOG_PERIOD_MIN = 1;
inline constexpr int LOG_PERIOD_MAX = 120;

struct LogModeSettings {
    int modes[INPUT_COUNT] = {}; // MODE_SMP, MODE_RNG, MODE_AVG, or -1 for none of them
    int nPeriod = 0;             // minutes
    int nOverwrite = 0;          // 1 overwrites the oldest data when the memory is full

    bool operator==(const LogModeSettings&) const = default;
};

// Alarm dialog: conditions are the codes ALARM_NONE ... ALARM_P_LOW, -1 for none.
struct AlarmLimits {
    int nTempMin = 0;
    int nTempMax = 0;
    int nHumidityMin = 0;
    int nHumidityMax = 0;
    int nPressureMin = 0;
    int nPressureMax = 0;
};

struct AlarmDialogSettings {
    int limit2[INPUT_COUNT] = {};
    int limit1[INPUT_COUNT] = {};
    int condition1[INPUT_COUNT] = {};
    int condition2[INPUT_COUNT] = {};
    int nAlarmOutput = 0;
    AlarmLimits limits;
    int nPressureInputs = 0;
};

// The ranges the concentrator takes: narrower before firmware 1.17 (nVersion = major * 100
// + minor).
AlarmLimits AlarmLimitsFor(int nVersion);

// The check on OK of what the alarm operation will write, input by input. An input left as
// it was handed in is what the concentrator holds and is not written, so it is not checked.
// A changed input fails with the type message when its condition 1 (or the condition 2 of a
// humidity/temperature input) is none of the list's or names a quantity its probe does not
// measure (condition 2 may name any), and with the range message when a limit lies outside
// the range of its own condition's quantity ("brak" and a condition the list does not hold
// take the input's own: pressure for a pressure input, temperature otherwise). Gives the
// first failure's message, empty when every input passes.
std::string CheckAlarmSettings(const AlarmDialogSettings& settings,
                               const AlarmDialogSettings& handedIn);

// One of the condition codes the concentrator knows (ALARM_NONE ... ALARM_P_LOW).
bool IsAlarmCondition(int nCondition);
// Whether input i (0 to 15) has the same conditions and limits in both.
bool AlarmInputUnchanged(const AlarmDialogSettings& a, const AlarmDialogSettings& b, int i);
