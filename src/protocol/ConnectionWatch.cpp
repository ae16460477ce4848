/*
 * Follows a concentrator's connection through episodes that Lost opens and Answered ends, telling
 * the observer at once but the event log only after a long loss or on a foreign serial number.
 * After a loss, PortOpened holds back the "back" message until CheckIdentity has accepted the
 * serial number. PauseBeforeReopen spaces the attempts and also raises the long-loss warning while
 * it waits. The state has no lock here, since observers are promised calls on the acquisition
 * thread.
 */
#include "protocol/ConnectionWatch.h"

#include "link/SerialPort.h"
#include "protocol/Concentrator.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Short enough that the event-log viewer shows them whole, which it does not beyond 100
// characters in a column.
constexpr char CONN_WARNING_LOST[] = "Brak łączności z %s od ponad minuty: %s";
constexpr char CONN_NOTE_BACK[] = "Łączność z %s przywrócona";
// Filled in this order: port, serial number found, serial number known, concentrator name.
constexpr char CONN_WARNING_OTHER[] = "Na porcie %s koncentrator %s zamiast %s (\"%s\"); jego dane "
                                      "nie są zapisywane";

// The text of a format with its %s arguments.
template <class... Args>
std::string Text(const char* pszFormat, const Args&... args) {
    // Arguments must be std::string, one for each %s; text beyond 1023 bytes is cut.
    char text[1024];
    std::snprintf(text, sizeof text, pszFormat, args.c_str()...);
    return text;
}

} // namespace

std::string SerialNumberText(int nSerial) {
    return nSerial > 0 ? "nr " + std::to_string(nSerial) : std::string("bez numeru");
}

std::string LossReasonText(const LossReason& reason) {
    const std::string strCode = " (kod " + std::to_string(reason.nValue) + ")";
    switch (reason.kind) {
    case LOSS_DEVICE_GONE:
        if (ClassifyPortError(reason.nValue, false) == PORT_GONE)
            return "urządzenie odłączone";
        return "błąd odczytu z portu" + strCode;
    case LOSS_PORT_UNAVAILABLE:
        switch (ClassifyPortError(reason.nValue, true)) {
        case PORT_MISSING:
            return "brak urządzenia";
        case PORT_DENIED:
            return "brak uprawnień do portu";
        case PORT_BUSY:
            return "port zajęty przez inny program";
        default:
            return "nie można otworzyć portu" + strCode;
        }
    case LOSS_NO_ANSWER:
        return "koncentrator nie odpowiada";
    case LOSS_BAD_REPLIES:
        return "błędne odpowiedzi koncentratora";
    case LOSS_OTHER_CONCENTRATOR:
        return "na porcie inny koncentrator (" + SerialNumberText(reason.nValue) + ")";
    }
    // Reached only by a kind outside the enumeration.
    return {};
}

// The clock is fetched once here, so SetReconnectClock must come before construction.
CConnectionWatch::CConnectionWatch(CConcentrator& concentrator)
    : m_c(concentrator), m_clock(concentrator.ReconnectClock()) {}

std::string CConnectionWatch::Who() const {
    return m_c.PortName() + " \"" + m_c.Name() + "\"";
}

void CConnectionWatch::PortOpened() {
    // Once per episode: a port that keeps opening to another concentrator says so once.
    if (!m_bOpenedTold) {
        m_bOpenedTold = true;
        if (IConcentratorObserver* pObserver = m_c.Observer())
            pObserver->OnPortOpened(m_c);
    }
    // An open port does not prove that the same device is behind it, so after a loss Answered does
    // nothing until CheckIdentity clears this.
    m_bIdentityPending = m_bLost;
}

void CConnectionWatch::Lost(const LossReason& reason, bool bTell) {
    // Stored even within a running episode, so that a later warning names the newest reason, while
    // m_lostSince keeps the first moment.
    m_reason = reason;
    if (m_bLost)
        return;
    m_bLost = true;
    m_lostSince = m_clock.Now();
    m_bWarned = false;
    m_bOpenedTold = false;
    if (IConcentratorObserver* pObserver = m_c.Observer(); pObserver && bTell)
        pObserver->OnCommunicationLost(m_c, reason);
}

void CConnectionWatch::Answered() {
    if (!m_bLost || m_bIdentityPending)
        return;
    m_bLost = false;
    m_bMismatchTold = false;
    // Only a real answer resets the pause; a port that merely opens keeps it growing.
    m_nextPause = CONN_FIRST_PAUSE;
    if (m_bWarned)
        m_c.Context().LogNote(Text(CONN_NOTE_BACK, Who()));
    if (IConcentratorObserver* pObserver = m_c.Observer())
        pObserver->OnCommunicationBack(m_c);
}

bool CConnectionWatch::CheckIdentity(int nSerial) {
    if (m_nKnownSerial > 0 && nSerial != m_nKnownSerial) {
        Lost({LOSS_OTHER_CONCENTRATOR, nSerial});
        if (!m_bMismatchTold) {
            m_bMismatchTold = true;
            if (IConcentratorObserver* pObserver = m_c.Observer())
                pObserver->OnIdentityMismatch(m_c, m_nKnownSerial, nSerial);
            m_c.Context().LogWarning(
                Text(CONN_WARNING_OTHER, m_c.PortName(), SerialNumberText(nSerial),
                     SerialNumberText(m_nKnownSerial), std::string(m_c.Name())));
        }
        return false;
    }
    // A device that reports 0 leaves the number unknown, and the first positive one is then
    // adopted.
    if (m_nKnownSerial == 0)
        m_nKnownSerial = nSerial;
    m_bIdentityPending = false;
    return true;
}

void CConnectionWatch::CheckLongLoss() {
    if (!m_bLost || m_bWarned || m_clock.Now() - m_lostSince < CONN_WARN_AFTER)
        return;
    m_bWarned = true;
    m_c.Context().LogWarning(Text(CONN_WARNING_LOST, Who(), LossReasonText(m_reason)));
}

void CConnectionWatch::PauseBeforeReopen() {
    const auto deadline = m_clock.Now() + m_nextPause;
    m_nextPause = std::min(m_nextPause * 2, CONN_PAUSE_LIMIT);
    // The wait is split when the warning falls due within it: if that is 10 s into a 30 s pause,
    // the loop sleeps 10 s, warns, then sleeps the other 20 s.
    for (;;) {
        auto end = deadline;
        const bool bWarningFirst = m_bLost && !m_bWarned && m_lostSince + CONN_WARN_AFTER < end;
        if (bWarningFirst)
            end = m_lostSince + CONN_WARN_AFTER;
        // Rounded up, since a remainder below 1 ms would otherwise become 0 and the loop would
        // spin without sleeping.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - m_clock.Now());
        if (left.count() > 0)
            m_c.PauseBeforeReopen(left);
        if (m_c.IsClosing())
            return;
        CheckLongLoss();
        if (!bWarningFirst && m_clock.Now() >= deadline)
            return;
    }
}
