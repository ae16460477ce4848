#pragma once
// The cursor read-out of a graph: which record of a file stands nearest to an instant (found by
// halving, since the records are in time order), the next one either way, and the texts of
// what the record holds for the shown curves, written as the report writes them.
//
// Threads: any; nothing is kept between calls.

#include "graph/GraphSettings.h"

#include <cstdint>
#include <string>
#include <vector>

class CDatTable;
struct DatRecord;

// The visible record (one per instant) nearest to t among those in [from, to]; of two equally
// near, the earlier. -1 when the window holds no record.
int GraphNearestRecord(const CDatTable& table, std::int64_t t, std::int64_t from, std::int64_t to);

// The visible record of the next instant after t (nDirection > 0) or of the last one before it
// (nDirection < 0) within [from, to]; -1 when there is none.
int GraphStepRecord(const CDatTable& table, std::int64_t t, int nDirection, std::int64_t from,
                    std::int64_t to);

// What a record shows of one quantity: its name and unit, and the values of its lines in
// drawing order (a range record its two values, an average its value, value plus second
// and value minus second), "brak" for an absent probe and "błąd" for a reading the probe
// flagged invalid.
struct GraphReadoutValue {
    GraphQuantity quantity;
    std::vector<std::string> values;
    bool bMeasured; // false for "brak" and "błąd"
};

// The quantities of the record's kind that the settings show, in the order humidity,
// temperature, pressure.
std::vector<GraphReadoutValue> GraphReadoutValues(const DatRecord& record,
                                                  const GraphSettings& settings);

// One line of the read-out: "2026.06.15 10:00:00  SMP  rh 55.0 %  t 18.0 °C" (the mode left
// out for an absent probe).
std::string GraphReadoutLine(const DatRecord& record, const GraphSettings& settings);

// "rh", "t" or "P", and "%", "°C" or "hPa".
const char* GraphQuantityName(GraphQuantity q);
const char* GraphQuantityUnit(GraphQuantity q);
