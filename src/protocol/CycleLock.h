#pragma once
// The lock that keeps a concentrator's acquisition cycle and a device operation that needs the
// line to itself (the memory read) apart. The cycle holds it around each of its steps. An
// operation that waits for it comes in as soon as the step in progress ends: the cycle does
// not take it again while an operation waits. The operation's wait ends early when its
// cancel comes, since a step on a silent concentrator lasts all its attempts.
//
// Threads: lock and unlock by the acquisition thread around a step; LockForOperation and
// unlock by a device operation's job thread; try_lock by anyone who must not wait; the stop
// request from any thread.

#include <condition_variable>
#include <mutex>
#include <stop_token>

class CCycleLock {
public:
    // The cycle's step: waits while the lock is held or an operation waits for it.
    void lock();
    // Takes the lock when it is free and no operation waits for it.
    bool try_lock();
    void unlock();

    // A device operation: waits for the lock ahead of the cycle. False, without the lock,
    // once stop is requested (also when it was requested before the call).
    bool LockForOperation(std::stop_token stop);

private:
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    bool m_bHeld = false;         // under m_mutex
    int m_nWaitingOperations = 0; // under m_mutex
};
