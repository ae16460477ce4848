#include "graph/GraphCurves.h"

#include "data/DatTable.h"

#include <algorithm>
#include <cmath>

namespace {

// 0 for sample and PC records, 1 for range, 2 for average, 3 (never drawn) for both bits.
int ModeOf(std::uint8_t flags) {
    return ((flags & REC_MODE_RNG) ? 1 : 0) | ((flags & REC_MODE_AVG) ? 2 : 0);
}

struct Point {
    double x, y;
};

// Cuts the segment a-b to the rectangle (Liang-Barsky); false when nothing of it is inside.
bool ClipToPlot(Point& a, Point& b, const GraphLayout& l) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    double t0 = 0.0;
    double t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - l.x0, l.xr - a.x, a.y - l.yb, l.yt - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0) {
            if (r > t1)
                return false;
            if (r > t0)
                t0 = r;
        } else {
            if (r < t0)
                return false;
            if (r < t1)
                t1 = r;
        }
    }
    const Point start{a.x + t0 * dx, a.y + t0 * dy};
    b = Point{a.x + t1 * dx, a.y + t1 * dy};
    a = start;
    return true;
}

// Cuts, rounds and hands each line of the curves to out(GraphLine), in drawing order.
template <class Out>
class CLineSink {
public:
    CLineSink(const GraphLayout& layout, Out& out) : m_layout(layout), m_out(out) {}

    // One line of quantity q between two values at the pair's two positions.
    void Add(GraphQuantity q, int nTrace, double x1, double x2, std::int64_t v1, std::int64_t v2) {
        const GraphAxisBlock& axis = m_layout.axes[q];
        if (axis.nMax <= axis.nMin)
            return;
        Point a{x1, ValueY(q, v1)};
        Point b{x2, ValueY(q, v2)};
        if (!Inside(a) || !Inside(b)) {
            if (!ClipToPlot(a, b, m_layout))
                return;
        }
        m_out(GraphLine{q, nTrace, static_cast<int>(std::lround(a.x)),
                        static_cast<int>(std::lround(a.y)), static_cast<int>(std::lround(b.x)),
                        static_cast<int>(std::lround(b.y))});
    }

    // The values of one quantity by the record's mode: the first; for a range also the
    // second; for an average the first, first plus second, first minus second.
    void AddQuantity(GraphQuantity q, int nMode, double x1, double x2, std::int64_t a1,
                     std::int64_t a2, std::int64_t b1, std::int64_t b2) {
        Add(q, 0, x1, x2, a1, b1);
        if (nMode == 1) {
            Add(q, 1, x1, x2, a2, b2);
        } else if (nMode == 2) {
            Add(q, 1, x1, x2, a1 + a2, b1 + b2);
            Add(q, 2, x1, x2, a1 - a2, b1 - b2);
        }
    }

private:
    bool Inside(const Point& p) const {
        return p.x >= m_layout.x0 && p.x <= m_layout.xr && p.y >= m_layout.yb && p.y <= m_layout.yt;
    }

    // Exact positions, rounded only once cut, so that a cut line keeps its slope.
    double ValueY(GraphQuantity q, std::int64_t v) const {
        const GraphAxisBlock& axis = m_layout.axes[q];
        if (v >= axis.nMin && v <= axis.nMax)
            return GraphValueY(m_layout, q, v);
        return m_layout.yb + static_cast<double>(m_layout.H) * static_cast<double>(v - axis.nMin) /
                                 static_cast<double>(std::int64_t{axis.nMax} - axis.nMin);
    }

    const GraphLayout& m_layout;
    Out& m_out;
};

// The first record whose pair can reach the window: pairs that end before it are skipped by
// the drawing rules, and the records are in time order, so nothing before it is visited.
// Starting there changes nothing: in time order the last drawn end never lies after the
// record at hand.
int FirstPairInWindow(const CDatTable& table, std::int64_t from) {
    int nLow = 0;
    int nHigh = table.GetCount();
    while (nLow < nHigh) {
        const int nMid = nLow + (nHigh - nLow) / 2;
        if (table.GetRecord(nMid).time < from)
            nLow = nMid + 1;
        else
            nHigh = nMid;
    }
    return std::max(0, nLow - 1);
}

// Visits the pairs of records by the drawing rules and hands their lines to out.
template <class Out>
void WalkCurveLines(const CDatTable& table, const GraphLayout& l, const GraphSettings& settings,
                    Out& out) {
    const int nCount = table.GetCount();
    if (nCount <= 1 || l.W <= 0 || l.span <= 0)
        return;
    CLineSink<Out> sink(l, out);
    const auto xOf = [&l](std::int64_t t) {
        if (t >= l.from && t <= l.to)
            return static_cast<double>(GraphTimeX(l, t));
        return l.x0 + static_cast<double>(l.W) * static_cast<double>(t - l.from) /
                          static_cast<double>(l.span);
    };
    std::int64_t lastEnd = 0;
    for (int i = FirstPairInWindow(table, l.from); i < nCount; ++i) {
        const DatRecord& r1 = table.GetRecord(i);
        const DatRecord& r2 = table.GetRecord(i + 1 < nCount ? i + 1 : i);
        const std::int64_t t1 = r1.time;
        const std::int64_t t2 = r2.time;
        if (t1 > l.from + l.span)
            break; // so is every later pair
        if (t1 < lastEnd || t2 < lastEnd || t1 >= t2)
            continue;
        lastEnd = t2;
        if (t1 < l.from && t2 < l.from)
            continue;
        if (!(r1.flags & REC_PRESENT) || !(r2.flags & REC_PRESENT))
            continue;
        const int nMode = ModeOf(r1.flags);
        if (nMode != ModeOf(r2.flags) || nMode == 3)
            continue;
        const double x1 = xOf(t1);
        const double x2 = xOf(t2);
        if (r1.flags & REC_PRESSURE) {
            if (settings.showP)
                sink.AddQuantity(GQ_PRESSURE, nMode, x1, x2, r1.value1, r1.value2, r2.value1,
                                 r2.value2);
            continue;
        }
        if (settings.showRh)
            sink.AddQuantity(GQ_HUMIDITY, nMode, x1, x2, r1.value3, r1.value4, r2.value3,
                             r2.value4);
        if (settings.showT)
            sink.AddQuantity(GQ_TEMPERATURE, nMode, x1, x2, r1.value1, r1.value2, r2.value1,
                             r2.value2);
    }
}

} // namespace

std::vector<GraphLine> GraphCurveLines(const CDatTable& table, const GraphLayout& l,
                                       const GraphSettings& settings) {
    std::vector<GraphLine> lines;
    auto fnAdd = [&lines](const GraphLine& line) { lines.push_back(line); };
    WalkCurveLines(table, l, settings, fnAdd);
    return lines;
}

std::vector<GraphRun> GraphCurveRuns(const std::vector<GraphLine>& lines) {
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

namespace {

int ColumnOf(int x, int nOrigin, int nColumnWidth) {
    const int d = x - nOrigin;
    return d >= 0 ? d / nColumnWidth : -((-d + nColumnWidth - 1) / nColumnWidth);
}

// Appends the first, lowest, highest and last of points [first, end) in their order.
void AppendColumn(const std::vector<GraphPoint>& points, std::size_t first, std::size_t end,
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

} // namespace

std::vector<GraphRun> GraphEnvelope(const std::vector<GraphRun>& runs, int nOrigin,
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
            if (i < points.size() && ColumnOf(points[i].x, nOrigin, nColumnWidth) ==
                                         ColumnOf(points[first].x, nOrigin, nColumnWidth))
                continue;
            AppendColumn(points, first, i, out.points);
            first = i;
        }
        reduced.push_back(std::move(out));
    }
    return reduced;
}

int GraphDeviceMap::X(int x) const {
    return static_cast<int>(std::lround(x * pixelsPerUnitX));
}

int GraphDeviceMap::Y(int y) const {
    return nBottom - static_cast<int>(std::lround(y * pixelsPerUnitY));
}

namespace {

// The points of one pixel column of a run, kept as AppendColumn keeps them: the first, the
// first lowest, the first highest and the last, by their order along the run.
class CColumn {
public:
    bool IsOpen() const { return m_nCount > 0; }
    int X() const { return m_first.x; }

    void Start(GraphPoint p) {
        m_first = m_low = m_high = m_last = p;
        m_nLow = m_nHigh = 0;
        m_nCount = 1;
    }

    void Add(GraphPoint p) {
        if (p.y < m_low.y)
            m_low = p, m_nLow = m_nCount;
        if (p.y > m_high.y)
            m_high = p, m_nHigh = m_nCount;
        m_last = p;
        ++m_nCount;
    }

    void FlushInto(std::vector<GraphPoint>& out) {
        if (!IsOpen())
            return;
        const bool bLowFirst = m_nLow <= m_nHigh;
        const int keep[4] = {0, std::min(m_nLow, m_nHigh), std::max(m_nLow, m_nHigh), m_nCount - 1};
        const GraphPoint points[4] = {m_first, bLowFirst ? m_low : m_high,
                                      bLowFirst ? m_high : m_low, m_last};
        for (int k = 0; k < 4; ++k)
            if (k == 0 || keep[k] != keep[k - 1])
                out.push_back(points[k]);
        m_nCount = 0;
    }

private:
    GraphPoint m_first{}, m_low{}, m_high{}, m_last{};
    int m_nLow = 0, m_nHigh = 0, m_nCount = 0;
};

// Receives the lines of the walk and keeps only the envelope of each run.
class CEnvelopeSink {
public:
    CEnvelopeSink(const GraphDeviceMap& map, std::vector<GraphRun>& runs)
        : m_map(map), m_runs(runs) {}

    void operator()(const GraphLine& line) {
        Trace& trace = m_traces[line.quantity][line.nTrace];
        const GraphPoint start{line.x1, line.y1};
        if (trace.nRun < 0 || !(trace.end == start)) {
            Flush(trace);
            trace.nRun = static_cast<int>(m_runs.size());
            m_runs.push_back({line.quantity, line.nTrace, {}});
            AddPoint(trace, m_map.ToDevice(line.x1, line.y1));
        }
        AddPoint(trace, m_map.ToDevice(line.x2, line.y2));
        trace.end = {line.x2, line.y2};
    }

    void Finish() {
        for (auto& traces : m_traces)
            for (Trace& trace : traces)
                Flush(trace);
    }

private:
    struct Trace {
        int nRun = -1;
        GraphPoint end{}; // where its last line ended, in layout units
        CColumn column;
    };

    void AddPoint(Trace& trace, GraphPoint p) {
        if (trace.column.IsOpen() && trace.column.X() == p.x) {
            trace.column.Add(p);
            return;
        }
        Flush(trace);
        trace.column.Start(p);
    }

    void Flush(Trace& trace) {
        if (trace.nRun >= 0)
            trace.column.FlushInto(m_runs[static_cast<std::size_t>(trace.nRun)].points);
    }

    const GraphDeviceMap& m_map;
    std::vector<GraphRun>& m_runs;
    Trace m_traces[GQ_COUNT][3];
};

} // namespace

std::vector<GraphRun> GraphCurveEnvelope(const CDatTable& table, const GraphLayout& layout,
                                         const GraphSettings& settings, const GraphDeviceMap& map) {
    std::vector<GraphRun> runs;
    CEnvelopeSink sink(map, runs);
    WalkCurveLines(table, layout, settings, sink);
    sink.Finish();
    return runs;
}
