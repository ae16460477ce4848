#include "ui/DocTemplate.h"

#include <QMdiArea>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <algorithm>
#include <vector>

namespace {

// The cascade's step: a title bar, so that the caption of every window below stays in sight.
int CascadeStep(const QMdiSubWindow& window) {
    QStyleOptionTitleBar option;
    option.initFrom(&window);
    constexpr int MIN_STEP = 8;
    return std::max(MIN_STEP,
                    window.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &window));
}

} // namespace

void CDocument::SetTitle(const QString& strTitle) {
    if (strTitle == m_strTitle)
        return;
    m_strTitle = strTitle;
    emit TitleChanged(m_strTitle);
}

CChildFrame::CChildFrame(CDocument* pDocument, int nMenuId)
    : m_pDocument(pDocument), m_nMenuId(nMenuId) {
    // A closed window is gone with its document and view.
    setAttribute(Qt::WA_DeleteOnClose);
    m_pDocument->setParent(this);
    setWindowTitle(m_pDocument->GetTitle());
    connect(m_pDocument, &CDocument::TitleChanged, this, &QWidget::setWindowTitle);
}

QSize CChildFrame::InitialSize(const QSize& /*available*/) const {
    return sizeHint();
}

void CChildFrame::TakeInitialSize(const QSize& available) {
    // The borders and the title bar are known once the window is in its area.
    ensurePolished();
    resize(InitialSize(available).boundedTo(available).expandedTo(minimumSizeHint()));
    m_bSized = true;
}

void CChildFrame::showEvent(QShowEvent* pEvent) {
    if (!m_bSized && !isMaximized()) {
        if (const QMdiArea* pArea = mdiArea())
            TakeInitialSize(pArea->viewport()->size());
    }
    m_bSized = true;
    QMdiSubWindow::showEvent(pEvent);
}

void PlaceNewWindow(QMdiArea& area, CChildFrame& frame) {
    const QSize available = area.viewport()->size();
    frame.TakeInitialSize(available);
    const int nStep = CascadeStep(frame);
    const QSize room = available - frame.size();
    const int nPlaces = 1 + std::max(0, std::min(room.width(), room.height()) / nStep);
    std::vector<QPoint> taken;
    for (const QMdiSubWindow* pWindow : area.subWindowList()) {
        if (pWindow != &frame && pWindow->isVisible() && !pWindow->isMinimized())
            taken.push_back(pWindow->isMaximized() ? QPoint() : pWindow->pos());
    }
    int nPlace = 0;
    while (nPlace < nPlaces && std::find(taken.begin(), taken.end(),
                                         QPoint(nPlace * nStep, nPlace * nStep)) != taken.end())
        ++nPlace;
    if (nPlace == nPlaces) // every place taken: round again
        nPlace = static_cast<int>(taken.size()) % nPlaces;
    frame.move(nPlace * nStep, nPlace * nStep);
}

CDocTemplate::CDocTemplate(int nResourceId, QString strDocName, FrameMaker fnMakeFrame)
    : m_nResourceId(nResourceId), m_strDocName(std::move(strDocName)),
      m_fnMakeFrame(std::move(fnMakeFrame)) {}

CChildFrame* CDocTemplate::OpenDocumentFile(QMdiArea* pArea, const QString& strPath) const {
    CChildFrame* pFrame = m_fnMakeFrame ? m_fnMakeFrame(strPath) : nullptr;
    if (!pFrame)
        return nullptr;
    // The window the new one opens over: the current one, also while the program's window
    // is not the active one (a dialog made the new window).
    QMdiSubWindow* pUnder = pArea->currentSubWindow();
    const bool bMaximised = pUnder && pUnder->isMaximized();
    pArea->addSubWindow(pFrame);
    PlaceNewWindow(*pArea, *pFrame);
    if (bMaximised && pFrame->windowFlags().testFlag(Qt::WindowMaximizeButtonHint)) {
        pFrame->showMaximized();
    } else {
        if (bMaximised)
            pUnder->showNormal();
        pFrame->show();
    }
    pArea->setActiveSubWindow(pFrame);
    return pFrame;
}
