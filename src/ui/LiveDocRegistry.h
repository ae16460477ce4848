#pragma once
// The live windows' registry: the open live documents and the refresh thread, which exists
// while at least one is registered and asks every live view to refresh once a second. The
// thread only posts events; all reading of concentrator data happens on the user-interface
// thread when the view handles them.
//
// Threads: Register and Unregister on the user-interface thread; the list is guarded by the
// registry's lock, which the refresh thread holds while it posts.

#include "link/Event.h"

#include <QEvent>

#include <mutex>
#include <thread>
#include <vector>

class QObject;

// Asks a live view to refresh (the program's WM_DATA_REFRESH).
inline constexpr QEvent::Type WM_DATA_REFRESH = static_cast<QEvent::Type>(QEvent::User + 100);
inline constexpr int REFRESH_PERIOD_MS = 1000;

class CLiveDocRegistry {
public:
    CLiveDocRegistry() = default;
    ~CLiveDocRegistry();
    CLiveDocRegistry(const CLiveDocRegistry&) = delete;
    CLiveDocRegistry& operator=(const CLiveDocRegistry&) = delete;

    // pView receives the refresh events. The first registration starts the thread.
    void Register(QObject* pView);
    // The last one to leave stops the thread and waits until it has ended, so that no event
    // is posted to a window that is going.
    void Unregister(QObject* pView);

    int Count() const { return m_nCount; }
    bool IsThreadRunning() const { return m_thread.joinable(); }

private:
    void Run();

    std::mutex m_lock;
    std::vector<QObject*> m_views; // under m_lock
    int m_nCount = 0;              // user-interface thread only
    std::thread m_thread;
    CManualResetEvent m_stop;
};
