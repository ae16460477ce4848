#pragma once
// The desktop side of the alerts: once a second it looks at every concentrator of the list,
// hands the look to the tracker, shows each event the tracker finds as a desktop
// notification (unless the user switched them off in "Opcje"), and keeps the tray icon
// up to date. A click on a notification asks for its concentrator's live tab.
//
// User-interface thread only. Made after the concentrators are opened, and destroyed before
// they are closed.

#include "ui/AlertTracker.h"

#include <QObject>
#include <QTimer>

#include <functional>

class CAppCore;
class CConcentratorList;
class CDesktopNotifier;
class CTrayIcon;
class QDBusConnection;

inline constexpr int ALERT_CHECK_PERIOD_MS = 1000;

class CDesktopAlerts : public QObject {
    Q_OBJECT
public:
    // Notifications go through bus, notes about them to the core's event log.
    CDesktopAlerts(CAppCore& core, const CConcentratorList& concentrators,
                   const QDBusConnection& bus, QObject* pParent = nullptr);
    ~CDesktopAlerts() override;

    // Starts the looks, and shows the tray icon where the desktop has a tray.
    void Start();
    // One look at every concentrator (the timer's work).
    void Check();

    CAlertTracker& Tracker() { return m_tracker; }
    CDesktopNotifier* Notifier() const { return m_pNotifier; }
    CTrayIcon* Tray() const { return m_pTray; }

signals:
    // A notification of the concentrator at nIndex in the list was clicked.
    void ConcentratorClicked(int nIndex);

private:
    CAppCore& m_core;
    const CConcentratorList& m_concentrators;
    CAlertTracker m_tracker;
    CDesktopNotifier* m_pNotifier = nullptr;
    CTrayIcon* m_pTray = nullptr;
    QTimer m_timer;
};
