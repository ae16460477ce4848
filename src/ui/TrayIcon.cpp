/*
 * Keeps a tray icon with its menu in step with the latest alert summary. Menu entries and clicks
 * on the icon only emit signals, which the owner connects to the real work. The constructor builds
 * menu and icon and applies an empty summary, so the icon has a picture and a tooltip before
 * ShowWhereAvailable shows it.
 */
#include "ui/TrayIcon.h"

#include "ui/AlertTexts.h"
#include "ui/controls/Pictures.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

// Each action's text is also what a screen reader says of it: the same words, also as
// the tooltip of a menu that shows tooltips.
QAction* AddAction(QMenu& menu, const QString& strText) {
    QAction* pAction = menu.addAction(strText);
    // The text is copied because remove() works in place: "&Log zdarzeń..." keeps its mnemonic in
    // the menu and becomes "Log zdarzeń..." in the tooltip.
    pAction->setToolTip(QString(strText).remove(u'&'));
    pAction->setStatusTip(pAction->toolTip());
    return pAction;
}

} // namespace

CTrayIcon::CTrayIcon(QObject* pParent) : QObject(pParent) {
    // The menu belongs to no window: the tray shows it on its own.
    m_pMenu = new QMenu;
    m_pMenu->setTitle(QStringLiteral("Orvex"));
    m_pMenu->setAccessibleName(QStringLiteral("Orvex"));
    m_pShow = AddAction(*m_pMenu, QStringLiteral("&Pokaż okno programu"));
    m_pLog = AddAction(*m_pMenu, QStringLiteral("&Log zdarzeń..."));
    m_pMenu->addSeparator();
    m_pExit = AddAction(*m_pMenu, QStringLiteral("&Wyjście"));
    connect(m_pShow, &QAction::triggered, this, &CTrayIcon::ShowMainWindow);
    connect(m_pLog, &QAction::triggered, this, &CTrayIcon::ShowLog);
    connect(m_pExit, &QAction::triggered, this, &CTrayIcon::Exit);

    m_pIcon = new QSystemTrayIcon(this);
    m_pIcon->setContextMenu(m_pMenu);
    connect(m_pIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Other reasons, such as the request for the context menu, do not bring up the
                // window.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    emit ShowMainWindow();
            });
    SetSummary({});
}

CTrayIcon::~CTrayIcon() {
    // The menu has no parent and setContextMenu() does not take ownership, so it is deleted here;
    // its actions go with it.
    delete m_pMenu;
}

bool CTrayIcon::ShowWhereAvailable() {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    m_pIcon->show();
    return true;
}

void CTrayIcon::SetSummary(const AlertSummary& summary) {
    // m_level starts as LEVEL_OK, so without m_bSummarised a first summary at that level would
    // look unchanged and leave the icon without a picture.
    if (!m_bSummarised || summary.level != m_level) {
        m_level = summary.level;
        m_pIcon->setIcon(TrayIcon(m_level));
    }
    m_bSummarised = true;
    const QString strToolTip = QString::fromStdString(AlertSummaryText(summary));
    if (strToolTip != m_pIcon->toolTip())
        m_pIcon->setToolTip(strToolTip);
}

QString CTrayIcon::ToolTip() const {
    return m_pIcon->toolTip();
}
