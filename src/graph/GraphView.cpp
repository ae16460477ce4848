#include "graph/GraphView.h"

#include "graph/GraphDoc.h"
#include "graph/GraphSettingsDlg.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace {

int ToScrollInt(std::int64_t n) {
    return static_cast<int>(std::clamp<std::int64_t>(n, 0, INT_MAX));
}

} // namespace

CGraphView::CGraphView(const CGraphDoc& document, CIniFile& store, QWidget* pParent)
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
}

void CGraphView::SetDialogRunner(std::function<bool(CGraphSettingsDlg&)> fnExec) {
    m_fnExec = std::move(fnExec);
}

bool CGraphView::EditGraphSettings(QWidget* pDialogParent) {
    const GraphSettings previousSettings = m_settings;
    const GraphTimeState previousTime = m_time;
    LoadGraphSettings(m_store, m_settings);
    GraphFileRange(m_document.Table(), std::time(nullptr), m_time.rangeStart, m_time.rangeEnd);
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
    return {GraphFile{m_document.GetTitle(), &m_document.Table()}};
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
    pagePainter.Prepare(printer, area, m_settings, from, to);
    QPainter painter(&printer);
    if (!painter.isActive())
        return false;
    pagePainter.Draw(painter, m_document.GetTitle(), true);
    return true;
}
