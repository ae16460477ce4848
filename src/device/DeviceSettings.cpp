/*
 * Supplies the setpoint ranges for a firmware version and checks edited alarm settings against
 * them. The check compares the edited settings with those handed in, passes over unchanged inputs,
 * and tests a changed input's conditions before its limits, so a wrong condition is reported ahead
 * of a wrong value. The ranges are taken from settings.limits, which has to be filled beforehand:
 * left at its zero defaults it would accept no limit but 0.
 */
#include "device/DeviceSettings.h"

#include "protocol/CommandRecords.h"

#include <cstdio>
#include <utility>

// Version 1.16 arrives as 116 and takes the narrow temperature and humidity ranges, 1.17 as 117
// and takes the wide ones. The pressure range is the same for both.
AlarmLimits AlarmLimitsFor(int nVersion) {
    AlarmLimits limits;
    if (nVersion < 117) {
        limits.nTempMin = -40;
        limits.nTempMax = 99;
        limits.nHumidityMin = 10;
        limits.nHumidityMax = 95;
    } else {
        limits.nTempMin = -99;
        limits.nTempMax = 149;
        limits.nHumidityMin = 0;
        limits.nHumidityMax = 99;
    }
    limits.nPressureMin = -999;
    limits.nPressureMax = 1999;
    return limits;
}

namespace {

struct Range {
    int nMin;
    int nMax;
};

// The range of a limit held against nCondition on an input of the given kind.
Range RangeOf(const AlarmLimits& limits, int nCondition, bool bPressureInput) {
    // ALARM_NONE and codes outside the list fall to the default branch, so a limit is
    // range-checked even when no alarm is set for it.
    switch (nCondition) {
    case ALARM_T_HIGH:
    case ALARM_T_LOW:
        return {limits.nTempMin, limits.nTempMax};
    case ALARM_RH_HIGH:
    case ALARM_RH_LOW:
        return {limits.nHumidityMin, limits.nHumidityMax};
    case ALARM_P_HIGH:
    case ALARM_P_LOW:
        return {limits.nPressureMin, limits.nPressureMax};
    default:
        return bPressureInput ? Range{limits.nPressureMin, limits.nPressureMax}
                              : Range{limits.nTempMin, limits.nTempMax};
    }
}

bool IsPressureCondition(int nCondition) {
    return nCondition == ALARM_P_HIGH || nCondition == ALARM_P_LOW;
}

} // namespace

bool AlarmInputUnchanged(const AlarmDialogSettings& a, const AlarmDialogSettings& b, int i) {
    return a.condition1[i] == b.condition1[i] && a.condition2[i] == b.condition2[i] &&
           a.limit1[i] == b.limit1[i] && a.limit2[i] == b.limit2[i];
}

bool IsAlarmCondition(int nCondition) {
    return nCondition >= ALARM_NONE && nCondition <= ALARM_P_LOW;
}

std::string CheckAlarmSettings(const AlarmDialogSettings& settings,
                               const AlarmDialogSettings& handedIn) {
    char szMessage[128];
    for (int i = 0; i < INPUT_COUNT; ++i) {
        if (AlarmInputUnchanged(settings, handedIn, i))
            continue;
        const int n = i + 1;
        const int t = settings.condition1[i];
        // Pressure inputs come first: with nPressureInputs = 4, indices 0 to 3 are pressure inputs
        // and 4 onwards are not.
        const bool bPressureInput = i < settings.nPressureInputs;
        // A pressure probe measures neither temperature nor humidity; a humidity probe no
        // pressure. A condition the list cannot show cannot be written either.
        const bool bMeasurable =
            IsAlarmCondition(t) && (t == ALARM_NONE || bPressureInput == IsPressureCondition(t));
        // Condition 2 of a pressure input is not tested here, but its limit 2 still goes through
        // the range check below.
        if (!bMeasurable || (!bPressureInput && !IsAlarmCondition(settings.condition2[i]))) {
            std::snprintf(szMessage, sizeof szMessage,
                          "Dla wejścia %d należy podać inny typ alarmu", n);
            return szMessage;
        }
        const std::pair<int, int> setpoints[] = {{t, settings.limit1[i]},
                                                 {settings.condition2[i], settings.limit2[i]}};
        for (const auto& [nCondition, nLimit] : setpoints) {
            const Range range = RangeOf(settings.limits, nCondition, bPressureInput);
            // Both bounds are allowed values: for <-40; 99>, 99 passes and 100 fails.
            if (nLimit < range.nMin || nLimit > range.nMax) {
                std::snprintf(szMessage, sizeof szMessage,
                              "Dla wejścia %d należy podać wartość z zakresu: <%d; %d>", n,
                              range.nMin, range.nMax);
                return szMessage;
            }
        }
    }
    return {};
}
