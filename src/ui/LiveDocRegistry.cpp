/*
 * Keeps one background thread that posts a refresh event to each registered view about once a
 * second. The number of registrations decides its life: the first starts it and the last removal
 * joins it.
 */
#include "ui/LiveDocRegistry.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>

CLiveDocRegistry::~CLiveDocRegistry() {
    if (m_thread.joinable()) {
        m_stop.Set();
        m_thread.join();
    }
}

void CLiveDocRegistry::Register(QObject* pView) {
    if (m_nCount++ == 0) {
        // The event stays set after an earlier stop; without the reset a new thread would end at
        // its first wait.
        m_stop.Reset();
        m_thread = std::thread(&CLiveDocRegistry::Run, this);
    }
    std::lock_guard lock(m_lock);
    m_views.push_back(pView);
}

void CLiveDocRegistry::Unregister(QObject* pView) {
    {
        std::lock_guard lock(m_lock);
        const auto it = std::find(m_views.begin(), m_views.end(), pView);
        if (it == m_views.end())
            return;
        m_views.erase(it);
    }
    // Outside the lock's scope: the thread may still need the lock to finish its round, and
    // joining while holding it would never return.
    if (--m_nCount == 0) {
        m_stop.Set();
        m_thread.join();
    }
}

void CLiveDocRegistry::Run() {
    // The first pass posts at once; a new view also asks for its own first refresh.
    auto wait = std::chrono::milliseconds(0);
    while (!m_stop.WaitFor(wait)) {
        wait = std::chrono::milliseconds(REFRESH_PERIOD_MS);
        std::lock_guard lock(m_lock);
        for (QObject* pView : m_views)
            QCoreApplication::postEvent(pView, new QEvent(WM_DATA_REFRESH));
    }
}
