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

#include <QAbstractScrollArea>
#include <QImage>

#include <functional>
#include <memory>
#include <vector>

class CDatTable;
class CGraphDoc;
class CGraphSettingsDlg;
class CIniFile;
class IRecordingContext;
class QPrinter;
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

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;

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
