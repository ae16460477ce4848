/*
 * Derives simulated time from a steady clock: base plus real milliseconds elapsed times pace,
 * under one mutex, so at pace 600 one second adds 600000.
 */
#include "SimClock.h"

#include <cmath>

CSimClock::CSimClock(double dScale) : m_realBase(Steady::now()), m_dScale(dScale) {}

double CSimClock::NowLocked(Steady::time_point now) const {
    const std::chrono::duration<double, std::milli> elapsed = now - m_realBase;
    return m_dSimBase + elapsed.count() * m_dScale;
}

SimMillis CSimClock::Now() const {
    std::lock_guard lock(m_mutex);
    return static_cast<SimMillis>(std::floor(NowLocked(Steady::now())));
}

double CSimClock::Scale() const {
    std::lock_guard lock(m_mutex);
    return m_dScale;
}

void CSimClock::SetScale(double dScale) {
    std::lock_guard lock(m_mutex);
    const Steady::time_point now = Steady::now();
    // Settle the time reached at the old pace before base and pace change, or the time line would
    // jump.
    m_dSimBase = NowLocked(now);
    m_realBase = now;
    m_dScale = dScale;
}

void CSimClock::Skip(SimMillis nDuration) {
    std::lock_guard lock(m_mutex);
    m_dSimBase += static_cast<double>(nDuration);
}
