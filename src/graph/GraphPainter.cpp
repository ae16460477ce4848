#include "graph/GraphPainter.h"

#include "data/DatTable.h"
#include "ui/controls/Colors.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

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

CGraphPainter::CGraphPainter(const CDatTable& table) : m_table(table), m_font(GraphFont()) {}

QFont CGraphPainter::GraphFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8);
    return font;
}

const GraphLayout& CGraphPainter::Prepare(QPaintDevice& device, const GraphArea& area,
                                          const GraphSettings& settings, std::int64_t from,
                                          std::int64_t to) {
    const Key key{area, settings, from, to};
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
    m_layout = ComputeGraphLayout(ToUnits(area.nWidth, area.nDpiX),
                                  ToUnits(area.nHeight, area.nDpiY), extents, settings, from, to);
    m_map = GraphDeviceMap{static_cast<double>(area.nDpiX) / UNITS_PER_INCH,
                           static_cast<double>(area.nDpiY) / UNITS_PER_INCH, area.nHeight};
    m_runs = GraphCurveEnvelope(m_table, m_layout, settings, m_map);
    for (QList<QLine>& lines : m_lines)
        lines.clear();
    AddRunLines(m_runs, m_lines);
    m_key = key;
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
    if (m_table.GetCount() > 1 && l.W > 0) {
        // Wide printed curves are drawn smooth: their jagged edges would show on paper.
        painter.setRenderHint(QPainter::Antialiasing, bPrinted);
        DrawLines(painter, m_lines, pens.nCurveWidth);
    }
    painter.restore();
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
    for (const GraphTick& tick : GraphTimeTicks(l, m_table.GetCount())) {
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
