#pragma once
// Draws a graph of a loaded .dat file on any device: the window, the print preview and the
// printed page. Every length is laid out in 0.01 mm from text measured with the graph font
// (Liberation Sans 8 pt) on that device, then taken to the device's pixels, so a graph keeps
// its physical proportions on the screen and on paper.
//
// The curves are kept as each run's per-pixel-column envelope, built once per size, window
// or settings change; a repaint without a change draws the kept lines only. Drawn with a
// one-pixel pen they set the same pixels as every record's line would.
//
// User-interface thread only.

#include "graph/GraphBlocks.h"
#include "graph/GraphCurves.h"
#include "graph/GraphLayout.h"

#include <QFont>
#include <QLine>
#include <QList>
#include <QPen>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CDatTable;
class QPaintDevice;
class QPainter;

// Where a graph is drawn: the area's size in device pixels and the device's resolution.
struct GraphArea {
    int nWidth = 0;
    int nHeight = 0;
    int nDpiX = 96;
    int nDpiY = 96;

    bool operator==(const GraphArea&) const = default;
};

// Files beyond the first are told apart by their lines' style, this many at most.
inline constexpr int GRAPH_MAX_FILES = 6;

class CGraphPainter {
public:
    explicit CGraphPainter(const CDatTable& table);

    // The files drawn, the table given at construction first, with the names a legend below
    // the graph shows when there is more than one; each file's curves have a line style of
    // their own (the first solid). The tables must stay where they are while drawn.
    void SetFiles(const std::vector<const CDatTable*>& tables, const QStringList& names);
    int FileCount() const { return static_cast<int>(m_key.tables.size()); }
    // The dash pattern of file nFile's curves (empty: solid), in pen widths.
    static QList<qreal> FileDashes(int nFile);

    // Takes in records appended to file nFile's table (no earlier than those it held) by
    // extending its curves where they ended, without walking the file again.
    void TakeAppended(int nFile);
    // The next Prepare builds everything anew (file nFile's table was reloaded or merged).
    void Invalidate(int nFile);

    // The graph font: 8-point Liberation Sans.
    static QFont GraphFont();

    // Lays the graph out for the area (measuring the font on device) and the window from-to
    // (0 for an open end), keeping the curves' envelope for it. Nothing is recomputed when
    // area, settings and window are those of the last call.
    const GraphLayout& Prepare(QPaintDevice& device, const GraphArea& area,
                               const GraphSettings& settings, std::int64_t from, std::int64_t to);

    // Draws what the last Prepare laid out, captioned with strTitle. On the screen every line
    // is one pixel wide; on paper (bPrinted) a pixel of a printer is too thin to see, so the
    // curves are drawn 0.25 mm wide, the axes 0.1 mm and the grid in light grey dots.
    void Draw(QPainter& painter, const QString& strTitle, bool bPrinted = false) const;

    const GraphLayout& Layout() const { return m_layout; }
    // Counts the layouts made: a drawing kept from an earlier one is out of date when it
    // changed.
    unsigned Generation() const { return m_nGeneration; }
    const GraphDeviceMap& DeviceMap() const { return m_map; }
    // The curves as drawn: one polyline per run, in device pixels (of the first file, and
    // of file nFile).
    const std::vector<GraphRun>& Runs() const { return RunsOf(0); }
    const std::vector<GraphRun>& RunsOf(int nFile) const;
    // The height of the legend below the graph, in device pixels (0 for one file).
    int LegendHeight() const { return m_nLegendHeight; }

    // Draws curves with their quantity's pen, clipped to the plot, every line of a run on its
    // own: what Draw does for the kept runs, open to a check that draws every record's line.
    void DrawCurves(QPainter& painter, const std::vector<GraphRun>& runs) const;

private:
    struct Key {
        GraphArea area;
        GraphSettings settings;
        std::int64_t from = 0;
        std::int64_t to = 0;
        std::vector<const CDatTable*> tables;
        QStringList names;
        bool operator==(const Key&) const = default;
    };

    // The pens of a drawing: on the screen one pixel wide, on paper of physical widths.
    struct Pens {
        bool bPrinted = false;
        int nCurveWidth = 1;
        QPen axis;
        QPen grid; // on paper only: the screen's grid is a pattern of single pixels
    };
    Pens PensFor(bool bPrinted) const;

    void DrawValueAxis(QPainter& painter, GraphQuantity q, const Pens& pens) const;
    void DrawTimeAxis(QPainter& painter, const Pens& pens) const;
    void DrawGridLine(QPainter& painter, Qt::Orientation orientation, int nAt,
                      const Pens& pens) const;
    // A text in the box of layout units left, bottom, right, top, aligned as flags say.
    void DrawTextBox(QPainter& painter, int nLeft, int nBottom, int nRight, int nTop, int nFlags,
                     const QString& strText) const;
    void Line(QPainter& painter, int x1, int y1, int x2, int y2) const;
    QRect PlotRect() const;
    static void AddRunLines(const std::vector<GraphRun>& runs, QList<QLine> lines[GQ_COUNT]);
    void DrawLines(QPainter& painter, const QList<QLine> lines[GQ_COUNT], int nWidth) const;
    // The curves of the files after the first: each run one dashed polyline, so that the
    // dashes go on along it.
    void DrawDashedRuns(QPainter& painter, int nWidth) const;
    // The legend's rows for the area's width: each entry a sample of the file's line and its
    // name, as many a row as fit.
    struct LegendEntry {
        int nFile;
        QRect sample; // the sample line's box, device pixels
        QRect name;
    };
    std::vector<LegendEntry> LayOutLegend(QPaintDevice& device, int nWidth, int& nHeight) const;
    void DrawLegend(QPainter& painter, const Pens& pens) const;
    void BuildLines();
    int MaxRecordCount() const;

    const CDatTable& m_table;
    QFont m_font;
    bool m_bPrepared = false;
    unsigned m_nGeneration = 0;
    Key m_key;
    GraphTextExtents m_extents;
    GraphLayout m_layout;
    GraphDeviceMap m_map;
    // A file's summary in blocks, made when its windows put many records into each column
    // and kept across windows (null until then); before the envelopes, which read them.
    std::vector<std::unique_ptr<CGraphBlocks>> m_blocks;
    // One envelope a file, in the order of the files.
    std::vector<std::unique_ptr<CGraphEnvelope>> m_envelopes;
    // The lines of the first file's runs, ready for the painter, quantity by quantity.
    QList<QLine> m_lines[GQ_COUNT];
    std::vector<LegendEntry> m_legend;
    int m_nLegendHeight = 0;
};
