/*
 * Walks the table's records in a time window twice and turns the results into Polish text. The
 * first pass feeds a curve set with lows, highs and sums and counts the steps between instants,
 * from which the period is taken. The second pass needs that period to tell a gap from an ordinary
 * step, so it can't be merged into the first. The text functions then format the finished numbers
 * and read no records themselves.
 */
#include "graph/GraphStatistics.h"

#include "data/DatTable.h"
#include "graph/GraphReadout.h"
#include "graph/GraphTraces.h"
#include "protocol/ValueText.h"
#include "report/ReportText.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// The decimals of a quantity's parts: tenths, tenths, thousandths.
constexpr int PART_DECIMALS[GQ_COUNT] = {1, 1, 3};
// A text lists at most this many gaps of a curve; the rest are counted.
constexpr std::size_t LISTED_GAPS = 100;

// Narrows the instant to 32 bits for the report's formatter; where that formatter refuses it, the
// bare number of seconds is written, so a line is never left without its instant.
std::string TimeText(std::int64_t t) {
    std::string strText;
    if (!ReportTimeText(static_cast<std::int32_t>(t), strText))
        strText = std::to_string(t);
    return strText;
}

// The most frequent of the counted steps; of equally frequent ones the shortest.
std::int64_t MostFrequentStep(const std::unordered_map<std::int64_t, int>& counts) {
    // Stays 0 when no step was counted, which the callers read as an unknown period. The tie rule
    // makes the result independent of the map's unspecified order: 60 s and 120 s counted five
    // times each give 60.
    std::int64_t best = 0;
    int nBest = 0;
    for (const auto& [step, nCount] : counts) {
        if (nCount > nBest || (nCount == nBest && step < best)) {
            best = step;
            nBest = nCount;
        }
    }
    return best;
}

// Gathers the curves while the records are walked, in a fixed grid of quantity by line. A cell
// becomes a curve when it is first touched, so untouched ones don't reach the result.
class CCurveSet {
public:
    explicit CCurveSet(const GraphSettings& settings) : m_settings(settings) {}

    // Marks that the window holds records of quantity q's kind.
    void Seen(GraphQuantity q) {
        // Creates the first line without a value, so that a quantity whose readings are all absent
        // or invalid is still reported, with nCount 0.
        if (m_settings.IsShown(q))
            Curve(q, 0);
    }

    void Add(GraphQuantity q, int nTrace, unsigned nMode, std::int64_t v, std::int64_t t,
             int nDecimals) {
        if (!m_settings.IsShown(q))
            return;
        GraphCurveStatistics& c = Curve(q, nTrace);
        c.nModes |= nMode;
        c.nDecimals = std::max(c.nDecimals, nDecimals);
        // The nCount test is needed because low and high start at 0: without it, humidities of 400
        // and 500 would keep a low of 0. The strict comparisons keep the first instant of an equal
        // value.
        if (c.nCount == 0 || v < c.low) {
            c.low = v;
            c.lowTime = t;
        }
        if (c.nCount == 0 || v > c.high) {
            c.high = v;
            c.highTime = t;
        }
        c.sum += v;
        ++c.nCount;
    }

    // The curves by quantity and line.
    std::vector<GraphCurveStatistics> Take() {
        // Moves the curves out, gaps included, so it is meant to be called once, after the last
        // Add.
        std::vector<GraphCurveStatistics> out;
        for (int q = 0; q < GQ_COUNT; ++q)
            for (int k = 0; k < 3; ++k)
                if (m_bHas[q][k])
                    out.push_back(std::move(m_curves[q][k]));
        return out;
    }

private:
    // Pressure starts from 0 decimals so that the maximum taken in Add comes from its records
    // alone: codes with 1 and 2 decimals give 2. The other quantities start from the 1 they are
    // written with.
    GraphCurveStatistics& Curve(GraphQuantity q, int nTrace) {
        GraphCurveStatistics& c = m_curves[q][nTrace];
        if (!m_bHas[q][nTrace]) {
            m_bHas[q][nTrace] = true;
            c.quantity = q;
            c.nTrace = nTrace;
            c.nDecimals = q == GQ_PRESSURE ? 0 : 1;
        }
        return c;
    }

    // Held by reference, so the settings must outlive the set.
    const GraphSettings& m_settings;
    GraphCurveStatistics m_curves[GQ_COUNT][3];
    bool m_bHas[GQ_COUNT][3] = {};
};

std::string CurveTitle(const GraphCurveStatistics& c) {
    std::string strTitle =
        GraphQuantityName(c.quantity) + std::string(" [") + GraphQuantityUnit(c.quantity) + "]";
    // The second line holds different things in the two modes. It gets a precise title when one
    // mode alone supplied its values, and a general one when range and average records are mixed
    // in the window.
    if (c.nTrace == 1 && c.nModes == GRAPH_STAT_RNG)
        strTitle += ", druga wartość (RNG)";
    else if (c.nTrace == 1 && c.nModes == GRAPH_STAT_AVG)
        strTitle += ", pierwsza + druga wartość (AVG)";
    else if (c.nTrace == 1)
        strTitle += ", druga linia (RNG, AVG)";
    else if (c.nTrace == 2)
        strTitle += ", pierwsza - druga wartość (AVG)";
    return strTitle;
}

} // namespace

// An empty curve gives 0 instead of a division by zero; nCount tells it from a true mean of 0.
double GraphCurveStatistics::Mean() const {
    return nCount > 0 ? static_cast<double>(sum) / nCount : 0.0;
}

// Both limits are inclusive. The walk stops at the first record later than the end, so it relies
// on the table being in order of time.
GraphFileStatistics ComputeGraphStatistics(const CDatTable& table, const GraphSettings& settings,
                                           std::int64_t from, std::int64_t to) {
    GraphFileStatistics stats;
    CCurveSet curves(settings);
    // The steps between successive instants, counted by length.
    std::unordered_map<std::int64_t, int> steps;
    std::int64_t previous = 0;
    int i = table.LowerBound(from);
    const int nFirst = i;
    for (; i < table.GetCount() && table.GetRecord(i).time <= to; ++i) {
        if (!table.IsVisible(i))
            continue;
        const DatRecord& r = table.GetRecord(i);
        const std::int64_t t = r.time;
        // Counted before the checks on presence and mode, so records without a reading still
        // contribute to the period. The first visible record has no predecessor and adds no step.
        if (stats.nRecords++ > 0)
            ++steps[t - previous];
        previous = t;
        const bool bPressure = r.flags & REC_PRESSURE;
        if (bPressure) {
            curves.Seen(GQ_PRESSURE);
        } else {
            curves.Seen(GQ_HUMIDITY);
            curves.Seen(GQ_TEMPERATURE);
        }
        const bool bRange = r.flags & REC_MODE_RNG;
        const bool bAverage = r.flags & REC_MODE_AVG;
        // Records with both mode bits are never drawn.
        if (!(r.flags & REC_PRESENT) || (bRange && bAverage))
            continue;
        const unsigned nMode = bRange ? GRAPH_STAT_RNG : bAverage ? GRAPH_STAT_AVG : 0;
        const auto quantity = [&](GraphQuantity q, bool bValid, std::int64_t v1, std::int64_t v2,
                                  int nDecimals) {
            if (!bValid)
                return;
            curves.Add(q, 0, nMode, v1, t, nDecimals);
            if (bRange) {
                curves.Add(q, 1, nMode, v2, t, nDecimals);
            } else if (bAverage) {
                curves.Add(q, 1, nMode, v1 + v2, t, nDecimals);
                curves.Add(q, 2, nMode, v1 - v2, t, nDecimals);
            }
        };
        if (bPressure) {
            quantity(GQ_PRESSURE, r.flags & REC_P_VALID, GraphPressureParts(r.flags, r.value1),
                     GraphPressureParts(r.flags, r.value2), DatPressureDecimals(r.flags));
        } else {
            quantity(GQ_HUMIDITY, r.flags & REC_RH_VALID, r.value3, r.value4, 1);
            quantity(GQ_TEMPERATURE, r.flags & REC_T_VALID, r.value1, r.value2, 1);
        }
    }
    const int nEnd = i;
    stats.period = MostFrequentStep(steps);
    stats.curves = curves.Take();
    // Without a positive period there is no measure for a gap, so the curves go back with empty
    // gap lists.
    if (stats.period <= 0)
        return stats;
    // Once the period is known, the gaps between each quantity's readings.
    GraphCurveStatistics* pFirstLine[GQ_COUNT] = {};
    // These pointers go into the vector of curves, which must not grow or be reordered until the
    // second pass is over.
    for (GraphCurveStatistics& c : stats.curves)
        if (c.nTrace == 0)
            pFirstLine[c.quantity] = &c;
    std::int64_t lastReading[GQ_COUNT] = {};
    bool bReading[GQ_COUNT] = {};
    for (i = nFirst; i < nEnd; ++i) {
        const DatRecord& r = table.GetRecord(i);
        // The same records are passed over as in the first pass, so the gaps concern the readings
        // that were counted.
        if (!table.IsVisible(i) || !(r.flags & REC_PRESENT) ||
            (r.flags & (REC_MODE_RNG | REC_MODE_AVG)) == (REC_MODE_RNG | REC_MODE_AVG))
            continue;
        const bool bPressure = r.flags & REC_PRESSURE;
        const bool valid[GQ_COUNT] = {!bPressure && (r.flags & REC_RH_VALID),
                                      !bPressure && (r.flags & REC_T_VALID),
                                      bPressure && (r.flags & REC_P_VALID)};
        for (int q = 0; q < GQ_COUNT; ++q) {
            if (!valid[q] || !pFirstLine[q])
                continue;
            // With a period of 600 s, readings 1200 s apart make no gap and 1201 s apart make one.
            // The stretches before the first and after the last reading aren't counted, as they
            // have a reading on one side only.
            if (bReading[q] && r.time - lastReading[q] > 2 * stats.period)
                pFirstLine[q]->gaps.push_back({lastReading[q], r.time});
            lastReading[q] = r.time;
            bReading[q] = true;
        }
    }
    return stats;
}

// Splits the length into days, hours, minutes and seconds and leaves out the zero parts: 100000 s
// gives "1 d 3 h 46 min 40 s". A length of 0 would leave nothing, hence the "0 s".
std::string GraphDurationText(std::int64_t seconds) {
    const std::int64_t parts[] = {seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60,
                                  seconds % 60};
    const char* const units[] = {"d", "h", "min", "s"};
    std::string strText;
    for (int k = 0; k < 4; ++k) {
        if (parts[k] == 0)
            continue;
        if (!strText.empty())
            strText += ' ';
        strText += std::to_string(parts[k]) + " " + units[k];
    }
    return strText.empty() ? "0 s" : strText;
}

std::string GraphStatisticsValue(GraphQuantity q, double parts, int nDecimals) {
    // Whole numbers only: the C library's number texts follow the locale's decimal separator.
    const double scaled = parts * std::pow(10.0, nDecimals - PART_DECIMALS[q]);
    return ScaledText(static_cast<std::int32_t>(std::llround(scaled)), nDecimals, '.');
}

std::string GraphStatisticsHeading(std::int64_t from, std::int64_t to) {
    return "Statystyka od " + TimeText(from) + " do " + TimeText(to);
}

std::string GraphStatisticsText(const std::string& strName, const GraphFileStatistics& stats) {
    std::string strText;
    if (!strName.empty())
        strText += strName + "\n";
    strText += "Rekordów w oknie: " + std::to_string(stats.nRecords);
    if (stats.period > 0)
        strText += ", okres rejestracji: " + GraphDurationText(stats.period);
    strText += "\n";
    for (const GraphCurveStatistics& c : stats.curves) {
        strText += "\n" + CurveTitle(c) + "\n";
        // Leaves before the extremes are written, since an empty curve's zeros would look like
        // real readings.
        if (c.nCount == 0) {
            strText += "  brak odczytów\n";
            continue;
        }
        const int nDecimals = c.nDecimals;
        strText += "  najniższa: " + GraphStatisticsValue(c.quantity, c.low, nDecimals) + "  (" +
                   TimeText(c.lowTime) + ")\n";
        strText += "  najwyższa: " + GraphStatisticsValue(c.quantity, c.high, nDecimals) + "  (" +
                   TimeText(c.highTime) + ")\n";
        // The mean with one decimal more than the values.
        strText +=
            "  średnia: " + GraphStatisticsValue(c.quantity, c.Mean(), std::min(nDecimals + 1, 3)) +
            "\n";
        strText += "  liczba rekordów: " + std::to_string(c.nCount) + "\n";
        // Gaps are collected on the first line alone and need a period; for the other lines a
        // count of 0 would be misleading.
        if (c.nTrace != 0 || stats.period <= 0)
            continue;
        strText += "  przerwy dłuższe niż " + GraphDurationText(2 * stats.period) + ": " +
                   std::to_string(c.gaps.size()) + "\n";
        for (std::size_t k = 0; k < c.gaps.size() && k < LISTED_GAPS; ++k)
            strText += "    " + TimeText(c.gaps[k].from) + " - " + TimeText(c.gaps[k].to) + "  (" +
                       GraphDurationText(c.gaps[k].to - c.gaps[k].from) + ")\n";
        // With 130 gaps, 100 are listed and this line counts the other 30; the count above gives
        // all 130.
        if (c.gaps.size() > LISTED_GAPS)
            strText += "    ... i " + std::to_string(c.gaps.size() - LISTED_GAPS) + " kolejnych\n";
    }
    return strText;
}
