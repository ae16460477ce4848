#pragma once
// The program's icon in the desktop's tray, where the desktop has one: its picture sums up
// how the installation stands (all well, a warning, no communication, an alarm), its tooltip
// says it in words and counts, and its menu shows the main window, opens the event log and
// ends the program. A click on the icon shows the main window as well.
//
// User-interface thread only.

#include "ui/AlertTracker.h"

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QSystemTrayIcon;

class CTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit CTrayIcon(QObject* pParent = nullptr);
    ~CTrayIcon() override;

    // Shows the icon when the desktop has a tray; true when it is shown.
    bool ShowWhereAvailable();
    // Brings the picture and the tooltip up to date.
    void SetSummary(const AlertSummary& summary);

    AlertLevel Level() const { return m_level; }
    QString ToolTip() const;
    QSystemTrayIcon* Icon() const { return m_pIcon; }
    QMenu* Menu() const { return m_pMenu; }
    QAction* ShowAction() const { return m_pShow; }
    QAction* LogAction() const { return m_pLog; }
    QAction* ExitAction() const { return m_pExit; }

signals:
    void ShowMainWindow();
    void ShowLog();
    void Exit();

private:
    QSystemTrayIcon* m_pIcon = nullptr;
    QMenu* m_pMenu = nullptr;
    QAction* m_pShow = nullptr;
    QAction* m_pLog = nullptr;
    QAction* m_pExit = nullptr;
    AlertLevel m_level = LEVEL_OK;
    bool m_bSummarised = false;
};
