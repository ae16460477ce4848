#pragma once
// The curves of a graph as straight lines in 0.01 mm, built from a loaded .dat file by the
// drawing rules of the graph: records in time order each with its successor, a pair that does
// not move forward from the last drawn end is left out (so a repeated instant is entered
// through its first record and left through its last), absent records and changes of the
// logging mode break the curve, and so does a reading the probe flagged invalid (that
// quantity's curve only), range records give two lines (first and second value) and average
// records three (first, first plus second, first minus second). Pressures are placed by their
// record's decimal code (a stored 10132 is 10.132 hPa with three decimals, 1013.2 with one).
//
// Threads: any; nothing is kept between calls.

#include "graph/GraphLayout.h"

#include <memory>
#include <vector>

class CDatTable;
class CGraphBlocks;

struct GraphPoint {
    int x, y;
    bool operator==(const GraphPoint&) const = default;
};

// Where a device puts a point of the layout: whole pixels, x to the right and y down, the
// layout's origin (its bottom-left corner) at (0, nBottom). Every part of a drawing goes
// through the same map, so curves, axes and ticks meet on the same pixels.
struct GraphDeviceMap {
    double pixelsPerUnitX = 1.0;
    double pixelsPerUnitY = 1.0;
    int nBottom = 0;

    int X(int x) const;
    int Y(int y) const;
    GraphPoint ToDevice(int x, int y) const { return {X(x), Y(y)}; }
};

struct GraphLine {
    GraphQuantity quantity; // the pen and axis of the line
    // Which line of the record: 0 the first value, 1 the second value (range) or the sum
    // (average), 2 the difference (average).
    int nTrace;
    int x1, y1, x2, y2; // already cut to the plot rectangle
};

// The lines in drawing order; none unless the file holds more than one record and W is
// positive, and none when the window or the quantity's axis has no extent. Lines that leave
// the plot are cut at its edges (what the restriction to the plot would show) and lines
// wholly outside it are left out, so no coordinate is far from the plot.
std::vector<GraphLine> GraphCurveLines(const CDatTable& table, const GraphLayout& layout,
                                       const GraphSettings& settings);

// A polyline of one quantity and trace: every point joined to the next.
struct GraphRun {
    GraphQuantity quantity;
    int nTrace;
    std::vector<GraphPoint> points;
};

// What a view draws: the lines of GraphCurveLines in device pixels, those of each quantity
// and trace that continue one another (a line starting where the previous one of its trace
// ended) joined into runs, a break in the curve starting a new run, and each run reduced to
// what its pixel columns show: within each column only the first, the lowest, the highest and
// the last point, in their order along the run. Drawn with a one-pixel pen, the reduced runs
// cover the pixels of every line, so a view computes them once per window, size or settings
// change and draws them. Built in one pass without keeping the lines (a file of millions of
// records gives a few points per pixel column); only the records that can reach the window
// are visited.
std::vector<GraphRun> GraphCurveEnvelope(const CDatTable& table, const GraphLayout& layout,
                                         const GraphSettings& settings, const GraphDeviceMap& map);

// The envelope of GraphCurveEnvelope kept with what its walk through the records stood at,
// so that records appended to the table later (no earlier than those it held, which stay as
// they were) are taken in by going on from there rather than walking every record again:
// the runs are then those a new envelope of the longer table would have. The table must
// outlive it at the same address. A summary of the table in blocks (pBlocks, may be null)
// makes a wide window's walk take a column's records a block at a time, with the same runs;
// it must outlive the envelope and be extended before the envelope is.
class CGraphEnvelope {
public:
    CGraphEnvelope(const CDatTable& table, const GraphLayout& layout, const GraphSettings& settings,
                   const GraphDeviceMap& map, const CGraphBlocks* pBlocks = nullptr);
    ~CGraphEnvelope();
    CGraphEnvelope(const CGraphEnvelope&) = delete;
    CGraphEnvelope& operator=(const CGraphEnvelope&) = delete;

    void Extend();
    const std::vector<GraphRun>& Runs() const;

private:
    struct Impl;
    const CDatTable& m_table;
    std::unique_ptr<Impl> m_pImpl;
};
