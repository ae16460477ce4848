#pragma once
// A summary of a loaded table in blocks of consecutive records, so that the walk that builds a
// graph's curves takes a pixel column's records a block at a time instead of one by one: a
// window of millions of records puts thousands into each column. For each block: whether its
// records all carry one flags byte and move forward in time, and for each trace of that kind
// and mode its lowest and highest value with the first record holding it.
//
// Threads: made and extended on one thread at a time while the table stays as it is (a
// graph builds each file's on a thread of its own); read while curves are built from it.

#include <cstdint>
#include <vector>

class CDatTable;

// Records per block: a column's first and last partial blocks are taken record by record, so
// blocks much longer than a column's records would rarely be taken.
inline constexpr int GRAPH_BLOCK_RECORDS = 64;

struct GraphBlock {
    std::int32_t firstTime = 0, lastTime = 0;
    std::uint8_t flags = 0; // every record's, when bUniform
    bool bUniform = false;  // one flags byte, each record later than the one before
    // By the slot of GraphTraceSlot, in the parts the curves count in (GraphRecordTraces).
    std::int32_t low[6] = {}, high[6] = {};
    // The first record of the block holding the lowest and the highest, from its start.
    std::uint8_t lowAt[6] = {}, highAt[6] = {};
};

class CGraphBlocks {
public:
    // Summarises the table's whole blocks; nRecords per block (tests use short ones).
    explicit CGraphBlocks(const CDatTable& table, int nRecords = GRAPH_BLOCK_RECORDS);

    // Takes in the blocks completed by records appended to the table since (no earlier than
    // those held). A table reloaded or merged needs a summary built anew.
    void Extend();

    const CDatTable& Table() const { return m_table; }
    int BlockRecords() const { return m_nRecords; }
    // The blocks summarised: block b holds records b * BlockRecords() on.
    int Count() const { return static_cast<int>(m_blocks.size()); }
    const GraphBlock& Block(int b) const { return m_blocks[static_cast<std::size_t>(b)]; }

private:
    GraphBlock Summarise(int nFirst) const;

    const CDatTable& m_table;
    int m_nRecords;
    std::vector<GraphBlock> m_blocks;
};
