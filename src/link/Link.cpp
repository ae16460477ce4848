#include "link/Link.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <system_error>
#include <utility>

namespace {

using namespace std::chrono_literals;

// How long the first NextStatus waits before it reports that the request is still queued.
constexpr auto LINK_FIRST_WAIT = 200ms;

} // namespace

CLink::~CLink() {
    // Owners close the port and stop the threads first; this only makes sure none is left.
    StopReader();
}

LinkStatus CLink::ReadFrame(const char*&, std::size_t&) {
    return {LS_INTERNAL, 0};
}

LinkStatus CLink::Write(const void*, std::size_t) {
    return {LS_INTERNAL, 0};
}

LinkStatus CLink::Dispatch(const char*, std::size_t) {
    return {LS_INTERNAL, 0};
}

LinkStatus CLink::Submit(CLinkRequest& request) {
    // The request is idle here: its worker has finished with it, so the caller may reset it.
    request.m_bFirstWaitDone = false;
    request.m_bCompleted = false;
    request.m_nAttemptsUsed = 0;
    request.m_bRepeat = false;
    request.m_evCancel.Reset();
    request.m_evFinished.Reset();
    request.m_evAnswered.Reset();

    std::lock_guard submit(m_submitLock);
    if (m_bStopping.load() || !m_semQueued) {
        PostStatus(&request, {LS_CLOSED, 0});
        request.m_evFinished.Set();
        return {LS_CLOSED, 0};
    }
    Enqueue(&request);
    return {LS_OK, 0};
}

void CLink::Enqueue(CLinkRequest* pRequest) {
    std::lock_guard lock(m_queueWriteLock);
    m_semQueueFree->Acquire();
    {
        std::lock_guard entries(m_queueEntryLock);
        m_queue[m_nQueueWrite] = {pRequest, pRequest == nullptr};
    }
    m_nQueueWrite = (m_nQueueWrite + 1) % LINK_QUEUE_SIZE;
    m_semQueued->Release();
}

LinkStatus CLink::NextStatus(CLinkRequest& request, StatusInfo* pInfo) {
    std::optional<std::chrono::milliseconds> timeout;
    if (!request.m_bFirstWaitDone)
        timeout = LINK_FIRST_WAIT;

    StatusRecord record;
    if (!request.TakeRecord(record, timeout)) {
        record.status = {LS_PROGRESS, 0};
        record.info = {PK_WAITING, 100, {}};
    }
    request.m_bFirstWaitDone = true;
    if (pInfo)
        *pInfo = record.info;

    // Never hand the request back to its caller while the worker still holds it.
    if (record.status.code != LS_PROGRESS)
        request.m_evFinished.Wait();
    return record.status;
}

LinkStatus CLink::Cancel(CLinkRequest& request) {
    request.m_evCancel.Set();
    if (!Withdraw(request))
        return PostStatus(&request, {LS_CANCELLED, 0});
    // Off the queue nobody else posts to it or holds it: the caller may have it back.
    const LinkStatus status = PostStatus(&request, {LS_CANCELLED, 0});
    request.m_evFinished.Set();
    return status;
}

bool CLink::Withdraw(CLinkRequest& request) {
    // The worker empties an entry as it takes it, so only a request still waiting is found.
    std::lock_guard lock(m_queueEntryLock);
    for (QueueEntry& entry : m_queue) {
        if (entry.pRequest == &request) {
            entry.pRequest = nullptr;
            return true;
        }
    }
    return false;
}

LinkStatus CLink::PostStatus(CLinkRequest* pRequest, LinkStatus status, const StatusInfo* pInfo,
                             bool bAccept) {
    std::lock_guard lock(m_completionLock);
    if (!pRequest || !bAccept || pRequest->m_bCompleted)
        return {LS_NO_REQUEST, 0};

    StatusRecord record{status, {}};
    if (status.code == LS_NO_RESPONSE || status.code == LS_DATA_ERROR) {
        const unsigned n = ++pRequest->m_nAttemptsUsed;
        const unsigned m = pRequest->m_nMaxAttempts;
        if (n < m) {
            const auto percent = static_cast<std::int32_t>((n * 1000 / m + 5) / 10);
            record = {{LS_PROGRESS, 0}, {PK_RETRY, percent, {}}};
            pRequest->m_bRepeat = true;
        } else {
            pRequest->PutRecord({{LS_PROGRESS, 0}, {PK_RETRY, 100, {}}});
            pRequest->m_bRepeat = false;
        }
    } else {
        if (pInfo)
            record.info = *pInfo;
        pRequest->m_bRepeat = false;
    }

    pRequest->m_evAnswered.Set();
    pRequest->PutRecord(record);
    if (record.status.code != LS_PROGRESS)
        pRequest->m_bCompleted = true;
    return {LS_OK, 0};
}

LinkStatus CLink::StartWorker() {
    if (m_worker.joinable())
        return {LS_OK, 0};
    // Under the submit lock, so that Submit sees the queue either whole or not at all.
    std::lock_guard submit(m_submitLock);
    m_semQueueFree.emplace(LINK_QUEUE_SIZE);
    m_semQueued.emplace(0);
    m_nQueueWrite = 0;
    m_nQueueRead = 0;
    {
        std::lock_guard entries(m_queueEntryLock);
        std::fill(std::begin(m_queue), std::end(m_queue), QueueEntry{});
    }
    try {
        m_worker = std::thread(&CLink::WorkerThread, this);
    } catch (const std::system_error& error) {
        m_semQueueFree.reset();
        m_semQueued.reset();
        return {LS_SYSTEM, error.code().value()};
    }
    m_bStopping.store(false);
    return {LS_OK, 0};
}

LinkStatus CLink::StopWorker() {
    if (!m_worker.joinable())
        return {LS_OK, 0};

    // Stop first, then end the request on the line, and only then queue the request that
    // ends the worker: with the queue full, that last step waits for the worker to take the
    // next request, which must not wait out the attempts of the one on the line.
    m_bStopping.store(true);
    {
        std::lock_guard current(m_currentLock);
        if (m_pCurrent)
            PostStatus(m_pCurrent, {LS_CLOSED, 0});
    }
    std::lock_guard submit(m_submitLock);
    Enqueue(nullptr);
    m_worker.join();
    m_semQueueFree.reset();
    m_semQueued.reset();
    return {LS_OK, 0};
}

LinkStatus CLink::StartReader() {
    if (m_reader.joinable())
        return {LS_OK, 0};
    try {
        m_reader = std::thread(&CLink::ReaderThread, this);
    } catch (const std::system_error& error) {
        return {LS_SYSTEM, error.code().value()};
    }
    return {LS_OK, 0};
}

LinkStatus CLink::StopReader() {
    StopWorker();
    JoinReader();
    return {LS_OK, 0};
}

void CLink::WorkerThread() {
    for (;;) {
        QueueEntry entry;
        {
            std::lock_guard lock(m_queueReadLock);
            m_semQueued->Acquire();
            {
                std::lock_guard entries(m_queueEntryLock);
                entry = std::exchange(m_queue[m_nQueueRead], QueueEntry{});
            }
            m_nQueueRead = (m_nQueueRead + 1) % LINK_QUEUE_SIZE;
            m_semQueueFree->Release();
        }
        if (entry.bStop)
            return;
        if (!entry.pRequest)
            continue; // withdrawn by its cancel

        CLinkRequest& request = *entry.pRequest;
        if (m_bStopping.load()) {
            PostStatus(&request, {LS_CLOSED, 0});
            request.m_evFinished.Set();
            continue;
        }
        request.PutRecord({{LS_PROGRESS, 0}, {PK_STARTED, 100, {}}});
        {
            std::lock_guard lock(m_currentLock);
            m_pCurrent = &request;
        }
        RunAttempts(request);
        {
            std::lock_guard lock(m_currentLock);
            m_pCurrent = nullptr;
        }
        request.m_evFinished.Set();
    }
}

void CLink::RunAttempts(CLinkRequest& request) {
    std::unique_lock handlers(m_handlerLock);
    for (;;) {
        if (request.m_evCancel.IsSet() || !BeginAttempt(request))
            return;
        request.m_pfnSend(*this, request);
        handlers.unlock();
        const bool bAnswered =
            request.m_evAnswered.WaitFor(std::chrono::milliseconds(request.m_nReplyTimeoutMs));
        handlers.lock();
        // Refused when a reply has ended the request meanwhile.
        if (!bAnswered)
            PostStatus(&request, {LS_NO_RESPONSE, 0});
        if (!RepeatRequested(request))
            return;
    }
}

bool CLink::BeginAttempt(CLinkRequest& request) {
    // A StopWorker that came after the worker's stop check but before the request became
    // current found nothing to end. It stores the stopping flag before it looks for the
    // current request, and the worker makes the request current before it gets here, so one
    // of the two always sees the other: the request never goes out on a closed port. A
    // failing line is seen the same way (FailLine).
    if (m_bStopping.load()) {
        PostStatus(&request, {LS_CLOSED, 0});
        return false;
    }
    LinkStatus failure;
    {
        // Under the completion lock, so that an outcome posted meanwhile (the link closing,
        // for one) is either seen here or sets the event after it was reset: never lost.
        std::lock_guard lock(m_completionLock);
        if (request.m_bCompleted)
            return false;
        failure = m_lineFailure;
        if (failure.code == LS_OK) {
            request.m_evAnswered.Reset();
            return true;
        }
    }
    PostStatus(&request, failure);
    return false;
}

LinkStatus CLink::LineFailure() const {
    std::lock_guard lock(m_completionLock);
    return m_lineFailure;
}

void CLink::FailLine(LinkStatus status) {
    // The failure first, then the request on the line: a request that becomes current after
    // this looks at the failure before it goes out (BeginAttempt), and one that is current
    // already is found here.
    {
        std::lock_guard lock(m_completionLock);
        m_lineFailure = status;
    }
    std::lock_guard current(m_currentLock);
    if (m_pCurrent)
        PostStatus(m_pCurrent, status);
}

void CLink::RestoreLine() {
    std::lock_guard lock(m_completionLock);
    m_lineFailure = {LS_OK, 0};
}

void CLink::JoinReader() {
    if (m_reader.joinable())
        m_reader.join();
}

void CLink::ReaderEnded(LinkStatus) {}

bool CLink::RepeatRequested(CLinkRequest& request) {
    std::lock_guard lock(m_completionLock);
    return request.m_bRepeat;
}

void CLink::ReaderThread() {
    for (;;) {
        const char* pData = nullptr;
        std::size_t nLength = 0;
        const LinkStatus status = ReadFrame(pData, nLength);
        if (status.code != LS_OK) {
            ReaderEnded(status);
            return;
        }
        if (nLength != 0)
            Dispatch(pData, nLength);
    }
}
