#pragma once
// The envelope of a graph's curves worked out the long way, as the check the one-pass
// envelope of the graph view is held to: the lines joined into runs, then each run reduced
// column by column.

#include "graph/GraphCurves.h"

#include <algorithm>
#include <vector>

// Joins the lines of each quantity and trace that continue one another (a line starting
// where the previous one of its trace ended) into runs; a break in the curve starts a new
// run. Drawing the runs draws the same lines.
inline std::vector<GraphRun> GraphCurveRuns(const std::vector<GraphLine>& lines) {
    std::vector<GraphRun> runs;
    // The run each quantity and trace is extending, -1 when none.
    int open[GQ_COUNT][3] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
    for (const GraphLine& line : lines) {
        int& nRun = open[line.quantity][line.nTrace];
        const GraphPoint start{line.x1, line.y1};
        if (nRun < 0 || !(runs[static_cast<std::size_t>(nRun)].points.back() == start)) {
            nRun = static_cast<int>(runs.size());
            runs.push_back({line.quantity, line.nTrace, {start}});
        }
        runs[static_cast<std::size_t>(nRun)].points.push_back({line.x2, line.y2});
    }
    return runs;
}

namespace envelope_reference {

inline int ColumnOf(int x, int nOrigin, int nColumnWidth) {
    const int d = x - nOrigin;
    return d >= 0 ? d / nColumnWidth : -((-d + nColumnWidth - 1) / nColumnWidth);
}

// Appends the first, lowest, highest and last of points [first, end) in their order.
inline void AppendColumn(const std::vector<GraphPoint>& points, std::size_t first, std::size_t end,
                         std::vector<GraphPoint>& out) {
    std::size_t low = first;
    std::size_t high = first;
    for (std::size_t i = first; i < end; ++i) {
        if (points[i].y < points[low].y)
            low = i;
        if (points[i].y > points[high].y)
            high = i;
    }
    std::size_t keep[4] = {first, std::min(low, high), std::max(low, high), end - 1};
    for (int k = 0; k < 4; ++k)
        if (k == 0 || keep[k] != keep[k - 1])
            out.push_back(points[keep[k]]);
}

} // namespace envelope_reference

// Reduces each run to what its pixel columns can show: within each column of nColumnWidth
// units (counted from nOrigin) only the first, the lowest, the highest and the last point are
// kept, in their order along the run.
inline std::vector<GraphRun> GraphEnvelope(const std::vector<GraphRun>& runs, int nOrigin,
                                           int nColumnWidth) {
    if (nColumnWidth <= 0)
        return runs;
    std::vector<GraphRun> reduced;
    reduced.reserve(runs.size());
    for (const GraphRun& run : runs) {
        GraphRun out{run.quantity, run.nTrace, {}};
        const std::vector<GraphPoint>& points = run.points;
        std::size_t first = 0;
        for (std::size_t i = 1; i <= points.size(); ++i) {
            if (i < points.size() &&
                envelope_reference::ColumnOf(points[i].x, nOrigin, nColumnWidth) ==
                    envelope_reference::ColumnOf(points[first].x, nOrigin, nColumnWidth))
                continue;
            envelope_reference::AppendColumn(points, first, i, out.points);
            first = i;
        }
        reduced.push_back(std::move(out));
    }
    return reduced;
}
