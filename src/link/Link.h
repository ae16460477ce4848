#pragma once
// The engine that carries the conversation with one device: callers queue requests, a worker
// thread sends them one at a time and waits for each reply with a time-out and a bounded
// number of attempts, and a reader thread turns incoming bytes into frames and hands each to
// the request in progress. Every outcome reaches the caller through the request's status ring.
//
// When the line fails (the device is gone), the reader ends and every request, the one on the
// line and each later one, ends at once with the failure instead of waiting out its attempts,
// until the owner opens the line again.
//
// Threads: Submit, NextStatus and Cancel are called by caller threads (several may share one
// link); StartWorker/StopWorker/StartReader/StopReader/JoinReader by the owner of the link. Locks,
// in the order they may be nested: submit lock before queue-write lock and before completion lock;
// handler lock before current-request lock before completion lock; completion lock before a
// request's ring-write lock.

#include "link/LinkRequest.h"
#include "link/LinkStatus.h"
#include "link/Semaphore.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>

class CLink {
public:
    static constexpr int LINK_QUEUE_SIZE = 4;

    CLink() = default;
    virtual ~CLink();
    CLink(const CLink&) = delete;
    CLink& operator=(const CLink&) = delete;

    // Reads what arrives and gives back a frame (or length 0 when none is complete yet).
    virtual LinkStatus ReadFrame(const char*& pData, std::size_t& nLength);
    virtual LinkStatus Write(const void* pData, std::size_t nLength);
    // Hands a frame to the request in progress.
    virtual LinkStatus Dispatch(const char* pData, std::size_t nLength);

    // Queues the request; blocks while four requests are queued. Returns LS_CLOSED when the
    // link is stopping (the request is then already completed with that status).
    LinkStatus Submit(CLinkRequest& request);
    // Waits for the next status record of the request. The first call waits at most 200 ms
    // and reports PK_WAITING when nothing came; later calls wait as long as it takes.
    LinkStatus NextStatus(CLinkRequest& request, StatusInfo* pInfo = nullptr);
    // Cancels the request: LS_OK when the cancellation became its outcome, LS_NO_REQUEST
    // when its real outcome was posted first. A request still queued is taken off the queue
    // and handed back at once, without waiting for the requests ahead of it; its place is
    // freed when the worker reaches it.
    LinkStatus Cancel(CLinkRequest& request);
    // Delivers an outcome to a request. With bAccept false it refuses (LS_NO_REQUEST) without
    // touching the request: how a reply handler ignores a frame that is not its reply.
    LinkStatus PostStatus(CLinkRequest* pRequest, LinkStatus status,
                          const StatusInfo* pInfo = nullptr, bool bAccept = true);

    LinkStatus StartWorker();
    LinkStatus StopWorker();
    // True from the start of StopWorker until the next StartWorker: requests submitted
    // meanwhile are refused with LS_CLOSED.
    bool IsStopping() const { return m_bStopping.load(); }
    LinkStatus StartReader();
    // Stops the worker, then waits for the reader; the reader ends only when a read fails,
    // so the port must be closed first.
    LinkStatus StopReader();

    // LS_OK while the line works; otherwise the status every request now ends with.
    LinkStatus LineFailure() const;

protected:
    // Marks the line failed with status and ends the request on the line with it. Any thread.
    void FailLine(LinkStatus status);
    // The line works again: requests go out on it. Owner, before the reader starts again.
    void RestoreLine();
    // Waits for a reader that has ended (or is being ended by a closed port) to leave.
    void JoinReader();
    // Called on the reader thread when a read fails, just before the reader ends. This link
    // lets the line be.
    virtual void ReaderEnded(LinkStatus status);

    // The request the worker is working on; under m_currentLock.
    std::mutex m_currentLock;
    CLinkRequest* m_pCurrent = nullptr;
    // The send handler (worker) and the reply handler (reader) share the caller's record: they
    // run one at a time under this lock. The worker also decides under it whether an attempt
    // timed out and whether the next one goes out, so that a reply decoded just as the wait
    // ran out ends the request instead of racing a new attempt.
    std::mutex m_handlerLock;

private:
    void WorkerThread();
    void ReaderThread();
    void RunAttempts(CLinkRequest& request);
    bool BeginAttempt(CLinkRequest& request);
    bool RepeatRequested(CLinkRequest& request);
    // Queues the request, or with nullptr the end of the worker.
    void Enqueue(CLinkRequest* pRequest);
    // Takes a request that the worker has not yet taken off the queue; false when it is not
    // there.
    bool Withdraw(CLinkRequest& request);

    std::thread m_worker;
    mutable std::mutex m_completionLock;
    std::mutex m_submitLock;
    // Set by StopWorker, cleared by StartWorker; read by Submit and the worker.
    std::atomic<bool> m_bStopping{false};

    // A queued request; no request and no stop for one withdrawn by its cancel, which the
    // worker passes over.
    struct QueueEntry {
        CLinkRequest* pRequest = nullptr;
        bool bStop = false;
    };
    QueueEntry m_queue[LINK_QUEUE_SIZE]; // under m_queueEntryLock
    std::mutex m_queueEntryLock;
    int m_nQueueWrite = 0; // under m_queueWriteLock
    int m_nQueueRead = 0;  // under m_queueReadLock
    std::mutex m_queueWriteLock;
    std::mutex m_queueReadLock;
    std::optional<CSemaphore> m_semQueueFree;
    std::optional<CSemaphore> m_semQueued;

    std::thread m_reader;
    // LS_OK, or the failure of the line; under m_completionLock.
    LinkStatus m_lineFailure;
};
