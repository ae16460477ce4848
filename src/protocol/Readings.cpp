#include "protocol/Readings.h"

std::time_t LocalSeconds(const DeviceDate& date) {
    std::tm local{};
    local.tm_year = date.year - 1900;
    local.tm_mon = date.month - 1;
    local.tm_mday = date.day;
    local.tm_hour = date.hour;
    local.tm_min = date.minute;
    local.tm_sec = date.second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

int PressureDecimals(std::int32_t formatA, std::int32_t formatB) {
    if (formatA)
        return formatB ? 1 : 3;
    return formatB ? 0 : 2;
}

LogRecord BuildPcRecord(const InputReading (&inputs)[INPUT_COUNT], std::time_t instant) {
    std::tm local{};
    localtime_r(&instant, &local);

    LogRecord record;
    record.number = 0;
    record.valid = 1;
    record.year = local.tm_year + 1900;
    record.month = local.tm_mon + 1;
    record.day = local.tm_mday;
    record.hour = local.tm_hour;
    record.minute = local.tm_min;
    record.second = local.tm_sec;
    for (int k = 0; k < INPUT_COUNT; ++k) {
        const InputReading& in = inputs[k];
        LogEntry& e = record.entries[k];
        e.present = in.present;
        e.kind = in.kind;
        e.tValid = e.rhValid = in.kind == KIND_HUMIDITY;
        e.pValid = in.kind == KIND_PRESSURE;
        e.serial = in.serial;
        e.t1 = in.t;
        e.rh1 = in.rh;
        e.p1 = in.pressure;
        e.formatA = in.formatA;
        e.formatB = in.formatB;
        e.mode = MODE_PC;
    }
    return record;
}
