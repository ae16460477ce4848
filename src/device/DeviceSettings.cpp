#include "device/DeviceSettings.h"

#include "protocol/CommandRecords.h"

#include <cstdio>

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

std::string CheckAlarmSettings(const AlarmDialogSettings& settings) {
    const AlarmLimits& limits = settings.limits;
    char szMessage[128];
    for (int i = 0; i < INPUT_COUNT; ++i) {
        const int n = i + 1;
        const int t = settings.condition1[i];
        const bool bPressureInput = i < settings.nPressureInputs;
        const bool bTemperature = t == ALARM_T_HIGH || t == ALARM_T_LOW;
        const bool bHumidity = t == ALARM_RH_HIGH || t == ALARM_RH_LOW;
        const bool bPressure = t == ALARM_P_HIGH || t == ALARM_P_LOW;
        // A pressure probe measures neither temperature nor humidity; a humidity probe no
        // pressure.
        if ((bPressureInput && (bTemperature || bHumidity)) || (!bPressureInput && bPressure)) {
            std::snprintf(szMessage, sizeof szMessage,
                          "Dla wejścia %d należy podać inny typ alarmu", n);
            return szMessage;
        }
        int nMin = limits.nTempMin;
        int nMax = limits.nTempMax;
        if (bPressure || bPressureInput) {
            nMin = limits.nPressureMin;
            nMax = limits.nPressureMax;
        } else if (bHumidity) {
            nMin = limits.nHumidityMin;
            nMax = limits.nHumidityMax;
        }
        for (const int nLimit : {settings.limit1[i], settings.limit2[i]}) {
            if (nLimit < nMin || nLimit > nMax) {
                std::snprintf(szMessage, sizeof szMessage,
                              "Dla wejścia %d należy podać wartość z zakresu: <%d; %d>", n, nMin,
                              nMax);
                return szMessage;
            }
        }
    }
    return {};
}
