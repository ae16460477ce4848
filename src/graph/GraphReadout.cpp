/*
 * Finds the record a graph's cursor points at and writes its values as text. Both searches get an
 * index from LowerBound, test it against the window and then swap it for the visible record of the
 * same instant. Callers pass the record found on to GraphReadoutLine, which joins the time, the
 * mode and the texts that GraphReadoutValues builds. An index of -1 means no record and must not
 * be used to fetch one.
 */
#include "graph/GraphReadout.h"

#include "data/DatTable.h"
#include "protocol/ValueText.h"
#include "report/ReportText.h"

#include <algorithm>

namespace {

constexpr char DECIMAL_POINT = '.';
constexpr const char* READOUT_ABSENT = "brak";

// The visible record of the instant of record i: of a repeated instant one record is visible.
int VisibleOfInstant(const CDatTable& table, int i) {
    // The scan restarts at the first record of the instant, because i may be a later duplicate and
    // the visible one may stand before it. With no visible record, i itself is returned.
    const std::int32_t t = table.GetRecord(i).time;
    for (int k = table.LowerBound(t); k < table.GetCount() && table.GetRecord(k).time == t; ++k)
        if (table.IsVisible(k))
            return k;
    return i;
}

// The index is tested before the record is read, so callers may pass -1 or the record count. Both
// ends of the window belong to it.
bool InWindow(const CDatTable& table, int i, std::int64_t from, std::int64_t to) {
    if (i < 0 || i >= table.GetCount())
        return false;
    const std::int64_t t = table.GetRecord(i).time;
    return t >= from && t <= to;
}

// A value's text in tenths (humidity, temperature) or by the record's pressure decimals,
// trimmed of the blank the report puts after a pressure.
std::string ValueText(const DatRecord& r, GraphQuantity q, std::int32_t nValue) {
    if (q != GQ_PRESSURE)
        return TenthsText(nValue, DECIMAL_POINT);
    std::string strText = PressureText(nValue, (r.flags & REC_PFMT_A) != 0,
                                       (r.flags & REC_PFMT_B) != 0, DECIMAL_POINT);
    while (!strText.empty() && strText.back() == ' ')
        strText.pop_back();
    return strText;
}

} // namespace

int GraphNearestRecord(const CDatTable& table, std::int64_t t, std::int64_t from, std::int64_t to) {
    // std::clamp needs from <= to. A cursor outside the window searches from the nearer edge, so
    // an edge record can still be found.
    const int nAfter = table.LowerBound(std::clamp(t, from, to));
    const int nBefore = nAfter - 1;
    const bool bAfter = InWindow(table, nAfter, from, to);
    const bool bBefore = InWindow(table, nBefore, from, to);
    if (!bAfter && !bBefore)
        return -1;
    int nBest = bAfter ? nAfter : nBefore;
    // The "<=" gives a tie to the earlier record: with records at 100 and 110 and t at 105, both
    // distances are 5 and the one at 100 wins.
    if (bAfter && bBefore && t - table.GetRecord(nBefore).time <= table.GetRecord(nAfter).time - t)
        nBest = nBefore;
    return VisibleOfInstant(table, nBest);
}

int GraphStepRecord(const CDatTable& table, std::int64_t t, int nDirection, std::int64_t from,
                    std::int64_t to) {
    // Searching for t + 1 passes over every record at t itself, so repeated instants count as one
    // step. Backwards, the record just before the first one at or after t is the last earlier one.
    const int i = nDirection > 0 ? table.LowerBound(t + 1) : table.LowerBound(t) - 1;
    if (!InWindow(table, i, from, to))
        return -1;
    return VisibleOfInstant(table, i);
}

const char* GraphQuantityName(GraphQuantity q) {
    constexpr const char* NAMES[GQ_COUNT] = {"rh", "t", "P"};
    // The quantity is used directly as the index, so q must be below GQ_COUNT, and the names must
    // keep the order of the enum.
    return NAMES[q];
}

const char* GraphQuantityUnit(GraphQuantity q) {
    constexpr const char* UNITS[GQ_COUNT] = {"%", "°C", "hPa"};
    return UNITS[q];
}

std::vector<GraphReadoutValue> GraphReadoutValues(const DatRecord& r,
                                                  const GraphSettings& settings) {
    std::vector<GraphReadoutValue> out;
    const bool bPressure = r.flags & REC_PRESSURE;
    const bool bPresent = r.flags & REC_PRESENT;
    const auto add = [&](GraphQuantity q, bool bValid, std::int16_t nFirst, std::int16_t nSecond) {
        if (!settings.IsShown(q))
            return;
        // Presence is tested before validity, so an absent probe reads "brak" whatever its
        // validity flags say.
        GraphReadoutValue value{q, {}, bPresent && bValid};
        if (!bPresent) {
            value.values.push_back(READOUT_ABSENT);
        } else if (!bValid) {
            value.values.push_back(REPORT_BAD_VALUE);
        } else {
            value.values.push_back(ValueText(r, q, nFirst));
            // The lines the graph draws for the record: a range its second value, an average
            // the band of first plus and minus second.
            if (r.flags & REC_MODE_RNG) {
                value.values.push_back(ValueText(r, q, nSecond));
            } else if (r.flags & REC_MODE_AVG) {
                // A first value of 550 with a second of 12 gives 562 and 538. The sums are made in
                // int, so they cannot overflow the 16 bits of the stored values.
                value.values.push_back(ValueText(r, q, nFirst + nSecond));
                value.values.push_back(ValueText(r, q, nFirst - nSecond));
            }
        }
        out.push_back(std::move(value));
    };
    // The record's kind decides what value1 and value2 mean: pressure here, temperature below.
    // Reading them without this test would mix the two.
    if (bPressure) {
        add(GQ_PRESSURE, r.flags & REC_P_VALID, r.value1, r.value2);
    } else {
        add(GQ_HUMIDITY, r.flags & REC_RH_VALID, r.value3, r.value4);
        add(GQ_TEMPERATURE, r.flags & REC_T_VALID, r.value1, r.value2);
    }
    return out;
}

std::string GraphReadoutLine(const DatRecord& r, const GraphSettings& settings) {
    std::string strLine;
    ReportTimeText(r.time, strLine);
    if (r.flags & REC_PRESENT)
        strLine += std::string("  ") + DatModeLabel(r.flags);
    for (const GraphReadoutValue& value : GraphReadoutValues(r, settings)) {
        strLine += std::string("  ") + GraphQuantityName(value.quantity) + " ";
        for (std::size_t k = 0; k < value.values.size(); ++k)
            strLine += (k == 0 ? "" : " / ") + value.values[k];
        // The unit follows the last value once, as in "rh 55.0 / 56.2 / 53.8 %", and is left out
        // after the texts for absent and invalid readings.
        if (value.bMeasured)
            strLine += std::string(" ") + GraphQuantityUnit(value.quantity);
    }
    return strLine;
}
