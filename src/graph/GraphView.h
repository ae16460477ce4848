#pragma once
// The view of a graph window: the graph of its document drawn to the window's size, the
// horizontal scroll bar, the mouse wheel (over the plot as over the bar) and the keys that
// page a window of fixed length through the file in the paged modes (Page Up/Down,
// Left/Right, Home, End), the settings dialog, and one-page printing of what it shows.
//
// User-interface thread only.

#include "graph/GraphPainter.h"
#include "graph/GraphScroll.h"
#include "graph/GraphSettings.h"
#include "graph/GraphZoom.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CDatTable;
class CGraphDoc;
class CGraphSettingsDlg;
class CIniFile;
class IRecordingContext;
class QLabel;
class QPrinter;
class QRubberBand;
class QTimer;

// One data file drawn in the graph: its name for legends and read-outs, and its records.
struct GraphFile {
    QString strName;
    const CDatTable* pTable = nullptr;
};

class CGraphView : public QAbstractScrollArea {
    Q_OBJECT
public:
    CGraphView(CGraphDoc& document, CIniFile& store, QWidget* pParent = nullptr);
    ~CGraphView() override;

    // Shows the settings dialog from the stored settings and the file's range; true when the
    // user confirmed it (the settings are then stored and the view redrawn), false when he
    // cancelled (the graph stays as it was). fnExec shows the dialog and says whether it was
    // confirmed; by default it runs it modally.
    // pDialogParent is the dialog's parent when the view is not shown yet (null: the view).
    bool EditGraphSettings(QWidget* pDialogParent = nullptr);
    void SetDialogRunner(std::function<bool(CGraphSettingsDlg&)> fnExec);

    // Draws the graph for the printer's printable area on one page; in the paged modes the
    // window starts where it does on the screen and its length follows from the page width.
    // False when the printer (or the PDF file) could not be opened.
    bool PrintPage(QPrinter& printer);

    // Moves the paged window as the scroll bar's request says; true when it moved.
    bool ScrollBy(GraphScrollRequest request, std::int64_t nThumb = 0);

    // The files the graph shows, the window's own first.
    std::vector<GraphFile> Files() const;

    // Adds data files to the graph, each drawn in a line style of its own and named in the
    // legend; the time axis then spans all files (in the from-to mode the window becomes
    // their whole range). A file that cannot be read is reported as the window's own file
    // would be and left out; files beyond GRAPH_MAX_FILES are left out. Returns how many
    // were added.
    int AddFiles(const QStringList& paths, IRecordingContext& context,
                 const std::function<void()>& fnShowLog);

    // Takes in what was appended to the shown files since the last look (a file replaced or
    // shortened is read whole again). While the window shows the files' end it moves with
    // it, keeping its length; otherwise it stays. A timer calls it twice a second.
    void FollowFiles();

    // The shown graph as a picture of the window's size (at its pixel ratio), and written to
    // a PNG or an SVG file; false when the file could not be written.
    QImage GraphImage();
    bool ExportPng(const QString& strPath);
    bool ExportSvg(const QString& strPath);

    const GraphSettings& Settings() const { return m_settings; }
    const GraphTimeState& TimeState() const { return m_time; }
    const GraphScroll& Scroll() const { return m_scroll; }
    const CGraphPainter& Painter() const { return m_painter; }
    std::int64_t TimeStep() const { return m_timeStep; }
    std::int64_t Span() const { return m_span; }

    // The window shown, its open ends filled in (seconds since 1970 UTC).
    void ShownWindow(std::int64_t& from, std::int64_t& to) const;

    // Zoom: a from-to window shown instead of the one the settings chose, paged at its own
    // length, with the windows before it as steps back. New settings end it.
    const std::optional<GraphZoomWindow>& Zoom() const { return m_zoom; }
    void ZoomTo(std::int64_t from, std::int64_t to);
    // Scales the shown window by factor (below 1 zooms in) around the instant center.
    void ZoomAround(std::int64_t center, double factor);
    // Zooms in (nSteps > 0) or out by halves around the cursor, or the window's middle.
    void ZoomSteps(int nSteps);
    // Back to the window before the last zoom step; false when there is none.
    bool ZoomBack();
    bool CanZoomBack() const { return !m_zoomSteps.empty(); }
    // The whole time range of the graph's files.
    void ZoomWholeFile();

    // The cursor: a vertical line at the record nearest to instant t in the shown window, and
    // its values in the read-out strip above the plot.
    void SetCursorAt(std::int64_t t);
    // To the next record (nDirection > 0) or the previous one; false when there is none in
    // the window. Without a cursor, to the window's first or last record.
    bool MoveCursor(int nDirection);
    void ClearCursor();
    const std::optional<std::int64_t>& CursorTime() const { return m_cursor; }
    QLabel* Readout() const { return m_pReadout; }

    // The statistics of the shown window, file by file, as the "Statystyka" window shows them.
    QString StatisticsText() const;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;

private:
    // The time range of all shown files together (GraphFileRange of each).
    void FilesRange(std::int64_t& start, std::int64_t& end) const;
    // Whether the window shows the end of the files' range.
    bool ShowsEnd(std::int64_t rangeEnd) const;
    void ApplyFiles();
    CDatTable& MutableTable(std::size_t nFile);
    QString FilePath(std::size_t nFile) const;

    GraphArea ScreenArea() const;
    // Lays out for the window's size: the time step, the span and the scroll bar.
    void UpdateLayout();
    void UpdateScrollBar();
    void OnScrollAction(int nAction);
    // The window handed to the layout: the zoomed one, or the settings' (open ends as 0).
    void DrawWindow(std::int64_t& from, std::int64_t& to) const;
    void SetZoom(const std::optional<GraphZoomWindow>& zoom, bool bStep);
    bool ScrollZoom(GraphScrollRequest request, std::int64_t nThumb);
    // The keys of the cursor and the zoom; false for any other key.
    bool ZoomOrCursorKey(QKeyEvent* pEvent);
    // The instant under a point of the viewport, or none outside the plot.
    std::optional<std::int64_t> TimeAtPoint(const QPoint& point, bool bInPlotOnly);
    const GraphLayout& PreparedLayout();
    void UpdateReadout();
    void PlaceReadout();

    CGraphDoc& m_document;
    CIniFile& m_store;
    std::function<bool(CGraphSettingsDlg&)> m_fnExec;
    GraphSettings m_settings;
    GraphTimeState m_time;
    GraphScroll m_scroll;
    std::int64_t m_timeStep = 0;
    std::int64_t m_span = 0;
    CGraphPainter m_painter;
    QImage m_picture; // the graph as last drawn for the window
    unsigned m_nPictureGeneration = 0;
    bool m_bSettingScrollBar = false;
    // A window ending at the chosen instant is laid out again once the view has its size.
    bool m_bAlignEndPending = false;
    std::optional<GraphZoomWindow> m_zoom;
    std::vector<std::optional<GraphZoomWindow>> m_zoomSteps; // the windows before, oldest first
    std::optional<std::int64_t> m_cursor;
    QLabel* m_pReadout = nullptr;
    int m_nReadoutLines = 0;
    QRubberBand* m_pRubberBand = nullptr;
    std::optional<int> m_nDragStartX; // where a drag across the plot started (viewport x)
    // The files added to the window's own, each table kept at its address for as long as the
    // view lives.
    struct AddedFile {
        QString strPath;
        QString strName;
        std::unique_ptr<CDatTable> pTable;
    };
    std::vector<AddedFile> m_added;
    QTimer* m_pFollowTimer = nullptr;
};
