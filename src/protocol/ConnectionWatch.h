#pragma once
// How the acquisition cycle looks after its concentrator's connection: whether communication
// is lost, since when and why; what has been told about it (the observer, the event log); the
// pause before the next attempt to open the port; and the serial number that tells whether a
// reopened port still has the same concentrator behind it.
//
// An episode of loss begins with the first failure and ends when the concentrator answers
// again (after a reopened port, only once its identity is confirmed). The observer hears of
// the loss and of the end; the event log gets a warning once the loss has lasted a minute,
// and then a note when it ends.
//
// Threads: the acquisition thread only.

#include "protocol/ConcentratorObserver.h"
#include "protocol/ReconnectClock.h"

#include <chrono>

class CConcentrator;

// The first pause before the port is opened again; each further one is twice the last, up to
// the limit.
inline constexpr std::chrono::milliseconds CONN_FIRST_PAUSE{1000};
inline constexpr std::chrono::milliseconds CONN_PAUSE_LIMIT{30000};
// How long a loss lasts before the event log gets a warning.
inline constexpr std::chrono::milliseconds CONN_WARN_AFTER{60000};

class CConnectionWatch {
public:
    explicit CConnectionWatch(CConcentrator& concentrator);

    // The port was opened (at start or again); tells the observer, once per episode. After a
    // loss, answers do not end it until the identity is confirmed (CheckIdentity).
    void PortOpened();
    // Communication lost for reason. The first loss of an episode is told to the observer,
    // unless bTell is clear (a port that could not be opened at start, reported already).
    void Lost(const LossReason& reason, bool bTell = true);
    // A reply came; ends an episode whose identity question is settled.
    void Answered();
    // The concentrator reports nSerial (0 when it reports none). Remembers the first number
    // reported; false when a known number differs, which is then told and logged once per
    // episode.
    bool CheckIdentity(int nSerial);
    // Writes the event-log warning once the loss has lasted CONN_WARN_AFTER.
    void CheckLongLoss();
    // Waits before the next attempt to open the port, writing the warning when it falls due
    // meanwhile; each call waits twice as long as the last, up to the limit, until the
    // concentrator answers again.
    void PauseBeforeReopen();

    bool IsLost() const { return m_bLost; }

private:
    std::string Who() const;

    CConcentrator& m_c;
    IReconnectClock& m_clock;
    bool m_bLost = false;
    IReconnectClock::TimePoint m_lostSince;
    LossReason m_reason;
    bool m_bWarned = false;
    bool m_bMismatchTold = false;
    bool m_bOpenedTold = false;
    bool m_bIdentityPending = false;
    int m_nKnownSerial = 0;
    std::chrono::milliseconds m_nextPause = CONN_FIRST_PAUSE;
};
