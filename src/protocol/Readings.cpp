#include "protocol/Readings.h"

#include <cstdio>

namespace {

constexpr long long SECONDS_PER_DAY = 86400;

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar; the month may lie
// outside 1 to 12 and carries into the year, the day may lie outside the month.
long long DaysSince1970(long long year, long long month, long long day) {
    year += (month - 1 >= 0 ? month - 1 : month - 12) / 12;
    month = ((month - 1) % 12 + 12) % 12 + 1;
    // Counted from March, so that the leap day ends the year.
    if (month <= 2)
        --year;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468 + (day - 1);
}

// The offset of local time from UTC at the instant t, in seconds.
bool LocalOffsetAt(std::time_t t, long long& nOffset) {
    std::tm local{};
    if (!localtime_r(&t, &local))
        return false;
    nOffset = local.tm_gmtoff;
    return true;
}

// Whether the instant t shows the wall-clock time wall (its fields counted as if in UTC).
bool Shows(std::time_t t, long long wall) {
    long long nOffset = 0;
    return LocalOffsetAt(t, nOffset) && t + nOffset == wall;
}

} // namespace

// Only the time zone's rules decide, never an earlier conversion: mktime with the daylight
// saving state left open resolves the repeated hour by what it converted last, so that a
// record of that hour could get another time after a restart.
long long WallSeconds(const DeviceDate& date) {
    return DaysSince1970(date.year, date.month, date.day) * SECONDS_PER_DAY + date.hour * 3600LL +
           date.minute * 60LL + date.second;
}

std::time_t LocalSeconds(const DeviceDate& date) {
    const long long wall = WallSeconds(date);
    // The offsets a day either side of the date are the ones in force before and after any
    // change of the clock near it.
    long long nBefore = 0;
    long long nAfter = 0;
    if (!LocalOffsetAt(static_cast<std::time_t>(wall - SECONDS_PER_DAY), nBefore) ||
        !LocalOffsetAt(static_cast<std::time_t>(wall + SECONDS_PER_DAY), nAfter))
        return -1;
    const auto tBefore = static_cast<std::time_t>(wall - nBefore);
    const auto tAfter = static_cast<std::time_t>(wall - nAfter);
    const bool bBefore = Shows(tBefore, wall);
    const bool bAfter = Shows(tAfter, wall);
    // A time shown twice (the clock went back) is its first occurrence.
    if (bBefore && bAfter)
        return tBefore < tAfter ? tBefore : tAfter;
    if (bAfter)
        return tAfter;
    // Shown once with the earlier offset, or never (the clock jumped over it): the time as
    // the clock would have shown it had it not moved yet.
    return tBefore;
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

long long DateDiff(const DeviceDate& a, const DeviceDate& b) {
    const std::time_t ta = LocalSeconds(a);
    const std::time_t tb = LocalSeconds(b);
    if (ta > 0 && tb > 0)
        return static_cast<long long>(ta) - tb;
    const std::int32_t fa[] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
    const std::int32_t fb[] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
    for (int i = 0; i < 6; ++i) {
        if (fa[i] != fb[i])
            return fa[i] > fb[i] ? 1 : -1;
    }
    return 0;
}

DeviceDate RecordDate(const LogRecord& record) {
    return {record.year, record.month, record.day, record.hour, record.minute, record.second};
}

std::string DefaultInputName(int nInput) {
    char name[16];
    std::snprintf(name, sizeof name, "We%02d", nInput + 1);
    return name;
}

const char* ModeName(std::int32_t nMode) {
    switch (nMode) {
    case MODE_SMP:
        return "SMP";
    case MODE_RNG:
        return "RNG";
    case MODE_AVG:
        return "AVG";
    case MODE_PC:
        return "PC";
    }
    return nullptr;
}
