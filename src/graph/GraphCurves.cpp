#include "graph/GraphCurves.h"

#include "data/DatTable.h"
#include "graph/GraphBlocks.h"
#include "graph/GraphTraces.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// Halves away from zero, as std::lround, without a library call per point.
int RoundToInt(double v) {
    return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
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
    CLineSink(const GraphLayout& layout, Out& out) : m_layout(layout), m_out(out) {
        // Every value within an axis's limits is placed once, not once per record.
        for (int q = 0; q < GQ_COUNT; ++q) {
            const GraphAxisBlock& axis = m_layout.axes[q];
            m_nLow[q] = axis.nMin * GRAPH_VALUE_PARTS[q];
            m_nHigh[q] = axis.nMax * GRAPH_VALUE_PARTS[q];
            const std::int64_t extent = m_nHigh[q] - m_nLow[q];
            if (!axis.bShown || extent <= 0 || extent > MAX_TABLE)
                continue;
            m_y[q].resize(static_cast<std::size_t>(extent) + 1);
            for (std::int64_t v = m_nLow[q]; v <= m_nHigh[q]; ++v)
                m_y[q][static_cast<std::size_t>(v - m_nLow[q])] =
                    GraphValueY(m_layout, static_cast<GraphQuantity>(q), v, GRAPH_VALUE_PARTS[q]);
        }
    }

    // One line of quantity q between two values at the pair's two positions.
    void Add(GraphQuantity q, int nTrace, double x1, double x2, std::int64_t v1, std::int64_t v2) {
        const GraphAxisBlock& axis = m_layout.axes[q];
        if (axis.nMax <= axis.nMin)
            return;
        Point a{x1, ValueY(q, v1)};
        Point b{x2, ValueY(q, v2)};
        if (!Inside(a) || !Inside(b)) {
            m_bCut = true;
            if (!ClipToPlot(a, b, m_layout))
                return;
        }
        m_out(GraphLine{q, nTrace, RoundToInt(a.x), RoundToInt(a.y), RoundToInt(b.x),
                        RoundToInt(b.y)});
    }

    // Whether a line since the last call was cut at the plot's edges or left out.
    bool TakeCut() { return std::exchange(m_bCut, false); }

    bool InLimits(GraphQuantity q, std::int64_t v) const {
        return v >= m_nLow[q] && v <= m_nHigh[q];
    }

    // The y of a value within its axis's limits.
    int LimitedY(GraphQuantity q, std::int64_t v) const {
        if (!m_y[q].empty())
            return m_y[q][static_cast<std::size_t>(v - m_nLow[q])];
        return GraphValueY(m_layout, q, v, GRAPH_VALUE_PARTS[q]);
    }

private:
    bool Inside(const Point& p) const {
        return p.x >= m_layout.x0 && p.x <= m_layout.xr && p.y >= m_layout.yb && p.y <= m_layout.yt;
    }

    // Exact positions, rounded only once cut, so that a cut line keeps its slope.
    double ValueY(GraphQuantity q, std::int64_t v) const {
        if (InLimits(q, v))
            return LimitedY(q, v);
        return m_layout.yb + static_cast<double>(m_layout.H) * static_cast<double>(v - m_nLow[q]) /
                                 static_cast<double>(m_nHigh[q] - m_nLow[q]);
    }

    // Larger extents (hand-edited limits) are placed value by value.
    static constexpr std::int64_t MAX_TABLE = 1 << 18;

    const GraphLayout& m_layout;
    Out& m_out;
    std::int64_t m_nLow[GQ_COUNT]; // the axes' limits in value parts
    std::int64_t m_nHigh[GQ_COUNT];
    std::vector<int> m_y[GQ_COUNT]; // y of every value within the limits, by value - low
    bool m_bCut = false;
};

// The first record whose pair can reach the window: pairs that end before it are skipped by
// the drawing rules, and the records are in time order, so nothing before it is visited.
// Starting there changes nothing: in time order the last drawn end never lies after the
// record at hand.
int FirstPairInWindow(const CDatTable& table, std::int64_t from) {
    return std::max(0, table.LowerBound(from) - 1);
}

// Visits the pairs of records by the drawing rules and hands their lines to out. With
// bStretch (out is the envelope), a run of records that stays in one pixel column and
// within the axes' limits is taken in one go: only its lowest, highest and last values per
// trace are placed, which draws the same pixels as placing every one.
template <class Out, bool bStretch>
class CCurveWalker {
public:
    // pBlocks, a summary of the table (or null), lets a stretch take whole blocks.
    CCurveWalker(const CDatTable& table, const GraphLayout& l, const GraphSettings& settings,
                 Out& out, const GraphDeviceMap* pMap = nullptr,
                 const CGraphBlocks* pBlocks = nullptr)
        : m_table(table), m_l(l), m_drawn(GraphDrawnQuantities::Of(settings, l)), m_out(out),
          m_sink(l, out), m_pMap(pMap), m_pBlocks(pBlocks) {
        assert(!pBlocks || &pBlocks->Table() == &table);
    }

    void Walk() {
        const int nCount = m_table.GetCount();
        if (nCount <= 1 || m_l.W <= 0 || m_l.span <= 0)
            return;
        WalkFrom(FirstPairInWindow(m_table, m_l.from));
    }

    // What the walk was at when it first came to a step that looked at the table's last
    // record (or at its end): everything before that step is what a walk over a longer table
    // does too, so records appended later are taken in by going on from there.
    struct Resume {
        int nIndex = -1; // -1: no step came to the end (the window ended first)
        std::int64_t lastEnd = 0, lastT2 = 0;
        double lastX2 = 0.0;
        int nJoinedRecord = -1;
    };

    const Resume& ResumePoint() const { return m_resume; }

    // Goes on from a resume point over the table as it is now.
    void ResumeFrom(const Resume& resume) {
        m_lastEnd = resume.lastEnd;
        m_lastT2 = resume.lastT2;
        m_lastX2 = resume.lastX2;
        m_nJoinedRecord = resume.nJoinedRecord;
        m_resume = Resume();
        m_bAtEnd = false;
        WalkFrom(resume.nIndex);
    }

private:
    void WalkFrom(int nFirst) {
        const int nCount = m_table.GetCount();
        for (int i = nFirst; i < nCount;) {
            if constexpr (bStretch) {
                if (m_nJoinedRecord == i) {
                    if (!m_bAtEnd && StretchMayReachEnd(i))
                        Remember(i);
                    const int nEnd = Stretch(i);
                    if (nEnd > i) {
                        i = nEnd;
                        continue;
                    }
                }
                if (!m_bAtEnd && i + 1 >= nCount)
                    Remember(i);
            }
            if (!VisitPair(i))
                break;
            ++i;
        }
    }

    void Remember(int i) {
        m_resume = Resume{i, m_lastEnd, m_lastT2, m_lastX2, m_nJoinedRecord};
        m_out.Remember();
    }

    // Whether a stretch from record i can run to the table's end: only when the last record
    // lies in record i's pixel column.
    bool StretchMayReachEnd(int i) const {
        const int nCount = m_table.GetCount();
        if (i + 1 >= nCount)
            return true;
        const std::int64_t t = m_table.GetRecord(i).time;
        return m_table.GetRecord(nCount - 1).time < NextColumnTime(t, Column(t));
    }

    // Draws pair i (record i and its successor); false when it and every later pair start
    // after the window.
    bool VisitPair(int i) {
        m_nJoinedRecord = -1;
        const int nCount = m_table.GetCount();
        const DatRecord& r1 = m_table.GetRecord(i);
        if (i + 1 >= nCount)
            m_bAtEnd = true;
        const DatRecord& r2 = m_table.GetRecord(i + 1 < nCount ? i + 1 : i);
        const std::int64_t t1 = r1.time;
        const std::int64_t t2 = r2.time;
        if (t1 > m_l.from + m_l.span)
            return false;
        if (t1 < m_lastEnd || t2 < m_lastEnd || t1 >= t2)
            return true;
        m_lastEnd = t2;
        if (t1 < m_l.from && t2 < m_l.from)
            return true;
        if (!(r1.flags & REC_PRESENT) || !(r2.flags & REC_PRESENT))
            return true;
        const int nMode = GraphRecordMode(r1.flags);
        if (nMode != GraphRecordMode(r2.flags) || nMode == 3)
            return true;
        // A pair starts where the one before it ended, most of the time.
        const double x1 = t1 == m_lastT2 ? m_lastX2 : XOf(t1);
        const double x2 = XOf(t2);
        m_lastT2 = t2;
        m_lastX2 = x2;
        const bool bPressure = r1.flags & REC_PRESSURE;
        // A quantity is drawn between two valid readings of it.
        const GraphDrawnQuantities drawn = m_drawn.ValidIn(r1, bPressure).ValidIn(r2, bPressure);
        GraphTraceValue a[6];
        GraphTraceValue b[6];
        const int n = GraphRecordTraces(r1, nMode, bPressure, drawn, a);
        GraphRecordTraces(r2, nMode, bPressure, drawn, b);
        m_sink.TakeCut();
        for (int k = 0; k < n; ++k)
            m_sink.Add(a[k].q, a[k].nTrace, x1, x2, a[k].v, b[k].v);
        // Every line whole and inside, and record i + 1 of the same kind and validity (a
        // stretch from it draws what its own readings draw): the runs end at record i + 1's
        // points.
        const bool bSameKind = ((r1.flags ^ r2.flags) & KIND) == 0;
        if (n > 0 && !m_sink.TakeCut() && bSameKind && t2 <= m_l.to && t1 >= m_l.from)
            m_nJoinedRecord = i + 1;
        return true;
    }

    double XOf(std::int64_t t) const {
        if (t >= m_l.from && t <= m_l.to)
            return GraphTimeX(m_l, t);
        return m_l.x0 + static_cast<double>(m_l.W) * static_cast<double>(t - m_l.from) /
                            static_cast<double>(m_l.span);
    }

    int Column(std::int64_t t) const { return m_pMap->X(GraphTimeX(m_l, t)); }

    // Takes the records after i that stay in record i's pixel column, keep its kind and mode,
    // move forward in time and lie within the limits; returns the last one taken (i when
    // none).
    int Stretch(int i) {
        const int nCount = m_table.GetCount();
        const DatRecord& first = m_table.GetRecord(i);
        if (i + 1 >= nCount) {
            m_bAtEnd = true;
            return i;
        }
        const int nColumn = Column(first.time);
        const std::int64_t tNext = NextColumnTime(first.time, nColumn);
        const int nMode = GraphRecordMode(first.flags);
        const bool bPressure = first.flags & REC_PRESSURE;
        const GraphDrawnQuantities drawn = m_drawn.ValidIn(first, bPressure);
        GraphTraceValue values[6];
        const int n = GraphRecordTraces(first, nMode, bPressure, drawn, values);
        Extremes extremes[6];
        // Values beyond the limits are rare: the records are taken without looking, and only
        // when an extreme lies beyond a limit are they taken again, one by one, up to there.
        const auto fnTake = [&](bool bCheck) {
            int nEnd = i;
            std::int64_t previous = first.time;
            // Where the next block starts, if the table is summarised.
            const int nBlockRecords = m_pBlocks ? m_pBlocks->BlockRecords() : 0;
            int nNextBlock = m_pBlocks ? (i + nBlockRecords) / nBlockRecords * nBlockRecords : -1;
            for (int j = i + 1;; ++j) {
                if (j >= nCount) {
                    m_bAtEnd = true;
                    break;
                }
                if (j == nNextBlock) {
                    nNextBlock += nBlockRecords;
                    const int b = j / nBlockRecords;
                    if (b < m_pBlocks->Count() && j + nBlockRecords <= nCount &&
                        TakeBlock(m_pBlocks->Block(b), j, j == i + 1, first.flags, previous, tNext,
                                  bCheck, values, n, extremes)) {
                        j += nBlockRecords - 1;
                        nEnd = j;
                        previous = m_pBlocks->Block(b).lastTime;
                        continue;
                    }
                }
                const DatRecord& r = m_table.GetRecord(j);
                if (r.time <= previous || r.time >= tNext ||
                    (r.flags & KIND) != (first.flags & KIND))
                    break;
                GraphRecordTraces(r, nMode, bPressure, drawn, values);
                if (bCheck) {
                    bool bInside = true;
                    for (int k = 0; k < n; ++k)
                        bInside = bInside && m_sink.InLimits(values[k].q, values[k].v);
                    if (!bInside)
                        break;
                }
                for (int k = 0; k < n; ++k) {
                    const std::int64_t v = values[k].v;
                    extremes[k].Add(v, v, v, j, j, j == i + 1);
                }
                nEnd = j;
                previous = r.time;
            }
            return nEnd;
        };
        int nEnd = fnTake(false);
        for (int k = 0; k < n && nEnd > i; ++k) {
            if (!m_sink.InLimits(values[k].q, extremes[k].low) ||
                !m_sink.InLimits(values[k].q, extremes[k].high)) {
                nEnd = fnTake(true);
                break;
            }
        }
        if (nEnd == i)
            return i;
        // The lowest and highest values are the column's lowest and highest points.
        const std::int64_t tEnd = m_table.GetRecord(nEnd).time;
        const int xEnd = GraphTimeX(m_l, tEnd);
        for (int k = 0; k < n; ++k) {
            const Extremes& e = extremes[k];
            const GraphQuantity q = values[k].q;
            std::pair<int, std::int64_t> kept[3] = {
                {e.nLow, e.low}, {e.nHigh, e.high}, {nEnd, e.last}};
            std::sort(std::begin(kept), std::end(kept));
            for (int m = 0; m < 3; ++m) {
                if (m > 0 && kept[m].first == kept[m - 1].first)
                    continue;
                m_out.AddDevicePoint(q, values[k].nTrace,
                                     {nColumn, m_pMap->Y(m_sink.LimitedY(q, kept[m].second))});
            }
            m_out.SetEnd(q, values[k].nTrace, {xEnd, m_sink.LimitedY(q, e.last)});
        }
        m_lastEnd = tEnd;
        m_lastT2 = tEnd;
        m_lastX2 = xEnd;
        m_nJoinedRecord = nEnd;
        return nEnd;
    }

    // The lowest, highest and last values of one trace over a stretch's records, with the
    // first records holding the lowest and the highest.
    struct Extremes {
        std::int64_t low, high, last;
        int nLow, nHigh;

        // Takes in one record or a block of them: their lowest and highest values (first held
        // by records nLowAt and nHighAt) and the last one; bFirst for those right after the
        // stretch's first record, which start the extremes.
        void Add(std::int64_t lowV, std::int64_t highV, std::int64_t lastV, int nLowAt, int nHighAt,
                 bool bFirst) {
            if (bFirst) {
                *this = {lowV, highV, lastV, nLowAt, nHighAt};
                return;
            }
            if (lowV < low)
                low = lowV, nLow = nLowAt;
            if (highV > high)
                high = highV, nHigh = nHighAt;
            last = lastV;
        }
    };

    // Takes block's records (the first of them record j) into a stretch when the records one
    // by one would all be taken: of the stretch's first record's flags, later than previous
    // and before tNext, and (with bCheck) within the limits. values holds the stretch's
    // traces (n of them) and is left with the block's last record's values.
    bool TakeBlock(const GraphBlock& block, int j, bool bFirst, std::uint8_t flags,
                   std::int64_t previous, std::int64_t tNext, bool bCheck,
                   GraphTraceValue values[6], int n, Extremes extremes[6]) {
        if (!block.bUniform || (block.flags & KIND) != (flags & KIND) ||
            block.firstTime <= previous || block.lastTime >= tNext)
            return false;
        const int nMode = GraphRecordMode(block.flags);
        int slots[6];
        for (int k = 0; k < n; ++k) {
            const int s = slots[k] = GraphTraceSlot(values[k].q, values[k].nTrace, nMode);
            if (bCheck && (!m_sink.InLimits(values[k].q, block.low[s]) ||
                           !m_sink.InLimits(values[k].q, block.high[s])))
                return false;
        }
        const int nLast = j + m_pBlocks->BlockRecords() - 1;
        GraphTraceValue lastValues[6];
        GraphRecordTraces(m_table.GetRecord(nLast), nMode, block.flags & REC_PRESSURE,
                          GraphDrawnQuantities::All(), lastValues);
        for (int k = 0; k < n; ++k) {
            const int s = slots[k];
            extremes[k].Add(block.low[s], block.high[s], lastValues[s].v, j + block.lowAt[s],
                            j + block.highAt[s], bFirst);
            values[k].v = lastValues[s].v;
        }
        return true;
    }

    // The first time after t (at most the window's end plus one) in a later pixel column.
    std::int64_t NextColumnTime(std::int64_t t, int nColumn) const {
        std::int64_t low = t + 1;
        std::int64_t high = m_l.to + 1;
        while (low < high) {
            const std::int64_t mid = low + (high - low) / 2;
            if (Column(mid) > nColumn)
                high = mid;
            else
                low = mid + 1;
        }
        return low;
    }

    const CDatTable& m_table;
    const GraphLayout& m_l;
    const GraphDrawnQuantities m_drawn;
    Out& m_out;
    CLineSink<Out> m_sink;
    // What a stretch of records keeps alike: presence, mode, kind and which readings are
    // valid (for a pressure record bit 2 is a decimal code, which only splits stretches
    // where the code changes).
    static constexpr std::uint8_t KIND =
        REC_PRESENT | REC_RH_VALID | REC_T_VALID | REC_MODE_RNG | REC_MODE_AVG | REC_PRESSURE;

    const GraphDeviceMap* m_pMap;
    const CGraphBlocks* m_pBlocks;
    std::int64_t m_lastEnd = 0;
    std::int64_t m_lastT2 = -1;
    double m_lastX2 = 0.0;
    int m_nJoinedRecord = -1; // the record the runs of every trace end at, -1 when none
    bool m_bAtEnd = false;    // a step has looked at the last record or the table's end
    Resume m_resume;
};

} // namespace

std::vector<GraphLine> GraphCurveLines(const CDatTable& table, const GraphLayout& l,
                                       const GraphSettings& settings) {
    std::vector<GraphLine> lines;
    auto fnAdd = [&lines](const GraphLine& line) { lines.push_back(line); };
    CCurveWalker<decltype(fnAdd), false>(table, l, settings, fnAdd).Walk();
    return lines;
}

int GraphDeviceMap::X(int x) const {
    return RoundToInt(x * pixelsPerUnitX);
}

int GraphDeviceMap::Y(int y) const {
    return nBottom - RoundToInt(y * pixelsPerUnitY);
}

namespace {

// The points of one pixel column of a run: the first, the first lowest, the first highest
// and the last, by their order along the run. Drawn with a one-pixel pen they cover the
// column's pixels as all its points would, however many records fall in it. (A stretch of
// records hands in only its extremes by value; where two values fall on one pixel row the
// points kept may be others on that row, which sets the same pixels.)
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

    // A point of a stretch of records in the column the trace's run is in.
    void AddDevicePoint(GraphQuantity q, int nTrace, GraphPoint p) {
        AddPoint(m_traces[q][nTrace], p);
    }

    // Where the trace's last line ended, in layout units, after a stretch.
    void SetEnd(GraphQuantity q, int nTrace, GraphPoint end) { m_traces[q][nTrace].end = end; }

    void Finish() {
        for (auto& traces : m_traces)
            for (Trace& trace : traces)
                Flush(trace);
    }

    // Keeps what the runs are now, for Restore: the traces (with their open columns), how
    // many runs there are and how long the open ones are. Later points only lengthen the
    // open runs and add new ones.
    void Remember() {
        m_saved.nRuns = m_runs.size();
        for (int q = 0; q < GQ_COUNT; ++q)
            for (int k = 0; k < 3; ++k) {
                const Trace& trace = m_traces[q][k];
                m_saved.traces[q][k] = trace;
                m_saved.nPoints[q][k] =
                    trace.nRun >= 0 ? m_runs[static_cast<std::size_t>(trace.nRun)].points.size()
                                    : 0;
            }
    }

    void Restore() {
        m_runs.resize(m_saved.nRuns);
        for (int q = 0; q < GQ_COUNT; ++q)
            for (int k = 0; k < 3; ++k) {
                Trace& trace = m_traces[q][k];
                trace = m_saved.traces[q][k];
                if (trace.nRun >= 0)
                    m_runs[static_cast<std::size_t>(trace.nRun)].points.resize(
                        m_saved.nPoints[q][k]);
            }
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
    struct Saved {
        std::size_t nRuns = 0;
        Trace traces[GQ_COUNT][3];
        std::size_t nPoints[GQ_COUNT][3] = {};
    } m_saved;
};

} // namespace

std::vector<GraphRun> GraphCurveEnvelope(const CDatTable& table, const GraphLayout& layout,
                                         const GraphSettings& settings, const GraphDeviceMap& map) {
    return CGraphEnvelope(table, layout, settings, map).Runs();
}

// The walk and its sink stay, so that appended records are taken in where the walk stood.
struct CGraphEnvelope::Impl {
    Impl(const CDatTable& table, const GraphLayout& l, const GraphSettings& s,
         const GraphDeviceMap& m, const CGraphBlocks* pBlocks)
        : layout(l), settings(s), map(m), pBlocks(pBlocks), sink(map, runs),
          walker(table, layout, settings, sink, &map, pBlocks), nCount(table.GetCount()) {}

    GraphLayout layout;
    GraphSettings settings;
    GraphDeviceMap map;
    const CGraphBlocks* pBlocks;
    std::vector<GraphRun> runs;
    CEnvelopeSink sink;
    CCurveWalker<CEnvelopeSink, true> walker;
    int nCount; // the records walked over
};

CGraphEnvelope::CGraphEnvelope(const CDatTable& table, const GraphLayout& layout,
                               const GraphSettings& settings, const GraphDeviceMap& map,
                               const CGraphBlocks* pBlocks)
    : m_table(table), m_pImpl(std::make_unique<Impl>(table, layout, settings, map, pBlocks)) {
    m_pImpl->walker.Walk();
    m_pImpl->sink.Finish();
}

CGraphEnvelope::~CGraphEnvelope() = default;

const std::vector<GraphRun>& CGraphEnvelope::Runs() const {
    return m_pImpl->runs;
}

void CGraphEnvelope::Extend() {
    Impl& impl = *m_pImpl;
    if (m_table.GetCount() == impl.nCount)
        return;
    if (impl.nCount <= 1) {
        // Nothing was walked: walk it all.
        m_pImpl =
            std::make_unique<Impl>(m_table, impl.layout, impl.settings, impl.map, impl.pBlocks);
        m_pImpl->walker.Walk();
        m_pImpl->sink.Finish();
        return;
    }
    impl.nCount = m_table.GetCount();
    const auto resume = impl.walker.ResumePoint();
    // A walk that ended at the window's end, or had nothing to draw, stays as it was.
    if (resume.nIndex < 0)
        return;
    impl.sink.Restore();
    impl.walker.ResumeFrom(resume);
    impl.sink.Finish();
}
