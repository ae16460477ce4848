#pragma once
// The simulator's time line, shared by all its concentrators: simulated milliseconds since
// the start, running time-scale times as fast as real time (0 stops it). The device clocks
// and the logging follow it. Thread-safe.

#include "DeviceModel.h"

#include <chrono>
#include <mutex>

class CSimClock {
public:
    explicit CSimClock(double dScale = 1.0);

    SimMillis Now() const;
    double Scale() const;
    // Changes the pace from now on; the time line does not jump.
    void SetScale(double dScale);
    // Moves the time line forward at once, as if that much time had passed.
    void Skip(SimMillis nDuration);

private:
    using Steady = std::chrono::steady_clock;

    double NowLocked(Steady::time_point now) const;

    mutable std::mutex m_mutex;
    Steady::time_point m_realBase;
    double m_dSimBase = 0; // simulated milliseconds at m_realBase
    double m_dScale;
};
