#pragma once
// One command transaction between a caller and a link. The caller owns the request (usually
// on its own stack), fills it, submits it, and reads status records until the final one;
// then it may submit it again. Nothing is allocated per command.

#include "link/Event.h"
#include "link/LinkStatus.h"
#include "link/Semaphore.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

class CLink;
class CLinkRequest;

// Progress kinds of a status record with code LS_PROGRESS.
inline constexpr std::int32_t PK_WAITING = 1;  // queued, not yet taken by the worker
inline constexpr std::int32_t PK_STARTED = 2;  // taken by the worker
inline constexpr std::int32_t PK_RETRY = 3;    // an attempt failed; sent again
inline constexpr std::int32_t PK_TRANSFER = 4; // transfer progress

// Words 2 to 6 of a status record.
struct StatusInfo {
    std::int32_t kind = 0;
    std::int32_t percent = 100;
    std::int32_t reserved[3] = {};
};

struct StatusRecord {
    LinkStatus status;
    StatusInfo info;
};

// Builds the request frame from the request's data and sends it (worker thread).
using SendHandler = void (*)(CLink& link, CLinkRequest& request);
// Checks and decodes a reply frame and posts the outcome (reader thread, under the link's
// handler and current-request locks). The frame is the code letter followed by the reply
// text. The two handlers of a request never run at once.
using ReplyHandler = LinkStatus (*)(CLink& link, CLinkRequest& request, const char* pFrame,
                                    std::size_t nLength);

class CLinkRequest {
public:
    static constexpr int REQ_RING_SIZE = 10;
    static constexpr std::size_t REQ_LABEL_SIZE = 40;

    CLinkRequest() = default;
    ~CLinkRequest() { Destroy(); }
    CLinkRequest(const CLinkRequest&) = delete;
    CLinkRequest& operator=(const CLinkRequest&) = delete;

    // Makes the status ring ready; call once before the first Submit.
    LinkStatus Create();
    void Destroy();
    bool IsCreated() const { return m_bCreated; }

    // The name of the operation in progress, for progress displays; cut to 39 characters.
    void SetLabel(const char* pszLabel);
    const char* Label() const { return m_szLabel; }

    // Filled by the caller (the command functions) before Submit.
    unsigned m_nMaxAttempts = 4;
    unsigned m_nReplyTimeoutMs = 2500;
    SendHandler m_pfnSend = nullptr;
    ReplyHandler m_pfnReply = nullptr;
    void* m_pData = nullptr;

private:
    friend class CLink;

    // Status ring: written by the link under its completion lock, read by the caller.
    void PutRecord(const StatusRecord& record);
    bool TakeRecord(StatusRecord& record, std::optional<std::chrono::milliseconds> timeout);

    char m_szLabel[REQ_LABEL_SIZE] = {};
    bool m_bCreated = false;

    // Touched under the link's completion lock, or by the caller while the request is idle.
    unsigned m_nAttemptsUsed = 0;
    bool m_bRepeat = false;
    bool m_bCompleted = false;
    // Touched only by the caller thread.
    bool m_bFirstWaitDone = false;

    CManualResetEvent m_evAnswered;
    CManualResetEvent m_evCancel;
    CManualResetEvent m_evFinished;

    StatusRecord m_ring[REQ_RING_SIZE] = {};
    int m_nRingWrite = 0; // under m_ringWriteLock
    int m_nRingRead = 0;  // under m_ringReadLock
    std::mutex m_ringWriteLock;
    std::mutex m_ringReadLock;
    std::optional<CSemaphore> m_semFree;
    std::optional<CSemaphore> m_semFilled;
};
