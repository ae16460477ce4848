/*
 * Condenses consecutive table records into blocks holding their time span and the extremes of
 * their traces. The constructor and Extend share one path: each whole block not yet held goes
 * through Summarise, which checks that its records are alike and in time order before Extremes
 * fills one slot per trace. A stored block is not computed again.
 */
#include "graph/GraphBlocks.h"

#include "data/DatTable.h"
#include "graph/GraphTraces.h"

#include <algorithm>

// At most 256 records a block, because lowAt and highAt are bytes holding offsets 0 to 255; at
// least 1, because the number is a divisor.
CGraphBlocks::CGraphBlocks(const CDatTable& table, int nRecords)
    : m_table(table), m_nRecords(std::clamp(nRecords, 1, 256)) {
    m_blocks.reserve(static_cast<std::size_t>(table.GetCount() / m_nRecords));
    Extend();
}

void CGraphBlocks::Extend() {
    // Rounds down: with 64 records a block, 200 records give 3 blocks, and records 192 to 199 wait
    // for a later call.
    const int nWhole = m_table.GetCount() / m_nRecords;
    for (int b = Count(); b < nWhole; ++b)
        m_blocks.push_back(Summarise(b * m_nRecords));
}

namespace {

// The lowest and highest of get(r) over records [p, p + n), with the first record of each.
template <class Get>
void Extremes(const DatRecord* p, int n, Get get, GraphBlock& block, int s) {
    std::int32_t low = get(p[0]);
    std::int32_t high = low;
    int nLowAt = 0;
    int nHighAt = 0;
    for (int j = 1; j < n; ++j) {
        const std::int32_t v = get(p[j]);
        if (v < low)
            low = v, nLowAt = j;
        if (v > high)
            high = v, nHighAt = j;
    }
    block.low[s] = low;
    block.high[s] = high;
    block.lowAt[s] = static_cast<std::uint8_t>(nLowAt);
    block.highAt[s] = static_cast<std::uint8_t>(nHighAt);
}

} // namespace

GraphBlock CGraphBlocks::Summarise(int nFirst) const {
    GraphBlock block;
    const DatRecord* p = &m_table.GetRecord(nFirst);
    const int n = m_nRecords;
    block.firstTime = p[0].time;
    block.lastTime = p[n - 1].time;
    block.flags = p[0].flags;
    // A mixed or unordered block returns with bUniform false and its extremes still zero, so they
    // say nothing about its records.
    for (int j = 1; j < n; ++j)
        if (p[j].flags != block.flags || p[j].time <= p[j - 1].time)
            return block;
    block.bUniform = true;
    // The traces of GraphRecordTraces, each a stored value or a sum or difference of two,
    // slot by slot; a pressure's scale is applied at the end, which keeps the order.
    int s = 0;
    const int nMode = GraphRecordMode(block.flags);
    const auto quantity = [&](auto first, auto second) {
        Extremes(p, n, first, block, s++);
        if (nMode == 1) {
            Extremes(p, n, second, block, s++);
        } else if (nMode == 2) {
            // Sums need a pass of their own: records (10, 5) and (12, 1) have the lowest sum 13,
            // not 10 + 1.
            Extremes(
                p, n, [&](const DatRecord& r) { return first(r) + second(r); }, block, s++);
            Extremes(
                p, n, [&](const DatRecord& r) { return first(r) - second(r); }, block, s++);
        }
    };
    const auto value1 = [](const DatRecord& r) { return std::int32_t{r.value1}; };
    const auto value2 = [](const DatRecord& r) { return std::int32_t{r.value2}; };
    if (block.flags & REC_PRESSURE) {
        quantity(value1, value2);
        for (int k = 0; k < s; ++k) {
            block.low[k] = static_cast<std::int32_t>(GraphPressureParts(block.flags, block.low[k]));
            block.high[k] =
                static_cast<std::int32_t>(GraphPressureParts(block.flags, block.high[k]));
        }
    } else {
        // The order of these two calls fixes the slots: in mode 2 value3 and value4 fill 0 to 2,
        // value1 and value2 fill 3 to 5.
        quantity([](const DatRecord& r) { return std::int32_t{r.value3}; },
                 [](const DatRecord& r) { return std::int32_t{r.value4}; });
        quantity(value1, value2);
    }
    return block;
}
