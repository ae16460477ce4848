/*
 * Shows one document's graph, with further files laid over it, in a scrollable viewport. The
 * window drawn comes from m_zoom when it is set and otherwise from m_time; UpdateLayout prepares
 * the painter for it and derives m_timeStep and m_span, on which scrolling, the cursor and the
 * read-out depend. A change of window or files therefore goes through UpdateLayout before those
 * values are read, while scrolling keeps the span and needs only a repaint. A timer follows
 * growing files, and painting reuses a kept picture until the painter's generation or the size
 * changes.
 */
#include "graph/GraphView.h"

#include "graph/GraphDoc.h"
#include "graph/GraphReadout.h"
#include "graph/GraphSettingsDlg.h"
#include "graph/GraphStatistics.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QRubberBand>
#include <QScrollBar>
#include <QSvgGenerator>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

// How often the shown files are looked at for appended records.
constexpr int FOLLOW_PERIOD_MS = 500;

// Scroll positions are 64-bit, the bar takes int: negative ones become 0 and too large ones
// INT_MAX.
int ToScrollInt(std::int64_t n) {
    return static_cast<int>(std::clamp<std::int64_t>(n, 0, INT_MAX));
}

// A press and release closer than this (pixels) places the cursor instead of zooming.
constexpr int MIN_DRAG_PIXELS = 4;
// One zoom step halves or doubles the window.
constexpr double ZOOM_STEP_FACTOR = 0.5;
// Qt gives wheel turns in eighths of a degree, so a usual notch of 15 degrees is 120.
constexpr int WHEEL_NOTCH = 120;
// The read-out strip's room around its lines (pixels).
constexpr int READOUT_MARGIN = 3;
const QColor CURSOR_COLOR(96, 96, 96);

} // namespace

// The document and the store are kept by reference and the painter reads the document's table, so
// both must outlive the view. The default runner shows the settings dialog modally.
CGraphView::CGraphView(CGraphDoc& document, CIniFile& store, QWidget* pParent)
    : QAbstractScrollArea(pParent), m_document(document), m_store(store),
      m_fnExec([](CGraphSettingsDlg& dialog) { return dialog.exec() == QDialog::Accepted; }),
      m_painter(document.Table()) {
    setAccessibleName(QStringLiteral("Wykres"));
    setFocusPolicy(Qt::StrongFocus);
    // Permanently shown, so the viewport's height doesn't jump when the graph starts or stops
    // being scrollable.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::CrossCursor);
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(palette);
    horizontalScrollBar()->setAccessibleName(QStringLiteral("Przewijanie wykresu"));
    horizontalScrollBar()->setRange(0, 0);
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, &CGraphView::OnScrollAction);
    setAccessibleDescription(QStringLiteral(
        "Ctrl+strzałka w lewo lub w prawo: kursor na poprzednim lub następnym rekordzie; "
        "przeciągnięcie myszą, Ctrl+kółko, Ctrl+plus i Ctrl+minus: powiększenie; "
        "Backspace: poprzednie okno; Home po powiększeniu: cały plik"));
    // Without tracking, moves would arrive only with a button held and the cursor could not follow
    // the mouse.
    viewport()->setMouseTracking(true);
    // A child of the view, not of the viewport: it lies in the margin that PlaceReadout reserves
    // above the graph.
    m_pReadout = new QLabel(this);
    m_pReadout->setAccessibleName(QStringLiteral("Odczyt kursora"));
    // File names go into this label, and plain text keeps any markup characters in them as they
    // are.
    m_pReadout->setTextFormat(Qt::PlainText);
    m_pReadout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pReadout->setContentsMargins(READOUT_MARGIN, READOUT_MARGIN, READOUT_MARGIN, READOUT_MARGIN);
    m_pReadout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pRubberBand = new QRubberBand(QRubberBand::Rectangle, viewport());
    LoadGraphSettings(m_store, m_settings);
    GraphFileRange(m_document.Table(), std::time(nullptr), m_time.rangeStart, m_time.rangeEnd);
    // A file being recorded grows while it is shown.
    m_pFollowTimer = new QTimer(this);
    m_pFollowTimer->setInterval(FOLLOW_PERIOD_MS);
    connect(m_pFollowTimer, &QTimer::timeout, this, &CGraphView::FollowFiles);
    m_pFollowTimer->start();
}

CGraphView::~CGraphView() = default;

// The function gets the filled dialog and returns true for an accepted one; it must not be empty,
// as it is called without a check.
void CGraphView::SetDialogRunner(std::function<bool(CGraphSettingsDlg&)> fnExec) {
    m_fnExec = std::move(fnExec);
}

// Offers the stored settings and the full range of the files, then applies and saves the choice.
// Returns false on cancel.
bool CGraphView::EditGraphSettings(QWidget* pDialogParent) {
    // Kept because the members are overwritten below to fill the dialog, before the user has
    // decided anything.
    const GraphSettings previousSettings = m_settings;
    const GraphTimeState previousTime = m_time;
    LoadGraphSettings(m_store, m_settings);
    FilesRange(m_time.rangeStart, m_time.rangeEnd);
    CGraphSettingsDlg dialog(pDialogParent ? pDialogParent : this);
    dialog.m_values =
        GraphDialogFromSettings(m_settings, m_time.mode, m_time.rangeStart, m_time.rangeEnd);
    if (!m_fnExec(dialog)) {
        // Cancel leaves the graph as it was.
        m_settings = previousSettings;
        m_time = previousTime;
        return false;
    }
    ApplyGraphDialog(dialog.m_values, m_settings, m_time);
    // A newly chosen window ends any zoom.
    m_zoom.reset();
    m_zoomSteps.clear();
    m_cursor.reset();
    SaveGraphSettings(m_store, m_settings);
    // The order matters: the layout yields m_span, the alignment to the end needs it, and the bar
    // is set again because the alignment may have moved the window.
    UpdateLayout();
    GraphAlignPagedEnd(m_time, m_span);
    UpdateScrollBar();
    // A hidden view may not have its final size yet, so resizeEvent repeats the alignment until
    // the first paint clears this flag.
    m_bAlignEndPending = !isVisible() && m_time.mode == TIME_TO_PAGED;
    viewport()->update();
    return true;
}

// The document is entry 0 and the added files follow in order; MutableTable, FilePath and the
// painter's file numbers use the same numbering. The table pointers are borrowed from the document
// and m_added.
std::vector<GraphFile> CGraphView::Files() const {
    std::vector<GraphFile> files = {GraphFile{m_document.GetTitle(), &m_document.Table()}};
    for (const AddedFile& added : m_added)
        files.push_back(GraphFile{added.strName, added.pTable.get()});
    return files;
}

CDatTable& CGraphView::MutableTable(std::size_t nFile) {
    return nFile == 0 ? m_document.MutableTable() : *m_added[nFile - 1].pTable;
}

QString CGraphView::FilePath(std::size_t nFile) const {
    return nFile == 0 ? m_document.GetPathName() : m_added[nFile - 1].strPath;
}

// Gives the span from the earliest start to the latest end. Empty tables are passed over, so they
// can't stretch the range; if all are empty, both limits are the present moment.
void CGraphView::FilesRange(std::int64_t& start, std::int64_t& end) const {
    const std::int64_t now = std::time(nullptr);
    bool bAny = false;
    for (const GraphFile& file : Files()) {
        if (file.pTable->GetCount() == 0)
            continue;
        std::int64_t fileStart = 0;
        std::int64_t fileEnd = 0;
        GraphFileRange(*file.pTable, now, fileStart, fileEnd);
        start = bAny ? std::min(start, fileStart) : fileStart;
        end = bAny ? std::max(end, fileEnd) : fileEnd;
        bAny = true;
    }
    if (!bAny)
        start = end = now;
}

// Must follow a change of m_added, as the painter works on the list of tables it was last given.
void CGraphView::ApplyFiles() {
    std::vector<const CDatTable*> tables;
    QStringList names;
    for (const GraphFile& file : Files()) {
        tables.push_back(file.pTable);
        names.push_back(file.strName);
    }
    m_painter.SetFiles(tables, names);
    // A screen reader names the files the graph shows.
    setAccessibleDescription(names.size() > 1
                                 ? QStringLiteral("Pliki: ") + names.join(QStringLiteral(", "))
                                 : QString());
}

// Returns how many files were added, which may be fewer than asked for: a file that fails to load
// is passed over and the rest are still tried.
int CGraphView::AddFiles(const QStringList& paths, IRecordingContext& context,
                         const std::function<void()>& fnShowLog) {
    int nAdded = 0;
    for (const QString& strPath : paths) {
        // The 1 stands for the document, which takes one of the GRAPH_MAX_FILES places.
        if (static_cast<int>(m_added.size()) + 1 >= GRAPH_MAX_FILES)
            break;
        auto pTable = std::make_unique<CDatTable>();
        if (!pTable->Load(strPath.toStdString(), context, fnShowLog))
            continue;
        m_added.push_back(AddedFile{strPath, QFileInfo(strPath).fileName(), std::move(pTable)});
        ++nAdded;
    }
    if (nAdded == 0)
        return 0;
    ApplyFiles();
    // The time axis spans every file: the from-to window all of them, the pages all of them.
    std::int64_t start = 0;
    std::int64_t end = 0;
    FilesRange(start, end);
    // In from-to mode the window is the range, so both pairs are set together; in the paged modes
    // only the range grows and the page stays where it is.
    if (m_time.mode == TIME_FROM_TO) {
        m_time.windowFrom = m_time.rangeStart = start;
        m_time.windowTo = m_time.rangeEnd = end;
    } else {
        m_time.rangeStart = start;
        m_time.rangeEnd = end;
    }
    UpdateLayout();
    viewport()->update();
    return nAdded;
}

// Tells whether the window reaches the given end. It looks at m_time, not at a zoom, and in the
// paged modes relies on m_span from the last layout.
bool CGraphView::ShowsEnd(std::int64_t rangeEnd) const {
    if (m_time.mode == TIME_FROM_TO)
        return m_time.rangeEnd >= rangeEnd;
    return m_time.windowStart + m_span >= rangeEnd;
}

void CGraphView::FollowFiles() {
    std::int64_t oldStart = 0;
    std::int64_t oldEnd = 0;
    // Measured before the files are read again: afterwards the end would already lie beyond the
    // window, and a view at the end would not be recognised as such.
    FilesRange(oldStart, oldEnd);
    const bool bAtEnd = ShowsEnd(oldEnd);
    bool bChanged = false;
    const std::size_t nFiles = m_added.size() + 1;
    for (std::size_t f = 0; f < nFiles; ++f) {
        // Plain appends are handed to the painter as an addition; merged or reloaded records may
        // have changed what was there before, so that file's prepared state is dropped.
        switch (MutableTable(f).Follow(FilePath(f).toStdString())) {
        case DAT_APPENDED:
            m_painter.TakeAppended(static_cast<int>(f));
            bChanged = true;
            break;
        case DAT_APPENDED_MERGED:
        case DAT_RELOADED:
            m_painter.Invalidate(static_cast<int>(f));
            bChanged = true;
            break;
        case DAT_UNCHANGED:
            break;
        }
    }
    if (!bChanged)
        return;
    std::int64_t start = 0;
    std::int64_t end = 0;
    FilesRange(start, end);
    if (m_time.mode == TIME_FROM_TO) {
        // The chosen window keeps its length; following the end it moves by whole time
        // steps, so that its ticks stay where they were and the curves are built anew only
        // once a step.
        if (bAtEnd && end > m_time.rangeEnd) {
            // A missing time step counts as 1 s, which avoids a division by zero below.
            const std::int64_t step = m_timeStep > 0 ? m_timeStep : 1;
            // Rounded up to whole steps: with a step of 60 s and an end 70 s past the window, (70
            // + 59) / 60 * 60 shifts it by 120 s.
            const std::int64_t shift = (end - m_time.rangeEnd + step - 1) / step * step;
            m_time.windowFrom = m_time.rangeStart += shift;
            m_time.windowTo = m_time.rangeEnd += shift;
        }
    } else {
        m_time.rangeStart = start;
        m_time.rangeEnd = end;
        // Moves the page just far enough to show the new end, never backwards. With a start of 0,
        // a span of 3600 and an end of 10000, a page from 5000 moves to 6400.
        if (bAtEnd)
            m_time.windowStart = std::max(m_time.windowStart, std::max(end - m_span, start));
    }
    UpdateLayout();
    viewport()->update();
}

QImage CGraphView::GraphImage() {
    std::int64_t from = 0;
    std::int64_t to = 0;
    GraphDrawWindow(m_time, from, to);
    const GraphArea area = ScreenArea();
    m_painter.Prepare(*viewport(), area, m_settings, from, to);
    const qreal ratio = viewport()->devicePixelRatioF();
    // Sized in device pixels while drawing stays in logical ones: a viewport of 800 by 600 at
    // ratio 2 gives 1600 by 1200.
    QImage image((QSizeF(viewport()->size()) * ratio).toSize(),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    constexpr double INCHES_PER_METRE = 1 / 0.0254;
    // QImage keeps its resolution per metre, so 96 dots per inch become 3780.
    image.setDotsPerMeterX(qRound(area.nDpiX * INCHES_PER_METRE));
    image.setDotsPerMeterY(qRound(area.nDpiY * INCHES_PER_METRE));
    // A new QImage has undefined pixels, so it must be filled before drawing.
    image.fill(Qt::white);
    QPainter painter(&image);
    m_painter.Draw(painter, m_document.GetTitle());
    return image;
}

// Returns false when the image can't be written.
bool CGraphView::ExportPng(const QString& strPath) {
    return GraphImage().save(strPath, "PNG");
}

bool CGraphView::ExportSvg(const QString& strPath) {
    const QSize size = viewport()->size();
    const int nDpi = viewport()->logicalDpiX();
    QSvgGenerator generator;
    generator.setFileName(strPath);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setResolution(nDpi);
    generator.setTitle(m_document.GetTitle());
    std::int64_t from = 0;
    std::int64_t to = 0;
    GraphDrawWindow(m_time, from, to);
    // A painter of its own, because Prepare fits the layout to the device; the one for the screen
    // keeps its state.
    CGraphPainter svgPainter(m_document.Table());
    std::vector<const CDatTable*> tables;
    QStringList names;
    for (const GraphFile& file : Files()) {
        tables.push_back(file.pTable);
        names.push_back(file.strName);
    }
    svgPainter.SetFiles(tables, names);
    svgPainter.Prepare(generator, {size.width(), size.height(), nDpi, viewport()->logicalDpiY()},
                       m_settings, from, to);
    QPainter painter;
    // Fails when the generator can't open its output file.
    if (!painter.begin(&generator))
        return false;
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    svgPainter.Draw(painter, m_document.GetTitle());
    return painter.end();
}

// In logical pixels; the device pixel ratio is applied where a picture is made.
GraphArea CGraphView::ScreenArea() const {
    const QWidget* pViewport = viewport();
    return {pViewport->width(), pViewport->height(), pViewport->logicalDpiX(),
            pViewport->logicalDpiY()};
}

// To be called after a change of window, size, settings or files. The bar and the read-out come
// last because they read the step and span set here.
void CGraphView::UpdateLayout() {
    std::int64_t from = 0;
    std::int64_t to = 0;
    DrawWindow(from, to);
    const GraphLayout& layout = m_painter.Prepare(*viewport(), ScreenArea(), m_settings, from, to);
    m_timeStep = layout.timeStep;
    m_span = layout.span;
    UpdateScrollBar();
    UpdateReadout();
}

// Fits the bar to the current window, with positions counted in time steps: a span of 3600 s at a
// step of 300 s makes a thumb of 12. A zoom is first expressed as a paged state over the files'
// whole range, so the same arithmetic serves both.
void CGraphView::UpdateScrollBar() {
    if (m_zoom) {
        std::int64_t start = 0;
        std::int64_t end = 0;
        FilesRange(start, end);
        m_scroll = GraphScrollFor(GraphZoomPaging(*m_zoom, start, end), m_timeStep, m_span);
    } else {
        m_scroll = GraphScrollFor(m_time, m_timeStep, m_span);
    }
    // While this is set, OnScrollAction returns at once, so setting the bar from here can't scroll
    // the graph.
    m_bSettingScrollBar = true;
    horizontalScrollBar()->setRange(0, ToScrollInt(m_scroll.nMax));
    horizontalScrollBar()->setValue(ToScrollInt(m_scroll.nPos));
    // The thumb is as long as the window is against the file.
    horizontalScrollBar()->setPageStep(
        m_timeStep > 0 ? std::max(1, ToScrollInt(m_span / m_timeStep)) : 1);
    m_bSettingScrollBar = false;
}

// The one way to move the window, for keys and bar alike. Returns false and repaints nothing when
// the window did not move. The bar's range stays valid, since scrolling changes the position and
// not the span.
bool CGraphView::ScrollBy(GraphScrollRequest request, std::int64_t nThumb) {
    if (m_zoom ? !ScrollZoom(request, nThumb)
               : !GraphScrollBy(m_time, m_scroll, request, nThumb, m_timeStep, m_span))
        return false;
    m_bSettingScrollBar = true;
    horizontalScrollBar()->setValue(ToScrollInt(m_scroll.nPos));
    m_bSettingScrollBar = false;
    // Also drops a cursor that the moved window no longer contains.
    UpdateReadout();
    viewport()->update();
    return true;
}

void CGraphView::OnScrollAction(int nAction) {
    if (m_bSettingScrollBar)
        return;
    QScrollBar* pBar = horizontalScrollBar();
    GraphScrollRequest request = GSR_OTHER;
    switch (nAction) {
    case QAbstractSlider::SliderSingleStepSub:
        request = GSR_LINE_LEFT;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        request = GSR_LINE_RIGHT;
        break;
    case QAbstractSlider::SliderPageStepSub:
        request = GSR_PAGE_LEFT;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        request = GSR_PAGE_RIGHT;
        break;
    case QAbstractSlider::SliderMove:
        request = GSR_THUMB_TRACK;
        break;
    case QAbstractSlider::SliderToMinimum:
        request = GSR_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        request = GSR_BOTTOM;
        break;
    default:
        break;
    }
    // Qt emits actionTriggered after adjusting the slider position but before taking it over as
    // the value, so this is where the user's drag stands, and it can still be corrected below.
    const int nThumb = pBar->sliderPosition();
    ScrollBy(request, nThumb);
    // The bar shows where the window is, not where the bar's own step would have put it.
    pBar->setSliderPosition(ToScrollInt(m_scroll.nPos));
}

void CGraphView::paintEvent(QPaintEvent* /*pEvent*/) {
    m_bAlignEndPending = false; // the view has the size it is seen at
    std::int64_t from = 0;
    std::int64_t to = 0;
    DrawWindow(from, to);
    const GraphArea area = ScreenArea();
    m_painter.Prepare(*viewport(), area, m_settings, from, to);
    // A repaint without a change (another window moved over this one) shows the kept picture.
    const qreal ratio = viewport()->devicePixelRatioF();
    const QSize pixels = (QSizeF(viewport()->size()) * ratio).toSize();
    // Checked after Prepare, so that a change it brings counts. The size is compared too, because
    // the picture must cover the viewport's device pixels exactly.
    if (m_picture.size() != pixels || m_nPictureGeneration != m_painter.Generation()) {
        if (m_picture.size() != pixels)
            m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_picture.setDevicePixelRatio(ratio);
        // The picture takes the window's resolution, so the graph font comes out as there.
        constexpr double INCHES_PER_METRE = 1 / 0.0254;
        m_picture.setDotsPerMeterX(qRound(area.nDpiX * INCHES_PER_METRE));
        m_picture.setDotsPerMeterY(qRound(area.nDpiY * INCHES_PER_METRE));
        m_picture.fill(Qt::white);
        // This painter must end before the picture is drawn on the viewport, which the end of this
        // block ensures.
        QPainter picture(&m_picture);
        m_painter.Draw(picture, m_document.GetTitle());
        m_nPictureGeneration = m_painter.Generation();
    }
    QPainter painter(viewport());
    painter.drawImage(0, 0, m_picture);
    // The cursor goes over the kept picture, so moving it redraws nothing else.
    const GraphLayout& l = m_painter.Layout();
    // A cursor outside the prepared window, or a plot without width, draws no line.
    if (m_cursor && *m_cursor >= l.from && *m_cursor <= l.to && l.W > 0) {
        const GraphDeviceMap& map = m_painter.DeviceMap();
        const int x = map.X(GraphTimeX(l, *m_cursor));
        painter.setPen(QPen(CURSOR_COLOR, 1));
        painter.drawLine(x, map.Y(l.yt), x, map.Y(l.yb));
    }
}

void CGraphView::resizeEvent(QResizeEvent* pEvent) {
    QAbstractScrollArea::resizeEvent(pEvent);
    // Comes first because it sets the viewport's margins, and the layout is measured from the
    // viewport.
    PlaceReadout();
    UpdateLayout();
    if (m_bAlignEndPending) {
        GraphAlignPagedEnd(m_time, m_span);
        UpdateScrollBar();
    }
}

void CGraphView::keyPressEvent(QKeyEvent* pEvent) {
    // Asked first, since Home and the arrows have a second meaning with a zoom or with Ctrl; what
    // it declines scrolls the window.
    if (ZoomOrCursorKey(pEvent))
        return;
    GraphScrollRequest request = GSR_OTHER;
    switch (pEvent->key()) {
    case Qt::Key_PageUp:
        request = GSR_PAGE_LEFT;
        break;
    case Qt::Key_PageDown:
        request = GSR_PAGE_RIGHT;
        break;
    case Qt::Key_Home:
        request = GSR_TOP;
        break;
    case Qt::Key_End:
        request = GSR_BOTTOM;
        break;
    case Qt::Key_Left:
        request = GSR_LINE_LEFT;
        break;
    case Qt::Key_Right:
        request = GSR_LINE_RIGHT;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(pEvent);
        return;
    }
    ScrollBy(request);
}

// The graph scrolls only sideways: the wheel turned over it moves the window as over the bar.
void CGraphView::wheelEvent(QWheelEvent* pEvent) {
    const QPoint angle = pEvent->angleDelta();
    // With Ctrl the wheel zooms around the instant under the mouse.
    if (pEvent->modifiers() & Qt::ControlModifier) {
        // A purely sideways turn counts as well, when there is no vertical part.
        const int nDelta = angle.y() != 0 ? angle.y() : angle.x();
        // A notch forward gives 0.5 to the power 1, half the window; a notch back gives 2, double;
        // finer wheels give parts of a step, such as 0.71 for a delta of 60.
        if (const auto center = TimeAtPoint(pEvent->position().toPoint(), false); center && nDelta)
            ZoomAround(*center,
                       std::pow(ZOOM_STEP_FACTOR, static_cast<double>(nDelta) / WHEEL_NOTCH));
        pEvent->accept();
        return;
    }
    const QPoint pixels = pEvent->pixelDelta();
    const bool bVertical = std::abs(angle.y()) > std::abs(angle.x());
    // The bar takes a turn across itself only without a sideways part.
    QWheelEvent onBar(pEvent->position(), pEvent->globalPosition(),
                      bVertical ? QPoint(0, pixels.y()) : pixels,
                      bVertical ? QPoint(0, angle.y()) : angle, pEvent->buttons(),
                      pEvent->modifiers(), pEvent->phase(), pEvent->inverted(), pEvent->source());
    QCoreApplication::sendEvent(horizontalScrollBar(), &onBar);
    // A turn the bar ignored stays ignored here too, so a parent widget may still use it.
    pEvent->setAccepted(onBar.isAccepted());
}

// Lays the graph out afresh for the printable area and the printer's resolution, with a painter of
// its own, so the screen's layout is untouched. A zoomed window is printed as zoomed.
bool CGraphView::PrintPage(QPrinter& printer) {
    const QRect printable = printer.pageLayout().paintRectPixels(printer.resolution());
    const GraphArea area{printable.width(), printable.height(), printer.logicalDpiX(),
                         printer.logicalDpiY()};
    std::int64_t from = 0;
    std::int64_t to = 0;
    DrawWindow(from, to);
    CGraphPainter pagePainter(m_document.Table());
    std::vector<const CDatTable*> tables;
    QStringList names;
    for (const GraphFile& file : Files()) {
        tables.push_back(file.pTable);
        names.push_back(file.strName);
    }
    pagePainter.SetFiles(tables, names);
    pagePainter.Prepare(printer, area, m_settings, from, to);
    QPainter painter(&printer);
    // The constructor has already tried to begin printing; an inactive painter means the printer
    // did not start.
    if (!painter.isActive())
        return false;
    pagePainter.Draw(painter, m_document.GetTitle(), true);
    return true;
}

// Without a zoom one limit may come back as 0, meaning that it follows from the other and the
// span; ShownWindow fills it in.
void CGraphView::DrawWindow(std::int64_t& from, std::int64_t& to) const {
    if (m_zoom) {
        from = m_zoom->from;
        to = m_zoom->to;
        return;
    }
    GraphDrawWindow(m_time, from, to);
}

// From 1000000, an open end and a span of 3600 give an end of 1003600. As it reads m_span, the
// layout must be up to date.
void CGraphView::ShownWindow(std::int64_t& from, std::int64_t& to) const {
    DrawWindow(from, to);
    if (to == 0)
        to = from + m_span;
    else if (from == 0)
        from = to - m_span;
}

// Changes the zoom and, for a step, remembers the window before it. An empty optional means no
// zoom and is remembered like the others, so stepping back can end the zoom. An equal window does
// nothing and leaves no step.
void CGraphView::SetZoom(const std::optional<GraphZoomWindow>& zoom, bool bStep) {
    if (zoom == m_zoom)
        return;
    if (bStep)
        m_zoomSteps.push_back(m_zoom);
    m_zoom = zoom;
    UpdateLayout();
    viewport()->update();
}

// The instants are passed on as they come; after a drag to the left the first is the later one.
void CGraphView::ZoomTo(std::int64_t from, std::int64_t to) {
    SetZoom(GraphZoomBetween(from, to), true);
}

// Scales the window that is really shown, with its open end filled in, and passes the files' range
// along as the limits. Factors below 1 zoom in.
void CGraphView::ZoomAround(std::int64_t center, double factor) {
    std::int64_t from = 0;
    std::int64_t to = 0;
    ShownWindow(from, to);
    std::int64_t start = 0;
    std::int64_t end = 0;
    FilesRange(start, end);
    SetZoom(GraphZoomAround({from, to}, center, factor, start, end), true);
}

// Positive counts zoom in and negative ones out: 1 gives the factor 0.5, -1 gives 2. The cursor is
// the centre if there is one, otherwise the middle of the window.
void CGraphView::ZoomSteps(int nSteps) {
    std::int64_t from = 0;
    std::int64_t to = 0;
    ShownWindow(from, to);
    const std::int64_t center = m_cursor ? *m_cursor : from + (to - from) / 2;
    ZoomAround(center, std::pow(ZOOM_STEP_FACTOR, nSteps));
}

bool CGraphView::ZoomBack() {
    if (m_zoomSteps.empty())
        return false;
    // Copied before the pop, which destroys the element. It is then set without recording a step,
    // or going back would add a new entry each time.
    const std::optional<GraphZoomWindow> previous = m_zoomSteps.back();
    m_zoomSteps.pop_back();
    SetZoom(previous, false);
    return true;
}

void CGraphView::ZoomWholeFile() {
    std::int64_t start = 0;
    std::int64_t end = 0;
    FilesRange(start, end);
    // The minimum span keeps the window from being empty when the start and end coincide. This
    // counts as a step, so Backspace returns to the former window.
    SetZoom(GraphZoomWindow{start, std::max(end, start + GRAPH_MIN_ZOOM_SPAN)}, true);
}

// Needs a zoom to be set. The zoom is turned into a page of its own length, scrolled and turned
// back, so the span is kept. No step is recorded: Backspace after scrolling goes to the window
// before the last zoom.
bool CGraphView::ScrollZoom(GraphScrollRequest request, std::int64_t nThumb) {
    std::int64_t start = 0;
    std::int64_t end = 0;
    FilesRange(start, end);
    GraphTimeState paging = GraphZoomPaging(*m_zoom, start, end);
    const std::int64_t span = m_zoom->to - m_zoom->from;
    if (!GraphScrollBy(paging, m_scroll, request, nThumb, m_timeStep, span))
        return false;
    m_zoom = GraphZoomWindow{paging.windowStart, paging.windowStart + span};
    return true;
}

// Returns true when the key is used up; false lets keyPressEvent scroll with it or pass it on.
bool CGraphView::ZoomOrCursorKey(QKeyEvent* pEvent) {
    const bool bCtrl = pEvent->modifiers() & Qt::ControlModifier;
    switch (pEvent->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        // The plain keys page; with Ctrl they move the cursor.
        if (!bCtrl)
            return false;
        MoveCursor(pEvent->key() == Qt::Key_Right ? 1 : -1);
        return true;
    case Qt::Key_Backspace:
        ZoomBack();
        return true;
    case Qt::Key_Home:
        // Without a zoom, Home falls through to scrolling to the start.
        if (!m_zoom)
            return false;
        ZoomWholeFile();
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        ZoomSteps(1);
        return true;
    case Qt::Key_Minus:
        ZoomSteps(-1);
        return true;
    case Qt::Key_Escape:
        // With neither a drag nor a cursor to cancel, Escape is left to others, such as an
        // enclosing dialog.
        if (!m_nDragStartX && !m_cursor)
            return false;
        // With the start forgotten, the later release of the button neither zooms nor places the
        // cursor.
        m_nDragStartX.reset();
        m_pRubberBand->hide();
        ClearCursor();
        return true;
    default:
        return false;
    }
}

// Prepares again before mouse positions are converted, because the painter may last have been
// prepared for a different window or size. The device map is to be read after this call.
const GraphLayout& CGraphView::PreparedLayout() {
    std::int64_t from = 0;
    std::int64_t to = 0;
    DrawWindow(from, to);
    return m_painter.Prepare(*viewport(), ScreenArea(), m_settings, from, to);
}

// Gives no instant when the plot has no width or span, or when the point must be in the plot and
// isn't. Without that demand, a drag may end outside the plot.
std::optional<std::int64_t> CGraphView::TimeAtPoint(const QPoint& point, bool bInPlotOnly) {
    const GraphLayout& l = PreparedLayout();
    const GraphDeviceMap& map = m_painter.DeviceMap();
    if (l.W <= 0 || l.span <= 0)
        return std::nullopt;
    const bool bInPlot = point.x() >= map.X(l.x0) && point.x() <= map.X(l.xr) &&
                         point.y() >= map.Y(l.yt) && point.y() <= map.Y(l.yb);
    if (bInPlotOnly && !bInPlot)
        return std::nullopt;
    // Pixels are divided back into layout units: pixel 300 at 1.5 pixels a unit is unit 200.
    return GraphTimeAt(l, qRound(point.x() / map.pixelsPerUnitX));
}

void CGraphView::mousePressEvent(QMouseEvent* pEvent) {
    if (pEvent->button() != Qt::LeftButton || !TimeAtPoint(pEvent->position().toPoint(), true)) {
        QAbstractScrollArea::mousePressEvent(pEvent);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // Only the start is noted; whether this becomes a zoom or a cursor is decided on release.
    m_nDragStartX = pEvent->position().toPoint().x();
}

void CGraphView::mouseMoveEvent(QMouseEvent* pEvent) {
    const QPoint point = pEvent->position().toPoint();
    if (m_nDragStartX) {
        const GraphLayout& l = PreparedLayout();
        const GraphDeviceMap& map = m_painter.DeviceMap();
        // Held to the plot's edges, so the band doesn't run over the axes when the mouse leaves
        // the plot.
        const int x = std::clamp(point.x(), map.X(l.x0), map.X(l.xr));
        QRect band;
        band.setCoords(std::min(*m_nDragStartX, x), map.Y(l.yt), std::max(*m_nDragStartX, x),
                       map.Y(l.yb));
        m_pRubberBand->setGeometry(band);
        // Hidden for movements too short to zoom, by the same limit as on release, so a visible
        // band announces a zoom.
        m_pRubberBand->setVisible(std::abs(x - *m_nDragStartX) >= MIN_DRAG_PIXELS);
        return;
    }
    if (const auto t = TimeAtPoint(point, true))
        SetCursorAt(*t);
}

void CGraphView::mouseReleaseEvent(QMouseEvent* pEvent) {
    if (pEvent->button() != Qt::LeftButton || !m_nDragStartX) {
        QAbstractScrollArea::mouseReleaseEvent(pEvent);
        return;
    }
    const int nStart = *m_nDragStartX;
    // Cleared before the early returns below, so no path leaves a drag hanging.
    m_nDragStartX.reset();
    m_pRubberBand->hide();
    const QPoint point = pEvent->position().toPoint();
    const auto t = TimeAtPoint(point, false);
    if (!t)
        return;
    if (std::abs(point.x() - nStart) < MIN_DRAG_PIXELS) {
        SetCursorAt(*t);
        return;
    }
    // Both ends are converted in the same layout. Equal instants would make an empty window and
    // are ignored; that happens when a few pixels cover less than a second.
    const auto start = TimeAtPoint(QPoint(nStart, point.y()), false);
    if (start && *start != *t)
        ZoomTo(*start, *t);
}

// Snaps to the nearest record within the shown window: for instant 100, records at 95 and 104 in
// two files give 104. On a tie the earlier file wins. Without a record in the window the cursor
// goes away.
void CGraphView::SetCursorAt(std::int64_t t) {
    std::int64_t from = 0;
    std::int64_t to = 0;
    ShownWindow(from, to);
    // The nearest record of any of the files.
    std::optional<std::int64_t> nearest;
    for (const GraphFile& file : Files()) {
        const int i = GraphNearestRecord(*file.pTable, t, from, to);
        if (i < 0)
            continue;
        const std::int64_t recordTime = file.pTable->GetRecord(i).time;
        if (!nearest || std::llabs(recordTime - t) < std::llabs(*nearest - t))
            nearest = recordTime;
    }
    // Mouse moves that stay nearest to the same record cause no repaint.
    if (nearest == m_cursor)
        return;
    m_cursor = nearest;
    UpdateReadout();
    viewport()->update();
}

bool CGraphView::MoveCursor(int nDirection) {
    std::int64_t from = 0;
    std::int64_t to = 0;
    ShownWindow(from, to);
    // Without a cursor the first step lands on the window's first or last record.
    const std::int64_t t = m_cursor ? *m_cursor : nDirection > 0 ? from - 1 : to + 1;
    std::optional<std::int64_t> next;
    for (const GraphFile& file : Files()) {
        const int i = GraphStepRecord(*file.pTable, t, nDirection, from, to);
        if (i < 0)
            continue;
        const std::int64_t recordTime = file.pTable->GetRecord(i).time;
        // Takes the closest candidate in the direction of travel: going right from 100 with
        // records at 110 and 105, the cursor stops at 105 and visits 110 on the next step.
        if (!next || (nDirection > 0 ? recordTime < *next : recordTime > *next))
            next = recordTime;
    }
    // At the last record in that direction the cursor stays where it is.
    if (!next)
        return false;
    m_cursor = next;
    UpdateReadout();
    viewport()->update();
    return true;
}

void CGraphView::ClearCursor() {
    if (!m_cursor)
        return;
    m_cursor.reset();
    UpdateReadout();
    viewport()->update();
}

// Writes one line per file, each from that file's own nearest record, which may lie at another
// instant than the cursor.
void CGraphView::UpdateReadout() {
    const std::vector<GraphFile> files = Files();
    std::int64_t from = 0;
    std::int64_t to = 0;
    ShownWindow(from, to);
    // A cursor the window has left goes.
    if (m_cursor && (*m_cursor < from || *m_cursor > to))
        m_cursor.reset();
    QStringList lines;
    if (!m_cursor) {
        lines << QStringLiteral("Kursor: wskaż wykres myszą albo Ctrl+strzałka w lewo lub w prawo");
    } else {
        for (const GraphFile& file : files) {
            const QString strPrefix =
                files.size() > 1 ? file.strName + QStringLiteral(":  ") : QString();
            const int i = GraphNearestRecord(*file.pTable, *m_cursor, from, to);
            lines << strPrefix + (i < 0 ? QStringLiteral("brak rekordów w oknie")
                                        : QString::fromStdString(GraphReadoutLine(
                                              file.pTable->GetRecord(i), m_settings)));
        }
    }
    m_pReadout->setText(lines.join(QLatin1Char('\n')));
    // Counted by files, not by the text shown, so the strip keeps its height when the cursor comes
    // and goes.
    const int nLines = std::max<int>(1, static_cast<int>(files.size()));
    if (nLines != m_nReadoutLines) {
        // Stored before PlaceReadout, whose new margins can resize the viewport and lead back here
        // through resizeEvent; the nested call then finds the counts equal and stops.
        m_nReadoutLines = nLines;
        PlaceReadout();
    }
}

// Reserves the strip above the viewport and lays the label into it, inside the frame. Two lines of
// 16 pixels need 2 * 16 + 2 * 3 = 38.
void CGraphView::PlaceReadout() {
    const int nHeight =
        std::max(1, m_nReadoutLines) * m_pReadout->fontMetrics().lineSpacing() + 2 * READOUT_MARGIN;
    setViewportMargins(0, nHeight, 0, 0);
    const int nFrame = frameWidth();
    m_pReadout->setGeometry(nFrame, nFrame, width() - 2 * nFrame, nHeight);
}

// Describes the window as shown, zoom included, with an open end filled in, for the quantities the
// settings show. File names head the parts only when there are several files.
QString CGraphView::StatisticsText() const {
    std::int64_t from = 0;
    std::int64_t to = 0;
    ShownWindow(from, to);
    const std::vector<GraphFile> files = Files();
    std::string strText = GraphStatisticsHeading(from, to) + "\n";
    for (const GraphFile& file : files) {
        const GraphFileStatistics stats =
            ComputeGraphStatistics(*file.pTable, m_settings, from, to);
        strText +=
            "\n" + GraphStatisticsText(files.size() > 1 ? file.strName.toStdString() : "", stats);
    }
    return QString::fromStdString(strText);
}
