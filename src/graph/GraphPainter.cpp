#include "graph/GraphPainter.h"

#include "data/DatTable.h"
#include "ui/controls/Colors.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <future>
#include <system_error>

namespace {

constexpr int UNITS_PER_INCH = 2540;
// A dotted grid line has one dot every this many device pixels.
constexpr int GRID_DOT_SPACING = 5;

int ToUnits(int nPixels, int nDpi) {
    return static_cast<int>(MulDivRound(nPixels, UNITS_PER_INCH, nDpi));
}

// One black pixel and four clear ones, across or down (the vertical one black at its end).
QBrush DottedBrush(Qt::Orientation orientation) {
    const bool bHorizontal = orientation == Qt::Horizontal;
    QImage dots(bHorizontal ? GRID_DOT_SPACING : 1, bHorizontal ? 1 : GRID_DOT_SPACING,
                QImage::Format_ARGB32_Premultiplied);
    dots.fill(Qt::transparent);
    dots.setPixel(0, bHorizontal ? 0 : GRID_DOT_SPACING - 1, qRgb(0, 0, 0));
    return QBrush(dots);
}

QPen OnePixelPen(const QColor& color) {
    return QPen(color, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

// Widths on paper, in 0.01 mm: curves that can be told apart at arm's length, axes that are
// plainly there, and a grid that stays behind the curves.
constexpr int PRINTED_CURVE_WIDTH = 25;
constexpr int PRINTED_AXIS_WIDTH = 10;
constexpr int PRINTED_GRID_WIDTH = 15;
// The printed grid: a dot as long as the line is wide, then a gap four times as long, in a
// light grey.
const QColor PRINTED_GRID_COLOR(160, 160, 160);
constexpr qreal PRINTED_GRID_GAP = 4;

int PixelsOf(int nUnits, int nDpi) {
    return std::max(1, static_cast<int>(MulDivRound(nUnits, nDpi, UNITS_PER_INCH)));
}

} // namespace

CGraphPainter::CGraphPainter(const CDatTable& table) : m_table(table), m_font(GraphFont()) {
    m_key.tables = {&table};
}

void CGraphPainter::SetFiles(const std::vector<const CDatTable*>& tables,
                             const QStringList& names) {
    std::vector<const CDatTable*> kept = {&m_table};
    for (std::size_t i = 1; i < tables.size() && i < GRAPH_MAX_FILES; ++i)
        kept.push_back(tables[i]);
    if (kept == m_key.tables && names == m_key.names)
        return;
    // Files are only ever added: a table kept at its place keeps its summary.
    m_blocks.resize(kept.size());
    for (std::size_t f = 0; f < kept.size(); ++f)
        if (f >= m_key.tables.size() || kept[f] != m_key.tables[f])
            m_blocks[f].reset();
    m_key.tables = std::move(kept);
    m_key.names = names;
    m_bPrepared = false;
}

QList<qreal> CGraphPainter::FileDashes(int nFile) {
    // Solid, dashed, dotted, dash and dot, dash and two dots, long dashes.
    static const QList<qreal> s_dashes[GRAPH_MAX_FILES] = {
        {}, {6, 3}, {1, 2}, {6, 2, 1, 2}, {6, 2, 1, 2, 1, 2}, {12, 4}};
    return s_dashes[nFile % GRAPH_MAX_FILES];
}

const std::vector<GraphRun>& CGraphPainter::RunsOf(int nFile) const {
    static const std::vector<GraphRun> s_none;
    if (nFile < 0 || static_cast<std::size_t>(nFile) >= m_envelopes.size())
        return s_none;
    return m_envelopes[static_cast<std::size_t>(nFile)]->Runs();
}

void CGraphPainter::Invalidate(int nFile) {
    m_bPrepared = false;
    if (nFile >= 0 && static_cast<std::size_t>(nFile) < m_blocks.size())
        m_blocks[static_cast<std::size_t>(nFile)].reset();
}

void CGraphPainter::TakeAppended(int nFile) {
    const auto f = static_cast<std::size_t>(nFile);
    if (nFile >= 0 && f < m_blocks.size() && m_blocks[f])
        m_blocks[f]->Extend();
    if (!m_bPrepared || nFile < 0 || f >= m_envelopes.size())
        return;
    m_envelopes[f]->Extend();
    if (nFile == 0)
        BuildLines();
    ++m_nGeneration;
}

void CGraphPainter::BuildLines() {
    for (QList<QLine>& lines : m_lines)
        lines.clear();
    AddRunLines(RunsOf(0), m_lines);
}

int CGraphPainter::MaxRecordCount() const {
    int nMax = 0;
    for (const CDatTable* pTable : m_key.tables)
        nMax = std::max(nMax, pTable->GetCount());
    return nMax;
}

QFont CGraphPainter::GraphFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8);
    return font;
}

const GraphLayout& CGraphPainter::Prepare(QPaintDevice& device, const GraphArea& area,
                                          const GraphSettings& settings, std::int64_t from,
                                          std::int64_t to) {
    Key key{area, settings, from, to, m_key.tables, m_key.names};
    if (m_bPrepared && key == m_key)
        return m_layout;

    const QFontMetrics metrics(m_font, &device);
    const auto width = [&](const char* pszText) {
        return ToUnits(metrics.horizontalAdvance(QString::fromUtf8(pszText)), area.nDpiX);
    };
    // Every text of the font is as high as its line.
    const int nHeight = ToUnits(metrics.height(), area.nDpiY);
    GraphTextExtents extents;
    extents.d = width("8");
    extents.hd = extents.hh = nHeight;
    extents.wRh = extents.wT = width("100.0");
    extents.hRh = extents.hT = nHeight;
    extents.wP = width("P [hPa]");
    extents.hP = nHeight;
    extents.wTime = width(" 88:88:88");
    extents.hTime = nHeight;

    m_extents = extents;
    m_key = std::move(key);
    // The legend of several files takes the bottom of the area; the graph is laid out above.
    m_nLegendHeight = 0;
    m_legend.clear();
    if (m_key.tables.size() > 1)
        m_legend = LayOutLegend(device, area.nWidth, m_nLegendHeight);
    const int nGraphHeight = std::max(0, area.nHeight - m_nLegendHeight);
    m_layout = ComputeGraphLayout(ToUnits(area.nWidth, area.nDpiX),
                                  ToUnits(nGraphHeight, area.nDpiY), extents, settings, from, to);
    m_map = GraphDeviceMap{static_cast<double>(area.nDpiX) / UNITS_PER_INCH,
                           static_cast<double>(area.nDpiY) / UNITS_PER_INCH, nGraphHeight};
    // The files' curves are built side by side, each from its own table into its own
    // envelope; the threads end before this returns.
    m_envelopes.clear();
    m_envelopes.resize(m_key.tables.size());
    m_blocks.resize(m_key.tables.size());
    const auto fnBuild = [this, &settings](std::size_t f) {
        const CDatTable& table = *m_key.tables[f];
        // Blocks pay once the file holds a few blocks' records per pixel column: windows over
        // much of it then take them block by block. Made once, kept for later windows.
        const int nColumns = std::max(1, m_map.X(m_layout.W));
        if (!m_blocks[f] && table.GetCount() / nColumns > 2 * GRAPH_BLOCK_RECORDS)
            m_blocks[f] = std::make_unique<CGraphBlocks>(table);
        m_envelopes[f] =
            std::make_unique<CGraphEnvelope>(table, m_layout, settings, m_map, m_blocks[f].get());
    };
    std::vector<std::future<void>> others;
    for (std::size_t f = 1; f < m_key.tables.size(); ++f) {
        try {
            others.push_back(std::async(std::launch::async, fnBuild, f));
        } catch (const std::system_error&) {
            fnBuild(f); // no thread to be had: built here
        }
    }
    fnBuild(0);
    for (std::future<void>& other : others)
        other.get();
    BuildLines();
    m_bPrepared = true;
    ++m_nGeneration;
    return m_layout;
}

CGraphPainter::Pens CGraphPainter::PensFor(bool bPrinted) const {
    Pens pens;
    pens.bPrinted = bPrinted;
    pens.axis = OnePixelPen(Qt::black);
    if (!bPrinted)
        return pens;
    const int nDpi = m_key.area.nDpiX;
    pens.nCurveWidth = PixelsOf(PRINTED_CURVE_WIDTH, nDpi);
    pens.axis.setWidth(PixelsOf(PRINTED_AXIS_WIDTH, nDpi));
    pens.grid = QPen(PRINTED_GRID_COLOR, PixelsOf(PRINTED_GRID_WIDTH, nDpi), Qt::CustomDashLine,
                     Qt::FlatCap);
    pens.grid.setDashPattern({1, PRINTED_GRID_GAP});
    return pens;
}

void CGraphPainter::Draw(QPainter& painter, const QString& strTitle, bool bPrinted) const {
    if (!m_bPrepared)
        return;
    const GraphLayout& l = m_layout;
    const GraphTextExtents& e = m_extents;
    const Pens pens = PensFor(bPrinted);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(m_font);
    painter.setPen(pens.axis);
    for (int q = 0; q < GQ_COUNT; ++q)
        if (l.axes[q].bShown)
            DrawValueAxis(painter, static_cast<GraphQuantity>(q), pens);
    DrawTextBox(painter, l.x0, l.yt + e.hh / 2, l.xr, l.yt + 3 * e.hh / 2, Qt::AlignCenter,
                QString::fromStdString(GraphCaption(strTitle.toStdString(), l.from, l.to)));
    Line(painter, l.x0, l.yb, l.x0, l.yt);
    Line(painter, l.xr, l.yb, l.xr, l.yt);
    DrawTimeAxis(painter, pens);
    Line(painter, l.x0, l.yb, l.xr, l.yb);
    Line(painter, l.x0, l.yt, l.xr, l.yt);
    if (MaxRecordCount() > 1 && l.W > 0) {
        // Wide printed curves are drawn smooth: their jagged edges would show on paper.
        painter.setRenderHint(QPainter::Antialiasing, bPrinted);
        DrawLines(painter, m_lines, pens.nCurveWidth);
        DrawDashedRuns(painter, pens.nCurveWidth);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    DrawLegend(painter, pens);
    painter.restore();
}

void CGraphPainter::DrawDashedRuns(QPainter& painter, int nWidth) const {
    if (m_envelopes.size() < 2)
        return;
    painter.setClipRect(PlotRect());
    for (std::size_t f = 1; f < m_envelopes.size(); ++f) {
        for (const GraphRun& run : m_envelopes[f]->Runs()) {
            const QColor color = ColorFromColorRef(m_key.settings.Color(run.quantity));
            QPen pen(color, nWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setDashPattern(FileDashes(static_cast<int>(f)));
            painter.setPen(pen);
            QPolygon polygon;
            polygon.reserve(static_cast<int>(run.points.size()));
            for (const GraphPoint& point : run.points)
                polygon.append(QPoint(point.x, point.y));
            painter.drawPolyline(polygon);
        }
    }
    painter.setClipping(false);
}

std::vector<CGraphPainter::LegendEntry>
CGraphPainter::LayOutLegend(QPaintDevice& device, int nWidth, int& nHeight) const {
    const QFontMetrics metrics(m_font, &device);
    const int nLine = metrics.height();
    const int nGap = metrics.horizontalAdvance(QStringLiteral("8"));
    const int nSample = metrics.horizontalAdvance(QStringLiteral("88888888"));
    std::vector<LegendEntry> entries;
    int x = nGap;
    int nRow = 0;
    for (std::size_t f = 0; f < m_key.tables.size(); ++f) {
        const QString strName = f < static_cast<std::size_t>(m_key.names.size())
                                    ? m_key.names[static_cast<int>(f)]
                                    : QString();
        const int nEntry = nSample + nGap + metrics.horizontalAdvance(strName);
        // An entry goes to the next row when the row has one already and it does not fit.
        if (x > nGap && x + nEntry > nWidth - nGap) {
            x = nGap;
            ++nRow;
        }
        const int y = nRow * nLine;
        entries.push_back({static_cast<int>(f), QRect(x, y, nSample, nLine),
                           QRect(x + nSample + nGap, y, nEntry - nSample - nGap, nLine)});
        x += nEntry + 2 * nGap;
    }
    nHeight = (nRow + 1) * nLine + nLine / 2;
    return entries;
}

void CGraphPainter::DrawLegend(QPainter& painter, const Pens& pens) const {
    // The legend's rows start where the graph's area ends.
    const int nTop = m_map.nBottom;
    for (const LegendEntry& entry : m_legend) {
        const QRect sample = entry.sample.translated(0, nTop);
        const QRect name = entry.name.translated(0, nTop);
        QPen pen(Qt::black, pens.nCurveWidth, Qt::CustomDashLine, Qt::FlatCap);
        if (entry.nFile == 0)
            pen.setStyle(Qt::SolidLine);
        else
            pen.setDashPattern(FileDashes(entry.nFile));
        painter.setPen(pen);
        const int y = sample.center().y();
        painter.drawLine(sample.left(), y, sample.right(), y);
        painter.setPen(pens.axis);
        painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         m_key.names.value(entry.nFile));
    }
}

void CGraphPainter::DrawCurves(QPainter& painter, const std::vector<GraphRun>& runs) const {
    QList<QLine> lines[GQ_COUNT];
    AddRunLines(runs, lines);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    DrawLines(painter, lines, 1);
    painter.restore();
}

void CGraphPainter::AddRunLines(const std::vector<GraphRun>& runs, QList<QLine> lines[GQ_COUNT]) {
    for (const GraphRun& run : runs) {
        for (std::size_t i = 1; i < run.points.size(); ++i) {
            const GraphPoint& a = run.points[i - 1];
            const GraphPoint& b = run.points[i];
            lines[run.quantity].append(QLine(a.x, a.y, b.x, b.y));
        }
    }
}

// Each line drawn on its own, as every record's line would be: a line's pixels then depend
// on its two ends only, which is what lets the envelope stand for the lines it replaces.
void CGraphPainter::DrawLines(QPainter& painter, const QList<QLine> lines[GQ_COUNT],
                              int nWidth) const {
    painter.setClipRect(PlotRect());
    for (int q = 0; q < GQ_COUNT; ++q) {
        const QColor color = ColorFromColorRef(m_key.settings.Color(static_cast<GraphQuantity>(q)));
        painter.setPen(nWidth == 1
                           ? OnePixelPen(color)
                           : QPen(color, nWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLines(lines[q]);
    }
    painter.setClipping(false);
}

void CGraphPainter::DrawValueAxis(QPainter& painter, GraphQuantity q, const Pens& pens) const {
    const GraphLayout& l = m_layout;
    const GraphAxisBlock& axis = l.axes[q];
    const int hh = m_extents.hh;
    DrawTextBox(painter, axis.nStart, l.yt + hh / 2, axis.nAxis, l.yt + 3 * hh / 2,
                Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8(GraphAxisTitle(q)));
    if (l.H <= 0)
        return;
    for (const GraphTick& tick : GraphValueTicks(l, q)) {
        Line(painter, axis.nTickStart, tick.nPos, axis.nAxis, tick.nPos);
        if (tick.bGrid)
            DrawGridLine(painter, Qt::Horizontal, m_map.Y(tick.nPos), pens);
        const int nHalf = m_extents.hd / 2;
        DrawTextBox(painter, axis.nStart, tick.nPos - nHalf, axis.nLabelEnd, tick.nPos + nHalf,
                    Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(tick.strLabel));
    }
    Line(painter, axis.nAxis, l.yb, axis.nAxis, l.yt);
}

void CGraphPainter::DrawTimeAxis(QPainter& painter, const Pens& pens) const {
    const GraphLayout& l = m_layout;
    const int nHalfWidth = m_extents.wTime / 2;
    for (const GraphTick& tick : GraphTimeTicks(l, MaxRecordCount())) {
        Line(painter, tick.nPos, l.yb - l.g, tick.nPos, l.yb);
        if (tick.bGrid)
            DrawGridLine(painter, Qt::Vertical, m_map.X(tick.nPos), pens);
        DrawTextBox(painter, tick.nPos - nHalfWidth, l.yb - 2 * l.g - 2 * m_extents.hTime,
                    tick.nPos + nHalfWidth, l.yb - 2 * l.g, Qt::AlignCenter,
                    QString::fromStdString(tick.strLabel));
    }
}

// A dotted line across the plot at device row or column nAt: on the screen one pixel in every
// five from the plot's left (or bottom) edge on, the last cut at the other edge, filled with a
// dotted pattern whose origin is that edge, rather than dot by dot; on paper the grid's pen.
void CGraphPainter::DrawGridLine(QPainter& painter, Qt::Orientation orientation, int nAt,
                                 const Pens& pens) const {
    static const QBrush s_dots[2] = {DottedBrush(Qt::Horizontal), DottedBrush(Qt::Vertical)};
    const QRect plot = PlotRect();
    if (pens.bPrinted) {
        const QPen previous = painter.pen();
        painter.setPen(pens.grid);
        if (orientation == Qt::Horizontal)
            painter.drawLine(plot.left(), nAt, plot.right(), nAt);
        else
            painter.drawLine(nAt, plot.bottom(), nAt, plot.top());
        painter.setPen(previous);
        return;
    }
    if (orientation == Qt::Horizontal) {
        painter.setBrushOrigin(plot.left(), 0);
        painter.fillRect(QRect(plot.left(), nAt, plot.width(), 1), s_dots[0]);
    } else {
        // The pattern counts from the bottom edge upwards.
        painter.setBrushOrigin(0, plot.bottom() - (GRID_DOT_SPACING - 1));
        painter.fillRect(QRect(nAt, plot.top(), 1, plot.height()), s_dots[1]);
    }
}

void CGraphPainter::DrawTextBox(QPainter& painter, int nLeft, int nBottom, int nRight, int nTop,
                                int nFlags, const QString& strText) const {
    QRect box;
    box.setCoords(m_map.X(nLeft), m_map.Y(nTop), m_map.X(nRight), m_map.Y(nBottom));
    painter.drawText(box, nFlags | Qt::TextDontClip, strText);
}

void CGraphPainter::Line(QPainter& painter, int x1, int y1, int x2, int y2) const {
    painter.drawLine(m_map.X(x1), m_map.Y(y1), m_map.X(x2), m_map.Y(y2));
}

QRect CGraphPainter::PlotRect() const {
    QRect plot;
    plot.setCoords(m_map.X(m_layout.x0), m_map.Y(m_layout.yt), m_map.X(m_layout.xr),
                   m_map.Y(m_layout.yb));
    return plot;
}
