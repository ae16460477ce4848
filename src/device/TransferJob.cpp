/*
 * Carries a device operation through its commands on the job thread and turns what the link
 * reports into text and bar positions for a display. Begin must come first, since it sets the
 * pointers and creates the request that Execute hands to Job. Job then goes through LockCycle and
 * RunStep, both of which leave their outcome in the last status. Cancel comes in from another
 * thread and meets RunStep through two flags under one mutex, and LockCycle through a stop token.
 */
#include "device/TransferJob.h"

#include "protocol/Concentrator.h"
#include "protocol/CycleLock.h"
#include "protocol/MulDiv.h"

#include <cstdio>

namespace {

constexpr char TRANSFER_RUNNING[] = "Czekaj, trwa transmisja ...";
constexpr char TRANSFER_QUEUED[] = "Oczekiwanie na rozpoczęcie transmisji ...";
constexpr char TRANSFER_STARTED[] = "Transmisja rozpoczęta";
constexpr char TRANSFER_RETRY[] = "Powtórka operacji ...";
constexpr char TRANSFER_RETRY_CAPTION[] = "Powtórka operacji (%d%%)";
constexpr char TRANSFER_STOPPED[] = "Operacja przerwana";
constexpr char TRANSFER_FAILED[] = "Błąd !";

} // namespace

LinkStatus CTransferJob::Begin(CConcentrator& concentrator, ITransferDisplay& display) {
    m_pConcentrator = &concentrator;
    m_pDisplay = &display;
    m_nTotalSteps = 1;
    m_nStep = 0;
    // A stop source that has been asked to stop stays so; without a new one, a job begun again
    // after a cancel would find its wait for the cycle lock already ended.
    m_stop = std::stop_source();
    {
        std::lock_guard lock(m_lock);
        m_bCancelRequested = false;
        m_bWaiting = false;
    }
    m_lastStatus = m_request.Create();
    return m_lastStatus;
}

int CTransferJob::Execute() {
    return Job(*m_pConcentrator, m_request);
}

void CTransferJob::End() {
    m_request.Destroy();
}

// The stop request reaches only LockCycle, while RunStep is reached through the request or the
// flag. If the link no longer knows the waiting request (LS_NO_REQUEST), the code falls through
// and sets the flag, so the cancel is kept for RunStep's next look at it.
void CTransferJob::Cancel() {
    m_stop.request_stop();
    std::lock_guard lock(m_lock);
    if (m_bWaiting && m_pConcentrator->Cancel(m_request).code != LS_NO_REQUEST)
        return;
    m_bCancelRequested = true;
}

bool CTransferJob::LockCycle(const char* pszCaption, CCycleLock& cycle) {
    // When the lock is free at once, the display is left untouched, so the waiting text doesn't
    // flash by.
    if (cycle.try_lock())
        return true;
    m_pDisplay->SetStepCaption(pszCaption);
    m_pDisplay->SetStateText(TRANSFER_QUEUED);
    if (cycle.LockForOperation(m_stop.get_token())) {
        m_pDisplay->SetStateText(TRANSFER_STARTED);
        return true;
    }
    m_lastStatus = {LS_CANCELLED, 0};
    m_pDisplay->SetStateText(TRANSFER_STOPPED);
    return false;
}

bool CTransferJob::RunStep(const char* pszCaption, CLinkRequest& request, int nStep) {
    m_nStep = nStep;
    m_pDisplay->SetStepCaption(pszCaption);
    {
        std::lock_guard lock(m_lock);
        m_bWaiting = true;
    }

    bool bResult = false;
    bool bQueuedShown = false;
    // A cancel that came when this step's request had already ended still ends the job here.
    bool bCancelledLate = false;
    for (;;) {
        {
            // The flag is tested and the request cancelled under the lock that Cancel takes, and
            // before NextStatus is called, so a cancel made between two steps acts on the new
            // request.
            std::lock_guard lock(m_lock);
            if (m_bCancelRequested) {
                m_bCancelRequested = false;
                if (m_pConcentrator->Cancel(request).code == LS_NO_REQUEST)
                    bCancelledLate = true;
            }
        }
        StatusInfo info;
        LinkStatus status = m_pConcentrator->NextStatus(request, &info);
        // Progress reports still pass, so the loop goes on to the final status; there even LS_OK
        // becomes LS_CANCELLED and RunStep returns false, which stops the job.
        if (bCancelledLate && status.code != LS_PROGRESS)
            status = {LS_CANCELLED, 0};
        m_lastStatus = status;

        if (status.code == LS_OK) {
            // Step 2 of 4 puts the bar at 50; with the default total of 1, step 1 fills it.
            m_pDisplay->SetBar(TRANSFER_BLUE, "", MulDiv(m_nStep, 100, m_nTotalSteps));
            m_pDisplay->SetStateText(TRANSFER_RUNNING);
            bResult = true;
            break;
        }
        if (status.code == LS_PROGRESS) {
            switch (info.kind) {
            case PK_WAITING:
                m_pDisplay->SetStateText(TRANSFER_QUEUED);
                bQueuedShown = true;
                break;
            case PK_STARTED:
                // The start is announced only to a user who was told of the queue.
                if (bQueuedShown)
                    m_pDisplay->SetStateText(TRANSFER_STARTED);
                break;
            case PK_RETRY: {
                char szCaption[64];
                // With 35 percent the caption ends in "(35%)", the doubled sign in the format
                // printing one.
                std::snprintf(szCaption, sizeof szCaption, TRANSFER_RETRY_CAPTION, info.percent);
                m_pDisplay->SetStateText(TRANSFER_RETRY);
                m_pDisplay->SetBar(TRANSFER_RED, szCaption, info.percent);
                break;
            }
            case PK_TRANSFER:
                m_pDisplay->SetStateText(TRANSFER_RUNNING);
                m_pDisplay->SetBar(TRANSFER_BLUE, "", info.percent);
                break;
            default:
                break;
            }
            continue;
        }
        m_pDisplay->SetStateText(status.code == LS_CANCELLED || status.code == LS_CLOSED
                                     ? TRANSFER_STOPPED
                                     : TRANSFER_FAILED);
        break;
    }

    // From here on Cancel no longer touches this request but leaves the flag for the next step.
    std::lock_guard lock(m_lock);
    m_bWaiting = false;
    return bResult;
}
