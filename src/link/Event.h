#pragma once
// A manual-reset event: once set it stays set, releasing every waiter, until reset.

#include <chrono>
#include <condition_variable>
#include <mutex>

class CManualResetEvent {
public:
    // Notifies under the lock: a waiter released by this call may destroy the event as soon
    // as it returns, so nothing may touch it after the lock is given up.
    void Set() {
        std::lock_guard lock(m_mutex);
        m_bSet = true;
        m_cv.notify_all();
    }

    void Reset() {
        std::lock_guard lock(m_mutex);
        m_bSet = false;
    }

    bool IsSet() const {
        std::lock_guard lock(m_mutex);
        return m_bSet;
    }

    void Wait() {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_bSet; });
    }

    // True when the event was set within the time-out.
    bool WaitFor(std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, timeout, [this] { return m_bSet; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bSet = false;
};
