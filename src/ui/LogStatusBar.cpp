#include "ui/LogStatusBar.h"

#include "ui/controls/Pictures.h"

#include <QEvent>
#include <QLabel>

namespace {

// String 101: it only gives the pane its width.
const QString PANE_WIDTH_TEXT = QStringLiteral("Brak połączenia");

} // namespace

CLogStatusBar::CLogStatusBar(QWidget* pParent) : QStatusBar(pParent) {
    setObjectName(QString::number(AFX_IDW_STATUS_BAR));
    m_pLogPane = new QLabel(this);
    m_pLogPane->setObjectName(QString::number(IDS_LOG_PANE));
    m_pLogPane->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    addPermanentWidget(m_pLogPane);
    UpdatePane();
}

void CLogStatusBar::SetPicture(bool bShow) {
    if (bShow == m_bShowPicture)
        return;
    m_bShowPicture = bShow;
    UpdatePane();
    m_pLogPane->repaint();
}

void CLogStatusBar::SetWarning(bool bWarning) {
    // Named while warnings wait, through both phases of the blink, so that a screen reader
    // is not told of a change every second; an empty pane says nothing.
    const QString strName = bWarning ? QStringLiteral("Sprawdź log") : QString();
    if (m_pLogPane->accessibleName() != strName)
        m_pLogPane->setAccessibleName(strName);
}

void CLogStatusBar::changeEvent(QEvent* pEvent) {
    QStatusBar::changeEvent(pEvent);
    // Another font changes the pane's width.
    if (pEvent->type() == QEvent::FontChange)
        UpdatePane();
}

void CLogStatusBar::UpdatePane() {
    const int nWidth = fontMetrics().horizontalAdvance(PANE_WIDTH_TEXT);
    m_pLogPane->setFixedWidth(nWidth);
    m_pLogPane->setMinimumHeight(LOG_WARNING_HEIGHT);
    // The picture keeps its top-left corner at the pane's and is cut at its edges.
    m_pLogPane->setPixmap(m_bShowPicture ? LogWarningPicture(devicePixelRatioF()) : QPixmap());
    m_pLogPane->setToolTip(m_bShowPicture ? QStringLiteral("Sprawdź log") : QString());
}
