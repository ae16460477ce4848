#pragma once
// orvexd speaks to the service manager that started it (systemd, Type=notify): READY=1 once
// every declared port has been opened or tried, a one-line STATUS kept current for
// "systemctl status", WATCHDOG=1 at half the period the manager asks for (WatchdogSec) but
// only while the recorder is healthy, and STOPPING=1 on the way out. Without a manager
// (no NOTIFY_SOCKET) nothing is sent.
//
// The recorder's main thread drives it: it calls Tick whenever NextTick comes, with what
// it found, so that a stuck main thread stops the pings as surely as a stuck acquisition
// thread does.
//
// Threads: the thread that made it, only.

#include "app/ConcentratorList.h"

#include <chrono>
#include <ctime>
#include <string>

class CServiceNotifier {
public:
    using Clock = std::chrono::steady_clock;

    // Reads the manager's watchdog period (WATCHDOG_USEC, for this process).
    CServiceNotifier();
    CServiceNotifier(const CServiceNotifier&) = delete;
    CServiceNotifier& operator=(const CServiceNotifier&) = delete;

    // Zero when the manager asks for no watchdog.
    Clock::duration PingInterval() const { return m_pingInterval; }

    // Start-up is over: READY=1 with the first status.
    void Ready(const std::string& strStatus);
    // Why the recorder ends before it became ready, as its last status.
    void Failed(const std::string& strReason);
    // STOPPING=1.
    void Stopping();

    // Sends the status when it changed and, when due and bHealthy, WATCHDOG=1.
    void Tick(Clock::time_point now, bool bHealthy, const std::string& strStatus);
    // When Tick is next wanted: the next ping, and a second after the last tick at the
    // latest, so that the status keeps up.
    Clock::time_point NextTick() const;

private:
    void Notify(const std::string& strState);

    Clock::duration m_pingInterval{};
    Clock::time_point m_nextPing{};
    Clock::time_point m_lastTick{};
    std::string m_strStatus;
};

// The status line: "8 koncentratorów, 7 z łącznością, ostatni zapis 12:05:03"; the last
// record's date is named as well when it was not written today, and "jeszcze bez zapisu"
// stands for a record not yet written (lastWrite 0).
std::string ServiceStatusText(int nConcentrators, int nConnected, std::time_t lastWrite,
                              std::time_t now);
// The same for the concentrators of the list.
std::string ServiceStatusText(const CConcentratorList& concentrators, std::time_t now);
