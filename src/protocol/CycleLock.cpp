#include "protocol/CycleLock.h"

void CCycleLock::lock() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_bHeld && m_nWaitingOperations == 0; });
    m_bHeld = true;
}

bool CCycleLock::try_lock() {
    std::lock_guard lock(m_mutex);
    if (m_bHeld || m_nWaitingOperations != 0)
        return false;
    m_bHeld = true;
    return true;
}

void CCycleLock::unlock() {
    {
        std::lock_guard lock(m_mutex);
        m_bHeld = false;
    }
    m_changed.notify_all();
}

bool CCycleLock::LockForOperation(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    ++m_nWaitingOperations;
    // A cancel that comes with the lock's release wins, as one that came first does.
    const bool bFree =
        m_changed.wait(lock, stop, [this] { return !m_bHeld; }) && !stop.stop_requested();
    --m_nWaitingOperations;
    if (bFree)
        m_bHeld = true;
    else
        // The cycle may have been waiting for this operation to go.
        m_changed.notify_all();
    return bFree;
}
