#pragma once
// The time a concentrator goes by while its communication is lost: how long it has been lost,
// and the pauses before each attempt to open its port again. The program uses the steady
// clock; a test hands in its own to run the schedule without waiting it out.
//
// Threads: called on acquisition threads, several at once.

#include "link/Event.h"

#include <chrono>

class IReconnectClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~IReconnectClock() = default;
    virtual TimePoint Now() = 0;
    // Waits for the pause, or less once evClosing is set.
    virtual void Pause(std::chrono::milliseconds pause, CManualResetEvent& evClosing) = 0;
};

class CSteadyReconnectClock : public IReconnectClock {
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
    void Pause(std::chrono::milliseconds pause, CManualResetEvent& evClosing) override {
        evClosing.WaitFor(pause);
    }
};
