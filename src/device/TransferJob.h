#pragma once
// A device operation run as a sequence of commands on one concentrator while the user
// watches: the job thread submits each command and waits for its final status in RunStep,
// which tells a display what to show (the step's caption, the state line, the bar); the
// user may cancel at any moment. The transfer window is one display; tests use others.
//
// Threads: Begin and End on the thread that shows the operation (the user-interface thread),
// Execute on the job thread, Cancel on any thread while Execute runs. The display is called
// on the job thread only; it hands every change over to whatever owns the widgets.

#include "link/LinkRequest.h"
#include "link/LinkStatus.h"

#include <cstdint>
#include <mutex>
#include <stop_token>

class CConcentrator;
class CCycleLock;

// Colours of the bar and of its caption, as 0x00BBGGRR.
inline constexpr std::uint32_t TRANSFER_BLUE = 0x00FF0000;
inline constexpr std::uint32_t TRANSFER_RED = 0x000000FF;

class ITransferDisplay {
public:
    virtual ~ITransferDisplay() = default;
    // The caption of the step in progress.
    virtual void SetStepCaption(const char* pszCaption) = 0;
    // The state of the transfer ("Czekaj ...", "Błąd !").
    virtual void SetStateText(const char* pszText) = 0;
    // The bar's colour (of the bar and its text), its caption and its position (0-100).
    virtual void SetBar(std::uint32_t color, const char* pszCaption, int nPercent) = 0;
    // Hides the transfer while the operation asks the user something, and shows it again.
    virtual void SetVisible(bool bVisible) = 0;
};

class CTransferJob {
public:
    CTransferJob() = default;
    virtual ~CTransferJob() = default;
    CTransferJob(const CTransferJob&) = delete;
    CTransferJob& operator=(const CTransferJob&) = delete;

    // Binds the job to its concentrator and display and makes its request ready: one step
    // in all, none done. The status is that of the request's creation (kept as the last
    // status); the job may run only when it is LS_OK.
    LinkStatus Begin(CConcentrator& concentrator, ITransferDisplay& display);
    // Runs Job; nonzero for success. Job thread.
    int Execute();
    // The user's cancel: the waiting step's request is cancelled at once, as is a wait for
    // the cycle lock; when no step waits, the next step cancels its own as soon as it starts
    // waiting, and a step whose request had already ended ends as cancelled all the same,
    // so that no later step runs. Any thread.
    void Cancel();
    // Releases the request once the job thread has ended.
    void End();

    // The status of the last command waited for (or of Begin): what the operation reports
    // after it has ended. Read once Execute has returned.
    LinkStatus LastStatus() const { return m_lastStatus; }

protected:
    // The operation: submits commands with the job's request and waits for each with
    // RunStep; returns nonzero for success, 0 at the first step that fails. Job thread.
    virtual int Job(CConcentrator& concentrator, CLinkRequest& request) = 0;

    // Waits for the final status of the command just submitted with request, keeping the
    // display up to date; true for LS_OK. After a success the bar shows nStep of the total.
    bool RunStep(const char* pszCaption, CLinkRequest& request, int nStep);
    // Takes the concentrator's cycle lock for the job, showing the caption and, while the
    // cycle's step in progress ends, the wait; false, without the lock, when the user
    // cancels meanwhile (the job then ends as cancelled).
    bool LockCycle(const char* pszCaption, CCycleLock& cycle);
    void SetTotalSteps(int nTotal) { m_nTotalSteps = nTotal; }
    int Step() const { return m_nStep; }
    ITransferDisplay& Display() { return *m_pDisplay; }

private:
    // Job thread, or the thread of Begin before the job thread starts.
    CConcentrator* m_pConcentrator = nullptr;
    ITransferDisplay* m_pDisplay = nullptr;
    CLinkRequest m_request;
    LinkStatus m_lastStatus;
    int m_nTotalSteps = 1;
    int m_nStep = 0;

    // Requested by Cancel; ends a wait for the cycle lock. Made afresh by Begin.
    std::stop_source m_stop;
    std::mutex m_lock;
    bool m_bCancelRequested = false; // under m_lock
    bool m_bWaiting = false;         // under m_lock
};
