/*
 * Reports the recorder's state to systemd through sd_notify and words the status line it shows.
 * The constructor derives the ping interval, Ready stores the first status, and Tick then sends a
 * changed status and any ping that is due. NextTick computes the time of the following call from
 * what the last Tick left behind, so the two must alternate. The ServiceStatusText functions hold
 * no state and just supply text for Ready and Tick.
 */
#include "recorder/ServiceNotifier.h"

#include <algorithm>
#include <systemd/sd-daemon.h>

namespace {

using namespace std::chrono_literals;

constexpr auto SN_STATUS_PERIOD = 1s;

// "1 koncentrator", "3 koncentratory", "5 koncentratorów", "22 koncentratory".
std::string ConcentratorCount(int n) {
    // Polish plural rule: 22 ends in 2 and takes "koncentratory", but 12 ends in 2 as well and
    // lies in 12 to 14, so it keeps "koncentratorów".
    const int nLast = n % 10;
    const int nLastTwo = n % 100;
    const char* pszWord = "koncentratorów";
    if (n == 1)
        pszWord = "koncentrator";
    else if (nLast >= 2 && nLast <= 4 && (nLastTwo < 12 || nLastTwo > 14))
        pszWord = "koncentratory";
    return std::to_string(n) + " " + pszWord;
}

} // namespace

CServiceNotifier::CServiceNotifier() {
    std::uint64_t nMicroseconds = 0;
    // The result is positive only if a watchdog is set for this process. Half the period leaves
    // room for a late tick: 30 s gives a ping every 15 s. Otherwise the interval stays zero, which
    // means no pings.
    if (sd_watchdog_enabled(0, &nMicroseconds) > 0 && nMicroseconds > 0)
        m_pingInterval = std::chrono::microseconds(nMicroseconds / 2);
}

void CServiceNotifier::Notify(const std::string& strState) {
    // Without a manager this does nothing; a manager that went away cannot be told anyway.
    sd_notify(0, strState.c_str());
}

void CServiceNotifier::Ready(const std::string& strStatus) {
    // Remembered so that a first Tick with the same text does not send it again.
    m_strStatus = strStatus;
    Notify("READY=1\nSTATUS=" + strStatus);
}

void CServiceNotifier::Failed(const std::string& strReason) {
    Notify("STATUS=" + strReason);
}

void CServiceNotifier::Stopping() {
    Notify("STOPPING=1");
}

void CServiceNotifier::Tick(Clock::time_point now, bool bHealthy, const std::string& strStatus) {
    // Set even when nothing is sent, since NextTick counts its second from here.
    m_lastTick = now;
    if (strStatus != m_strStatus) {
        m_strStatus = strStatus;
        Notify("STATUS=" + strStatus);
    }
    // m_nextPing starts at the clock's zero, so the first healthy Tick with a watchdog pings at
    // once.
    if (m_pingInterval == Clock::duration::zero() || now < m_nextPing)
        return;
    if (bHealthy)
        Notify("WATCHDOG=1");
    // Unhealthy, the next chance comes a period later all the same: no burst of pings when
    // health returns, and no busy loop meanwhile.
    m_nextPing = now + m_pingInterval;
}

CServiceNotifier::Clock::time_point CServiceNotifier::NextTick() const {
    const Clock::time_point status = m_lastTick + SN_STATUS_PERIOD;
    if (m_pingInterval == Clock::duration::zero())
        return status;
    return std::min(status, m_nextPing);
}

std::string ServiceStatusText(int nConcentrators, int nConnected, std::time_t lastWrite,
                              std::time_t now) {
    std::string text =
        ConcentratorCount(nConcentrators) + ", " + std::to_string(nConnected) + " z łącznością, ";
    if (lastWrite == 0)
        return text + "jeszcze bez zapisu";
    std::tm written{};
    std::tm today{};
    localtime_r(&lastWrite, &written);
    localtime_r(&now, &today);
    // The day of the year alone would also match the same day of another year.
    const bool bToday = written.tm_year == today.tm_year && written.tm_yday == today.tm_yday;
    char when[32];
    std::strftime(when, sizeof when, bToday ? "%H:%M:%S" : "%Y-%m-%d %H:%M:%S", &written);
    return text + "ostatni zapis " + when;
}

std::string ServiceStatusText(const CConcentratorList& concentrators, std::time_t now) {
    int nConnected = 0;
    std::time_t lastWrite = 0;
    for (int i = 0; i < concentrators.GetCount(); ++i) {
        CConcentrator& c = *concentrators.GetAt(i);
        if (c.Readings().IsCommunicationOk())
            ++nConnected;
        // Zero means no record yet and loses to any real time, so the result is the newest record
        // of all, or 0 if none has written.
        lastWrite = std::max(lastWrite, c.LastRecordWritten());
    }
    return ServiceStatusText(concentrators.GetCount(), nConnected, lastWrite, now);
}
