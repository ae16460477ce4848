#pragma once
// A counting semaphore that sleeps at once when it must wait. The standard library's spins
// and yields first, which costs a few thousand wasted system calls a second across eight
// links whose every wait is long (a reply takes tens of milliseconds at 9600 baud).

#include <chrono>
#include <condition_variable>
#include <mutex>

class CSemaphore {
public:
    explicit CSemaphore(int nInitial) : m_nCount(nInitial) {}
    CSemaphore(const CSemaphore&) = delete;
    CSemaphore& operator=(const CSemaphore&) = delete;

    void Acquire() {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_nCount > 0; });
        --m_nCount;
    }

    // False when no unit came within the time-out.
    bool TryAcquireFor(std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        if (!m_cv.wait_for(lock, timeout, [this] { return m_nCount > 0; }))
            return false;
        --m_nCount;
        return true;
    }

    // Notifies under the lock: the waiter it releases may destroy the semaphore at once.
    void Release() {
        std::lock_guard lock(m_mutex);
        ++m_nCount;
        m_cv.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_nCount;
};
