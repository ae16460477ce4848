#pragma once
// Desktop notifications through the notification service of the session bus
// (org.freedesktop.Notifications). Each notification belongs to a key (a concentrator's
// position in the list) and replaces the last one shown for that key, so that a line that
// comes and goes does not fill the screen; clicking one tells its key.
//
// Calls are asynchronous: a hung service never holds up the window. A key's notifications go
// out one after another, each once the service has said which number the one before got, so
// that it can be replaced. Without a session bus or without the service nothing is shown;
// the first failure of the run is told once to fnNote (raport.log), the rest are silent.
//
// User-interface thread only.

#include "ui/AlertTexts.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <string>

class QDBusError;
class QDBusPendingCallWatcher;

inline const QString NOTIFY_SERVICE = QStringLiteral("org.freedesktop.Notifications");
inline const QString NOTIFY_PATH = QStringLiteral("/org/freedesktop/Notifications");
inline const QString NOTIFY_INTERFACE = QStringLiteral("org.freedesktop.Notifications");
// The action a click on the notification itself invokes.
inline const QString NOTIFY_DEFAULT_ACTION = QStringLiteral("default");
// The hint's values: normal and critical.
inline constexpr unsigned char NOTIFY_URGENCY_NORMAL = 1;
inline constexpr unsigned char NOTIFY_URGENCY_CRITICAL = 2;
// How long the service may take to answer.
inline constexpr int NOTIFY_CALL_TIMEOUT_MS = 5000;

class CDesktopNotifier : public QObject {
    Q_OBJECT
public:
    CDesktopNotifier(const QDBusConnection& bus, std::function<void(const std::string&)> fnNote,
                     QObject* pParent = nullptr);

    // Shows the notice, in place of the last one of nKey.
    void Show(int nKey, const AlertNotice& notice);
    // No call is waiting for the service's answer.
    bool IsIdle() const;

signals:
    // The notification of nKey was clicked.
    void Clicked(int nKey);

private:
    struct KeyState {
        unsigned nShownId = 0; // the service's number of the last one shown; 0 for none
        bool bWaiting = false; // a call is waiting for its answer
        std::deque<AlertNotice> queue;
    };

    // Whether the service reads the body as markup, in which a name's "<" or "&" would be
    // taken for a tag: asked once, before the first notification goes out.
    enum Markup { MARKUP_UNKNOWN, MARKUP_ASKING, MARKUP_NO, MARKUP_YES };

    void AskCapabilities();
    void OnCapabilities(QDBusPendingCallWatcher* pWatcher);
    void SendNext(int nKey);
    void OnAnswer(int nKey, QDBusPendingCallWatcher* pWatcher);
    void Failed(const QDBusError& error);
    void Note(const QString& strReason);

private slots:
    // From the service: a notification's action was invoked, or it was closed.
    void OnActionInvoked(uint nId, const QString& strAction);
    void OnNotificationClosed(uint nId, uint nReason);

private:
    QDBusConnection m_bus;
    std::function<void(const std::string&)> m_fnNote;
    bool m_bNoted = false;
    Markup m_markup = MARKUP_UNKNOWN;
    std::map<int, KeyState> m_keys;
    // Every number the service gave, with its key: a server that keeps old notifications
    // in a list may report a click on one that has been replaced since.
    std::map<uint, int> m_idKeys;
};
