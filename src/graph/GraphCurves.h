#pragma once
// The curves of a graph as straight lines in 0.01 mm, built from a loaded .dat file by the
// drawing rules of the graph: records in time order each with its successor, a pair that does
// not move forward from the last drawn end is left out (so a repeated instant is entered
// through its first record and left through its last), absent records and changes of the
// logging mode break the curve, range records give two lines (first and second value) and
// average records three (first, first plus second, first minus second).
//
// Threads: any; nothing is kept between calls.

#include "graph/GraphLayout.h"

#include <vector>

class CDatTable;

struct GraphLine {
    GraphQuantity quantity; // the pen and axis of the line
    int x1, y1, x2, y2;     // already cut to the plot rectangle
};

// The lines in drawing order; none unless the file holds more than one record and W is
// positive, and none when the window or the quantity's axis has no extent. Lines that leave
// the plot are cut at its edges (what the restriction to the plot would show) and lines
// wholly outside it are left out, so no coordinate is far from the plot.
std::vector<GraphLine> GraphCurveLines(const CDatTable& table, const GraphLayout& layout,
                                       const GraphSettings& settings);
