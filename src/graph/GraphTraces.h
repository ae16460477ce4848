#pragma once
// The values a record draws, trace by trace, as the curves of a graph and the block summaries
// that speed their walk both read them: a pressure record its pressures, otherwise humidity,
// then temperature; the first value, for a range also the second, for an average also first
// plus second and first minus second.
//
// Threads: any.

#include "data/DatRecord.h"
#include "graph/GraphLayout.h"

#include <cstdint>

// 0 for sample and PC records, 1 for range, 2 for average, 3 (never drawn) for both bits.
inline int GraphRecordMode(std::uint8_t flags) {
    return ((flags & REC_MODE_RNG) ? 1 : 0) | ((flags & REC_MODE_AVG) ? 2 : 0);
}

// Curve values are counted in these parts of their axis's tenth: pressures in thousandths of
// a hectopascal, whatever decimals a record stores them with, so that records of any decimal
// code land where their reading lies.
inline constexpr std::int64_t GRAPH_VALUE_PARTS[GQ_COUNT] = {1, 1, 100};

// A stored pressure (or a sum of two) in thousandths of a hectopascal, by the record's
// decimal code.
inline std::int64_t GraphPressureParts(std::uint8_t flags, std::int64_t nValue) {
    constexpr std::int64_t SCALE[] = {1000, 100, 10, 1}; // by the number of decimals
    return nValue * SCALE[DatPressureDecimals(flags)];
}

// One value of a record on one trace of its quantity.
struct GraphTraceValue {
    GraphQuantity q;
    int nTrace;
    std::int64_t v;
};

// Which quantities draw lines, one flag each.
struct GraphDrawnQuantities {
    bool drawn[GQ_COUNT];

    // Every quantity.
    static GraphDrawnQuantities All() { return {{true, true, true}}; }

    // Shown, with an axis that has extent.
    static GraphDrawnQuantities Of(const GraphSettings& settings, const GraphLayout& l) {
        GraphDrawnQuantities quantities{};
        for (int q = 0; q < GQ_COUNT; ++q)
            quantities.drawn[q] =
                settings.IsShown(static_cast<GraphQuantity>(q)) && l.axes[q].nMax > l.axes[q].nMin;
        return quantities;
    }

    // Those of these that record r holds a valid reading of, read as a record of the kind
    // bPressure says: a reading the probe flagged invalid ("błąd" in the report) breaks its
    // curve as an absent record does, and a record of the other kind holds none.
    GraphDrawnQuantities ValidIn(const DatRecord& r, bool bPressure) const {
        GraphDrawnQuantities valid = *this;
        const bool bKind = ((r.flags & REC_PRESSURE) != 0) == bPressure;
        valid.drawn[GQ_PRESSURE] &= bKind && bPressure && (r.flags & REC_P_VALID);
        valid.drawn[GQ_HUMIDITY] &= bKind && !bPressure && (r.flags & REC_RH_VALID);
        valid.drawn[GQ_TEMPERATURE] &= bKind && !bPressure && (r.flags & REC_T_VALID);
        return valid;
    }
};

// The traces record r draws on, in drawing order, with its values (nMode by GraphRecordMode,
// bPressure read from the first record of its pair), of the quantities that draw lines.
// Returns how many.
inline int GraphRecordTraces(const DatRecord& r, int nMode, bool bPressure,
                             const GraphDrawnQuantities& quantities, GraphTraceValue out[6]) {
    int n = 0;
    const auto quantity = [&](GraphQuantity q, std::int64_t v1, std::int64_t v2) {
        if (!quantities.drawn[q])
            return;
        out[n++] = {q, 0, v1};
        if (nMode == 1) {
            out[n++] = {q, 1, v2};
        } else if (nMode == 2) {
            out[n++] = {q, 1, v1 + v2};
            out[n++] = {q, 2, v1 - v2};
        }
    };
    if (bPressure) {
        quantity(GQ_PRESSURE, GraphPressureParts(r.flags, r.value1),
                 GraphPressureParts(r.flags, r.value2));
    } else {
        quantity(GQ_HUMIDITY, r.value3, r.value4);
        quantity(GQ_TEMPERATURE, r.value1, r.value2);
    }
    return n;
}

// Where trace nTrace of quantity q stands among the traces of a record drawing every
// quantity (what GraphRecordTraces gives with GraphDrawnQuantities::All()).
inline int GraphTraceSlot(GraphQuantity q, int nTrace, int nMode) {
    constexpr int TRACES_PER_QUANTITY[] = {1, 2, 3, 1};
    return q == GQ_TEMPERATURE ? TRACES_PER_QUANTITY[nMode] + nTrace : nTrace;
}
