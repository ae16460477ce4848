#pragma once
// Statistics of what a graph shows of one file: for each drawn curve its lowest and highest
// value with their instants, its mean and the number of records it has, and the gaps in it
// longer than twice the logging period, over the window's records (each instant once, as the
// report lists them). The logging period is the most frequent step between the window's
// instants, since a file does not say it.
//
// Threads: any; nothing is kept between calls.

#include "graph/GraphSettings.h"

#include <cstdint>
#include <string>
#include <vector>

class CDatTable;

// A stretch without a reading: the instants of the records either side of it.
struct GraphGap {
    std::int64_t from, to;
    bool operator==(const GraphGap&) const = default;
};

// Statistics of one curve. Values are counted in parts of their unit: tenths of a percent or
// of a degree, thousandths of a hectopascal (records of every decimal code together).
struct GraphCurveStatistics {
    GraphQuantity quantity;
    // Which line of the records: 0 the first value, 1 the second value of a range or the first
    // plus second of an average, 2 the first minus second of an average.
    int nTrace = 0;
    // The logging modes whose records gave values: GRAPH_STAT_RNG, GRAPH_STAT_AVG.
    unsigned nModes = 0;
    int nCount = 0;
    std::int64_t low = 0, lowTime = 0; // the first instant of the lowest value
    std::int64_t high = 0, highTime = 0;
    std::int64_t sum = 0;
    // The decimals the values are written with: 1 for humidity and temperature, for pressure
    // the most that any of its records has.
    int nDecimals = 1;
    // Between successive readings of the quantity (first line only), when the period is known.
    std::vector<GraphGap> gaps;

    double Mean() const;
};

inline constexpr unsigned GRAPH_STAT_RNG = 1;
inline constexpr unsigned GRAPH_STAT_AVG = 2;

struct GraphFileStatistics {
    int nRecords = 0;        // instants in the window
    std::int64_t period = 0; // seconds; 0 when the window holds fewer than two instants
    // The shown quantities that the window holds records of, by quantity and line; a curve
    // without a single valid reading has nCount 0.
    std::vector<GraphCurveStatistics> curves;
};

// The visible records of the table within [from, to] (seconds since 1970), for the curves the
// settings show.
GraphFileStatistics ComputeGraphStatistics(const CDatTable& table, const GraphSettings& settings,
                                           std::int64_t from, std::int64_t to);

// The text of one file's statistics; strName heads it when not empty (several files).
std::string GraphStatisticsText(const std::string& strName, const GraphFileStatistics& stats);
// "Statystyka od 2026.06.15 10:00:00 do 2026.06.16 10:00:00".
std::string GraphStatisticsHeading(std::int64_t from, std::int64_t to);
// A length of time: "45 s", "20 min", "1 h 20 min", "2 d 3 h".
std::string GraphDurationText(std::int64_t seconds);
// A value in parts of its unit, with nDecimals decimals: parts are tenths for humidity and
// temperature and thousandths for pressure.
std::string GraphStatisticsValue(GraphQuantity q, double parts, int nDecimals);
