#pragma once
// Several observers of the concentrators as one: each event goes to each of them, in the
// order they were added. The recorder's journal and the publisher for the broker both listen.
//
// Threads: the events come on the concentrators' threads, as each observer allows; one lock
// lets the owner add and remove observers meanwhile (a reload starting or ending publishing).

#include "protocol/ConcentratorObserver.h"

#include <mutex>
#include <shared_mutex>
#include <vector>

class CObserverFanOut : public IConcentratorObserver {
public:
    void Add(IConcentratorObserver* pObserver) {
        std::unique_lock lock(m_mutex);
        if (pObserver)
            m_observers.push_back(pObserver);
    }
    // Returns once no event is being given to it any more.
    void Remove(IConcentratorObserver* pObserver) {
        std::unique_lock lock(m_mutex);
        std::erase(m_observers, pObserver);
    }

    void OnPortOpened(const CConcentrator& c) override {
        std::shared_lock lock(m_mutex);
        for (IConcentratorObserver* p : m_observers)
            p->OnPortOpened(c);
    }
    void OnCommunicationLost(const CConcentrator& c, const LossReason& reason) override {
        std::shared_lock lock(m_mutex);
        for (IConcentratorObserver* p : m_observers)
            p->OnCommunicationLost(c, reason);
    }
    void OnCommunicationBack(const CConcentrator& c) override {
        std::shared_lock lock(m_mutex);
        for (IConcentratorObserver* p : m_observers)
            p->OnCommunicationBack(c);
    }
    void OnIdentityMismatch(const CConcentrator& c, int nKnown, int nFound) override {
        std::shared_lock lock(m_mutex);
        for (IConcentratorObserver* p : m_observers)
            p->OnIdentityMismatch(c, nKnown, nFound);
    }
    void OnCatchUpBegin(const CConcentrator& c) override {
        std::shared_lock lock(m_mutex);
        for (IConcentratorObserver* p : m_observers)
            p->OnCatchUpBegin(c);
    }
    void OnCatchUpEnd(const CConcentrator& c, int nRecords) override {
        std::shared_lock lock(m_mutex);
        for (IConcentratorObserver* p : m_observers)
            p->OnCatchUpEnd(c, nRecords);
    }
    void OnSweep(const CConcentrator& c, const ConcentratorReadings& readings,
                 std::time_t now) override {
        std::shared_lock lock(m_mutex);
        for (IConcentratorObserver* p : m_observers)
            p->OnSweep(c, readings, now);
    }
    void OnMemoryRecord(const CConcentrator& c, const LogRecord& record,
                        InputSet written) override {
        std::shared_lock lock(m_mutex);
        for (IConcentratorObserver* p : m_observers)
            p->OnMemoryRecord(c, record, written);
    }

private:
    mutable std::shared_mutex m_mutex;
    std::vector<IConcentratorObserver*> m_observers; // under m_mutex
};
