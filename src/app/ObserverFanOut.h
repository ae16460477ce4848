#pragma once
// Several observers of the concentrators as one: each event goes to each of them, in the
// order they were added. The recorder's journal and the publisher for the broker both listen.
//
// Threads: Add before any concentrator starts; afterwards the events come on the
// concentrators' threads, as each observer allows.

#include "protocol/ConcentratorObserver.h"

#include <vector>

class CObserverFanOut : public IConcentratorObserver {
public:
    void Add(IConcentratorObserver* pObserver) {
        if (pObserver)
            m_observers.push_back(pObserver);
    }
    bool IsEmpty() const { return m_observers.empty(); }

    void OnPortOpened(const CConcentrator& c) override {
        for (IConcentratorObserver* p : m_observers)
            p->OnPortOpened(c);
    }
    void OnCommunicationLost(const CConcentrator& c, const LossReason& reason) override {
        for (IConcentratorObserver* p : m_observers)
            p->OnCommunicationLost(c, reason);
    }
    void OnCommunicationBack(const CConcentrator& c) override {
        for (IConcentratorObserver* p : m_observers)
            p->OnCommunicationBack(c);
    }
    void OnIdentityMismatch(const CConcentrator& c, int nKnown, int nFound) override {
        for (IConcentratorObserver* p : m_observers)
            p->OnIdentityMismatch(c, nKnown, nFound);
    }
    void OnCatchUpBegin(const CConcentrator& c) override {
        for (IConcentratorObserver* p : m_observers)
            p->OnCatchUpBegin(c);
    }
    void OnCatchUpEnd(const CConcentrator& c, int nRecords) override {
        for (IConcentratorObserver* p : m_observers)
            p->OnCatchUpEnd(c, nRecords);
    }
    void OnSweep(const CConcentrator& c, const ConcentratorReadings& readings,
                 std::time_t now) override {
        for (IConcentratorObserver* p : m_observers)
            p->OnSweep(c, readings, now);
    }
    void OnMemoryRecord(const CConcentrator& c, const LogRecord& record,
                        InputSet written) override {
        for (IConcentratorObserver* p : m_observers)
            p->OnMemoryRecord(c, record, written);
    }

private:
    std::vector<IConcentratorObserver*> m_observers;
};
