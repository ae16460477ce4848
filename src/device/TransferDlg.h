#pragma once
// "Transmisja danych" (dialog 137): the window in which a device operation runs. It starts
// the operation's job on a thread of its own, shows the step in progress, the state of the
// transfer and a bar (blue for progress, red with "Powtórka operacji (n%)" while a command is
// repeated), lets the user cancel, and closes when the job ends; a failure is then reported
// once with the message of its last status.
//
// Threads: Run, the cancel and every widget on the user-interface thread. The job thread
// reaches the widgets only through queued calls, and a settings dialog through RunModal,
// which waits for the user-interface thread to show it and for the user to close it.

#include "device/TransferJob.h"

#include <QDialog>
#include <QEvent>

#include <functional>
#include <thread>

class CConcentrator;
class CTextProgressCtrl;
class QEventLoop;
class QLabel;
class QPushButton;

inline constexpr int IDD_TRANSFER = 137;
inline constexpr int IDC_TRANSFER_STATE = 1032;
inline constexpr int IDC_TRANSFER_STEP = 1033;
inline constexpr int IDC_TRANSFER_BAR = 1240;

// Posted by the job thread when the job has returned; carries its result.
inline constexpr QEvent::Type WM_TRANSFER_DONE = static_cast<QEvent::Type>(QEvent::User + 1);

class CTransferDlg : public QDialog, private ITransferDisplay {
    Q_OBJECT
public:
    CTransferDlg(CTransferJob& job, QWidget* pParent = nullptr);
    ~CTransferDlg() override;

    // Runs the job on the concentrator in this window, shown modally until the job ends;
    // the job's result, 0 at once without a concentrator. A result of 0 is reported with the
    // message of the last status (none for success, a cancel or a closed link).
    int Run(CConcentrator* pConcentrator);

    // Runs fnShow on the user-interface thread and gives back its answer. Job thread only.
    bool RunModal(const std::function<bool()>& fnShow);

    // Enter does nothing.
    void accept() override;
    // The "Anuluj" button, Escape and closing the window: cancels the job, which ends the
    // window once it has returned.
    void reject() override;

protected:
    bool event(QEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private:
    // ITransferDisplay, called on the job thread.
    void SetStepCaption(const char* pszCaption) override;
    void SetStateText(const char* pszText) override;
    void SetBar(std::uint32_t color, const char* pszCaption, int nPercent) override;
    void SetVisible(bool bVisible) override;

    CTransferJob& m_job;
    CTextProgressCtrl* m_pBar = nullptr;
    QPushButton* m_pCancel = nullptr;
    QLabel* m_pStep = nullptr;
    QLabel* m_pState = nullptr;

    // User-interface thread.
    std::thread m_thread;
    QEventLoop* m_pLoop = nullptr;
    int m_nResult = 0;
};

// Events carrying the job's result to the window.
class CTransferDoneEvent : public QEvent {
public:
    explicit CTransferDoneEvent(int nResult) : QEvent(WM_TRANSFER_DONE), m_nResult(nResult) {}
    int Result() const { return m_nResult; }

private:
    int m_nResult;
};
