#pragma once
// The bytes of a .dat file that looks like a probe's years of records, for graph tests,
// snapshots and benchmarks: a temperature and a humidity following a day's cycle with some
// noise, every nPeriod seconds, with what the drawing rules must cope with sprinkled in once
// every nCycle records (a stretch of range records and one of averages, an absent record, a
// gap, a repeated instant; nCycle at least 2000).

#include "DatBytes.h"
#include "data/DatRecord.h"

#include <cmath>
#include <cstdint>
#include <string>

inline std::string GraphDatBytes(int nCount, std::int32_t firstTime, int nPeriod,
                                 int nCycle = 2000) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(nCount) * DAT_RECORD_SIZE);
    std::uint32_t noise = 12345;
    std::int32_t t = firstTime;
    for (int i = 0; i < nCount; ++i) {
        noise = noise * 1103515245u + 12345u;
        const double day = 2.0 * M_PI * (t % 86400) / 86400.0;
        const int jitter = static_cast<int>((noise >> 16) % 21) - 10;
        std::uint8_t flags = REC_PRESENT | REC_T_VALID | REC_RH_VALID;
        const int nPhase = i % nCycle;
        if (nPhase >= 600 && nPhase < 700)
            flags |= REC_MODE_RNG;
        else if (nPhase >= 1200 && nPhase < 1300)
            flags |= REC_MODE_AVG;
        else if (nPhase == 900)
            flags = 0; // the input was absent
        const auto temperature = static_cast<std::int16_t>(180 + 60 * std::sin(day) + jitter);
        const auto humidity = static_cast<std::int16_t>(550 - 150 * std::sin(day) + 2 * jitter);
        // A range record holds the lowest and the highest value, an average the mean and the
        // deviation.
        const bool bRange = flags & REC_MODE_RNG;
        const bool bAverage = flags & REC_MODE_AVG;
        const auto second = [&](std::int16_t first, int nSpread) {
            return static_cast<std::int16_t>(bRange ? first + nSpread : bAverage ? nSpread / 2 : 0);
        };
        const DatRecord record{
            t, flags, 812, temperature, second(temperature, 25), humidity, second(humidity, 40)};
        AppendDatRecord(bytes, record);
        if (nPhase == 1500)
            t += 20 * nPeriod; // a gap
        else if (nPhase != 1700)
            t += nPeriod; // 1700 and 1701 share an instant
    }
    return bytes;
}
