/*
 * Sends notices to the notification service over D-Bus, one call at a time for each key. Show
 * queues a notice; the first one makes AskCapabilities find out about markup, and the answer
 * starts the waiting queues. SendNext then takes one notice and calls Notify, and OnAnswer keeps
 * the number received and calls SendNext again until the queue is empty. m_keys holds each key's
 * queue and last number, while m_idKeys leads from a number back to its key when the service
 * reports a click or a closing.
 */
#include "ui/DesktopNotifier.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString NOTIFY_APP_NAME = QStringLiteral("Orvex");
// The program's icon and desktop entry, as installed.
const QString NOTIFY_ICON = QStringLiteral("orvex");
const QString NOTIFY_DESKTOP_ENTRY = QStringLiteral("orvex");
// The text of the default action, for servers that show it as a button.
const QString NOTIFY_DEFAULT_LABEL = QStringLiteral("Pokaż");
// The server decides how long a notification stays.
constexpr int NOTIFY_EXPIRE_DEFAULT = -1;
// How many of the service's numbers are kept for clicks on older notifications.
constexpr std::size_t NOTIFY_KNOWN_IDS = 256;

} // namespace

CDesktopNotifier::CDesktopNotifier(const QDBusConnection& bus,
                                   std::function<void(const std::string&)> fnNote, QObject* pParent)
    : QObject(pParent), m_bus(bus), m_fnNote(std::move(fnNote)) {
    if (!m_bus.isConnected())
        return;
    // D-Bus signals are connected by slot signature, so the slots' argument types must match the
    // signals': uint and string here, two uints for the closing.
    m_bus.connect(NOTIFY_SERVICE, NOTIFY_PATH, NOTIFY_INTERFACE, QStringLiteral("ActionInvoked"),
                  this, SLOT(OnActionInvoked(uint, QString)));
    m_bus.connect(NOTIFY_SERVICE, NOTIFY_PATH, NOTIFY_INTERFACE,
                  QStringLiteral("NotificationClosed"), this,
                  SLOT(OnNotificationClosed(uint, uint)));
}

void CDesktopNotifier::Show(int nKey, const AlertNotice& notice) {
    if (!m_bus.isConnected()) {
        Note(QStringLiteral("brak magistrali sesji D-Bus"));
        return;
    }
    KeyState& key = m_keys[nKey];
    // Queued in every state: while an answer is awaited nothing is sent from here, and
    // OnCapabilities or OnAnswer picks the notice up later.
    key.queue.push_back(notice);
    if (m_markup == MARKUP_UNKNOWN)
        AskCapabilities();
    else if (m_markup != MARKUP_ASKING && !key.bWaiting)
        SendNext(nKey);
}

bool CDesktopNotifier::IsIdle() const {
    if (m_markup == MARKUP_ASKING)
        return false;
    for (const auto& [nKey, key] : m_keys) {
        if (key.bWaiting || !key.queue.empty())
            return false;
    }
    return true;
}

void CDesktopNotifier::AskCapabilities() {
    // Set before the call, so that notices arriving meanwhile are only queued and do not ask
    // again.
    m_markup = MARKUP_ASKING;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        NOTIFY_SERVICE, NOTIFY_PATH, NOTIFY_INTERFACE, QStringLiteral("GetCapabilities"));
    auto* pWatcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(call, NOTIFY_CALL_TIMEOUT_MS), this);
    connect(pWatcher, &QDBusPendingCallWatcher::finished, this, &CDesktopNotifier::OnCapabilities);
}

void CDesktopNotifier::OnCapabilities(QDBusPendingCallWatcher* pWatcher) {
    // The watcher is the sender of the signal being handled, so it may only be deleted later, from
    // the event loop.
    pWatcher->deleteLater();
    const QDBusPendingReply<QStringList> reply = *pWatcher;
    if (reply.isError()) {
        Failed(reply.error());
        // Asked again with the next notification: the service may have come meanwhile.
        m_markup = MARKUP_UNKNOWN;
        // Dropped rather than kept, or old alerts would appear whenever the service came up.
        for (auto& [nKey, key] : m_keys)
            key.queue.clear();
        return;
    }
    m_markup = reply.value().contains(QStringLiteral("body-markup")) ? MARKUP_YES : MARKUP_NO;
    // Starts one call for each key with notices; the rest of its queue follows from OnAnswer.
    for (auto& [nKey, key] : m_keys) {
        if (!key.bWaiting && !key.queue.empty())
            SendNext(nKey);
    }
}

void CDesktopNotifier::SendNext(int nKey) {
    KeyState& key = m_keys[nKey];
    if (key.queue.empty())
        return;
    // A copy, because pop_front destroys the element.
    const AlertNotice notice = key.queue.front();
    key.queue.pop_front();

    QString strBody = QString::fromStdString(notice.strBody);
    // Escaped only for a service that reads markup; another would show the escapes themselves,
    // "&amp;" in place of "&".
    if (m_markup == MARKUP_YES)
        strBody = strBody.toHtmlEscaped();
    QVariantMap hints;
    // The urgency hint must travel as a D-Bus byte; a plain int in the variant would be sent as a
    // 32-bit number.
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue<uchar>(notice.bUrgent ? NOTIFY_URGENCY_CRITICAL
                                                           : NOTIFY_URGENCY_NORMAL));
    hints.insert(QStringLiteral("desktop-entry"), NOTIFY_DESKTOP_ENTRY);
    QDBusMessage call = QDBusMessage::createMethodCall(NOTIFY_SERVICE, NOTIFY_PATH,
                                                       NOTIFY_INTERFACE, QStringLiteral("Notify"));
    // Notify takes its arguments by position, in this order and with these types. nShownId names
    // the notification to replace, and 0 asks for a new one.
    call << NOTIFY_APP_NAME << key.nShownId << NOTIFY_ICON
         << QString::fromStdString(notice.strSummary) << strBody
         << QStringList{NOTIFY_DEFAULT_ACTION, NOTIFY_DEFAULT_LABEL} << hints
         << NOTIFY_EXPIRE_DEFAULT;
    key.bWaiting = true;
    auto* pWatcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(call, NOTIFY_CALL_TIMEOUT_MS), this);
    // The reply does not tell which key it is for, so the lambda carries nKey along.
    connect(pWatcher, &QDBusPendingCallWatcher::finished, this,
            [this, nKey](QDBusPendingCallWatcher* pDone) { OnAnswer(nKey, pDone); });
}

void CDesktopNotifier::OnAnswer(int nKey, QDBusPendingCallWatcher* pWatcher) {
    pWatcher->deleteLater();
    const QDBusPendingReply<uint> reply = *pWatcher;
    KeyState& key = m_keys[nKey];
    // Cleared whether the call worked or failed; left set, it would hold back the key's later
    // notices for good.
    key.bWaiting = false;
    if (reply.isError()) {
        Failed(reply.error());
    } else {
        key.nShownId = reply.value();
        // Added beside the key's older numbers, so that a click on one of those still finds the
        // key.
        m_idKeys[key.nShownId] = nKey;
        // Servers number upwards: the oldest go first once there are many.
        while (m_idKeys.size() > NOTIFY_KNOWN_IDS)
            m_idKeys.erase(m_idKeys.begin());
    }
    // Also after an error: the failed notice is not sent again, but those behind it still get
    // their turn.
    SendNext(nKey);
}

void CDesktopNotifier::Failed(const QDBusError& error) {
    if (error.type() == QDBusError::ServiceUnknown)
        Note(QStringLiteral("brak usługi powiadomień (%1)").arg(NOTIFY_SERVICE));
    else
        Note(QStringLiteral("%1 (%2)").arg(error.message(), error.name()));
}

void CDesktopNotifier::Note(const QString& strReason) {
    if (m_bNoted)
        return;
    m_bNoted = true;
    if (m_fnNote)
        m_fnNote("Powiadomienia na pulpicie niedostępne: " + strReason.toStdString());
}

void CDesktopNotifier::OnActionInvoked(uint nId, const QString& strAction) {
    if (strAction != NOTIFY_DEFAULT_ACTION)
        return;
    // A number not in the map is ignored: it may belong to another program's notification or be
    // one already dropped.
    if (const auto it = m_idKeys.find(nId); it != m_idKeys.end())
        emit Clicked(it->second);
}

void CDesktopNotifier::OnNotificationClosed(uint nId, uint /*nReason*/) {
    // The number stays known: some servers report the click after the closing.
    const auto it = m_idKeys.find(nId);
    if (it == m_idKeys.end())
        return;
    // The next one of its key shows afresh rather than in place of one that is gone.
    if (KeyState& key = m_keys[it->second]; key.nShownId == nId)
        key.nShownId = 0;
}
