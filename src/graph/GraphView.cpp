#include "graph/GraphView.h"

#include "graph/GraphDoc.h"
#include "graph/GraphSettingsDlg.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QSvgGenerator>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace {

// How often the shown files are looked at for appended records.
constexpr int FOLLOW_PERIOD_MS = 500;

int ToScrollInt(std::int64_t n) {
    return static_cast<int>(std::clamp<std::int64_t>(n, 0, INT_MAX));
}

} // namespace

CGraphView::CGraphView(CGraphDoc& document, CIniFile& store, QWidget* pParent)
    : QAbstractScrollArea(pParent), m_document(document), m_store(store),
      m_fnExec([](CGraphSettingsDlg& dialog) { return dialog.exec() == QDialog::Accepted; }),
      m_painter(document.Table()) {
    setAccessibleName(QStringLiteral("Wykres"));
    setFocusPolicy(Qt::StrongFocus);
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
    LoadGraphSettings(m_store, m_settings);
    GraphFileRange(m_document.Table(), std::time(nullptr), m_time.rangeStart, m_time.rangeEnd);
    // A file being recorded grows while it is shown.
    m_pFollowTimer = new QTimer(this);
    m_pFollowTimer->setInterval(FOLLOW_PERIOD_MS);
    connect(m_pFollowTimer, &QTimer::timeout, this, &CGraphView::FollowFiles);
    m_pFollowTimer->start();
}

CGraphView::~CGraphView() = default;

void CGraphView::SetDialogRunner(std::function<bool(CGraphSettingsDlg&)> fnExec) {
    m_fnExec = std::move(fnExec);
}

bool CGraphView::EditGraphSettings(QWidget* pDialogParent) {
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
    SaveGraphSettings(m_store, m_settings);
    UpdateLayout();
    GraphAlignPagedEnd(m_time, m_span);
    UpdateScrollBar();
    m_bAlignEndPending = !isVisible() && m_time.mode == TIME_TO_PAGED;
    viewport()->update();
    return true;
}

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

int CGraphView::AddFiles(const QStringList& paths, IRecordingContext& context,
                         const std::function<void()>& fnShowLog) {
    int nAdded = 0;
    for (const QString& strPath : paths) {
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

bool CGraphView::ShowsEnd(std::int64_t rangeEnd) const {
    if (m_time.mode == TIME_FROM_TO)
        return m_time.rangeEnd >= rangeEnd;
    return m_time.windowStart + m_span >= rangeEnd;
}

void CGraphView::FollowFiles() {
    std::int64_t oldStart = 0;
    std::int64_t oldEnd = 0;
    FilesRange(oldStart, oldEnd);
    const bool bAtEnd = ShowsEnd(oldEnd);
    bool bChanged = false;
    const std::size_t nFiles = m_added.size() + 1;
    for (std::size_t f = 0; f < nFiles; ++f) {
        switch (MutableTable(f).Follow(FilePath(f).toStdString())) {
        case DAT_APPENDED:
            m_painter.TakeAppended(static_cast<int>(f));
            bChanged = true;
            break;
        case DAT_APPENDED_MERGED:
        case DAT_RELOADED:
            m_painter.Invalidate();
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
            const std::int64_t step = m_timeStep > 0 ? m_timeStep : 1;
            const std::int64_t shift = (end - m_time.rangeEnd + step - 1) / step * step;
            m_time.windowFrom = m_time.rangeStart += shift;
            m_time.windowTo = m_time.rangeEnd += shift;
        }
    } else {
        m_time.rangeStart = start;
        m_time.rangeEnd = end;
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
    QImage image((QSizeF(viewport()->size()) * ratio).toSize(),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    constexpr double INCHES_PER_METRE = 1 / 0.0254;
    image.setDotsPerMeterX(qRound(area.nDpiX * INCHES_PER_METRE));
    image.setDotsPerMeterY(qRound(area.nDpiY * INCHES_PER_METRE));
    image.fill(Qt::white);
    QPainter painter(&image);
    m_painter.Draw(painter, m_document.GetTitle());
    return image;
}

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
    if (!painter.begin(&generator))
        return false;
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    svgPainter.Draw(painter, m_document.GetTitle());
    return painter.end();
}

GraphArea CGraphView::ScreenArea() const {
    const QWidget* pViewport = viewport();
    return {pViewport->width(), pViewport->height(), pViewport->logicalDpiX(),
            pViewport->logicalDpiY()};
}

void CGraphView::UpdateLayout() {
    std::int64_t from = 0;
    std::int64_t to = 0;
    GraphDrawWindow(m_time, from, to);
    const GraphLayout& layout = m_painter.Prepare(*viewport(), ScreenArea(), m_settings, from, to);
    m_timeStep = layout.timeStep;
    m_span = layout.span;
    UpdateScrollBar();
}

void CGraphView::UpdateScrollBar() {
    m_scroll = GraphScrollFor(m_time, m_timeStep, m_span);
    m_bSettingScrollBar = true;
    horizontalScrollBar()->setRange(0, ToScrollInt(m_scroll.nMax));
    horizontalScrollBar()->setValue(ToScrollInt(m_scroll.nPos));
    // The thumb is as long as the window is against the file.
    horizontalScrollBar()->setPageStep(
        m_timeStep > 0 ? std::max(1, ToScrollInt(m_span / m_timeStep)) : 1);
    m_bSettingScrollBar = false;
}

bool CGraphView::ScrollBy(GraphScrollRequest request, std::int64_t nThumb) {
    if (!GraphScrollBy(m_time, m_scroll, request, nThumb, m_timeStep, m_span))
        return false;
    m_bSettingScrollBar = true;
    horizontalScrollBar()->setValue(ToScrollInt(m_scroll.nPos));
    m_bSettingScrollBar = false;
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
    const int nThumb = pBar->sliderPosition();
    ScrollBy(request, nThumb);
    // The bar shows where the window is, not where the bar's own step would have put it.
    pBar->setSliderPosition(ToScrollInt(m_scroll.nPos));
}

void CGraphView::paintEvent(QPaintEvent* /*pEvent*/) {
    m_bAlignEndPending = false; // the view has the size it is seen at
    std::int64_t from = 0;
    std::int64_t to = 0;
    GraphDrawWindow(m_time, from, to);
    const GraphArea area = ScreenArea();
    m_painter.Prepare(*viewport(), area, m_settings, from, to);
    // A repaint without a change (another window moved over this one) shows the kept picture.
    const qreal ratio = viewport()->devicePixelRatioF();
    const QSize pixels = (QSizeF(viewport()->size()) * ratio).toSize();
    if (m_picture.size() != pixels || m_nPictureGeneration != m_painter.Generation()) {
        if (m_picture.size() != pixels)
            m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_picture.setDevicePixelRatio(ratio);
        // The picture takes the window's resolution, so the graph font comes out as there.
        constexpr double INCHES_PER_METRE = 1 / 0.0254;
        m_picture.setDotsPerMeterX(qRound(area.nDpiX * INCHES_PER_METRE));
        m_picture.setDotsPerMeterY(qRound(area.nDpiY * INCHES_PER_METRE));
        m_picture.fill(Qt::white);
        QPainter picture(&m_picture);
        m_painter.Draw(picture, m_document.GetTitle());
        m_nPictureGeneration = m_painter.Generation();
    }
    QPainter painter(viewport());
    painter.drawImage(0, 0, m_picture);
}

void CGraphView::resizeEvent(QResizeEvent* pEvent) {
    QAbstractScrollArea::resizeEvent(pEvent);
    UpdateLayout();
    if (m_bAlignEndPending) {
        GraphAlignPagedEnd(m_time, m_span);
        UpdateScrollBar();
    }
}

void CGraphView::keyPressEvent(QKeyEvent* pEvent) {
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
    const QPoint pixels = pEvent->pixelDelta();
    const bool bVertical = std::abs(angle.y()) > std::abs(angle.x());
    // The bar takes a turn across itself only without a sideways part.
    QWheelEvent onBar(pEvent->position(), pEvent->globalPosition(),
                      bVertical ? QPoint(0, pixels.y()) : pixels,
                      bVertical ? QPoint(0, angle.y()) : angle, pEvent->buttons(),
                      pEvent->modifiers(), pEvent->phase(), pEvent->inverted(), pEvent->source());
    QCoreApplication::sendEvent(horizontalScrollBar(), &onBar);
    pEvent->setAccepted(onBar.isAccepted());
}

bool CGraphView::PrintPage(QPrinter& printer) {
    const QRect printable = printer.pageLayout().paintRectPixels(printer.resolution());
    const GraphArea area{printable.width(), printable.height(), printer.logicalDpiX(),
                         printer.logicalDpiY()};
    std::int64_t from = 0;
    std::int64_t to = 0;
    GraphDrawWindow(m_time, from, to);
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
    if (!painter.isActive())
        return false;
    pagePainter.Draw(painter, m_document.GetTitle(), true);
    return true;
}
