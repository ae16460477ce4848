/*
 * Carries status records from the link's threads to the caller through a fixed ring. One semaphore
 * counts free slots, the other filled ones, so a full ring blocks the writer and an empty one the
 * reader. Create must run before either end is used.
 */
#include "link/LinkRequest.h"

#include <cstring>

LinkStatus CLinkRequest::Create() {
    Destroy();
    m_semFree.emplace(REQ_RING_SIZE);
    m_semFilled.emplace(0);
    m_nRingWrite = 0;
    m_nRingRead = 0;
    m_evAnswered.Reset();
    m_evCancel.Reset();
    m_evFinished.Reset();
    m_bCreated = true;
    return {LS_OK, 0};
}

void CLinkRequest::Destroy() {
    if (!m_bCreated)
        return;
    m_semFree.reset();
    m_semFilled.reset();
    m_bCreated = false;
}

void CLinkRequest::SetLabel(const char* pszLabel) {
    std::strncpy(m_szLabel, pszLabel, REQ_LABEL_SIZE - 1);
    // strncpy adds no NUL when the label has 39 or more characters.
    m_szLabel[REQ_LABEL_SIZE - 1] = '\0';
}

void CLinkRequest::PutRecord(const StatusRecord& record) {
    // The worker puts PK_STARTED without the completion lock, so writers need this one.
    std::lock_guard lock(m_ringWriteLock);
    m_semFree->Acquire();
    m_ring[m_nRingWrite] = record;
    m_nRingWrite = (m_nRingWrite + 1) % REQ_RING_SIZE;
    m_semFilled->Release();
}

bool CLinkRequest::TakeRecord(StatusRecord& record,
                              std::optional<std::chrono::milliseconds> timeout) {
    std::lock_guard lock(m_ringReadLock);
    if (timeout) {
        // On time-out the record and the read index stay untouched.
        if (!m_semFilled->TryAcquireFor(*timeout))
            return false;
    } else {
        m_semFilled->Acquire();
    }
    record = m_ring[m_nRingRead];
    m_nRingRead = (m_nRingRead + 1) % REQ_RING_SIZE;
    m_semFree->Release();
    return true;
}
