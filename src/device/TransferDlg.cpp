/*
 * Runs one transfer job on a thread of its own behind an application-modal window and returns its
 * result. Run begins the job and enters a local event loop; the first showing starts the thread,
 * and when the job ends the thread posts an event whose handler joins it and leaves the loop. Run
 * then reports a failure and ends the job. Calls that the job makes to the window are passed to
 * the user-interface thread: display changes are queued without waiting, while RunModal waits for
 * its answer.
 */
#include "device/TransferDlg.h"

#include "app/StatusMessages.h"
#include "ui/controls/TextProgressCtrl.h"
#include "widgets/DialogUnits.h"
#include "widgets/MessageBox.h"

#include <QColor>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace {

// The lowest byte is red and the third is blue: 0x00FF0000 becomes (0, 0, 255), pure blue.
QColor FromColorRef(std::uint32_t color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QLabel* AddStatic(QWidget* pParent, int nId, const QString& strText, const QRect& rect) {
    auto* pLabel = new QLabel(strText, pParent);
    pLabel->setObjectName(QString::number(nId));
    pLabel->setGeometry(rect);
    pLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return pLabel;
}

} // namespace

// The window flags ask for a title bar without a close button. The job is held by reference and
// must outlive the window.
CTransferDlg::CTransferDlg(CTransferJob& job, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_job(job) {
    setObjectName(QString::number(IDD_TRANSFER));
    setWindowTitle(QStringLiteral("Transmisja danych"));
    setAccessibleName(windowTitle());
    const CDialogUnits units(font());
    setFixedSize(units.Size(186, 81));

    m_pStep = AddStatic(this, IDC_TRANSFER_STEP, QString(), units.Rect(5, 10, 175, 10));
    m_pStep->setAccessibleName(QStringLiteral("Operacja"));
    m_pState = AddStatic(this, IDC_TRANSFER_STATE, QStringLiteral("Czekaj ..."),
                         units.Rect(5, 25, 175, 10));
    m_pState->setAccessibleName(QStringLiteral("Stan transmisji"));

    m_pBar = new CTextProgressCtrl(this);
    m_pBar->setObjectName(QString::number(IDC_TRANSFER_BAR));
    m_pBar->setGeometry(units.Rect(5, 40, 175, 10));
    m_pBar->setFrameShape(QFrame::Box);
    m_pBar->SetRange(0, 100);
    m_pBar->SetPos(0);
    m_pBar->SetBarColor(FromColorRef(TRANSFER_BLUE));
    m_pBar->SetTextColor(FromColorRef(TRANSFER_BLUE));

    m_pCancel = new QPushButton(QStringLiteral("Anuluj"), this);
    m_pCancel->setObjectName(QStringLiteral("2"));
    m_pCancel->setAccessibleName(m_pCancel->text());
    m_pCancel->setGeometry(units.Rect(65, 60, 55, 15));
    // Enter must not reach "Anuluj": it goes to accept, which does nothing.
    m_pCancel->setAutoDefault(false);
    connect(m_pCancel, &QPushButton::clicked, this, &CTransferDlg::reject);
}

CTransferDlg::~CTransferDlg() {
    // Run joins the job thread before it returns; this only guards against a window that
    // is destroyed while it never ran.
    if (m_thread.joinable())
        m_thread.join();
}

int CTransferDlg::Run(CConcentrator* pConcentrator) {
    if (!pConcentrator)
        return 0;
    // Zero means failure. It stays zero when Begin refuses, so that case goes through the same
    // error report below without the window being shown.
    m_nResult = 0;
    if (m_job.Begin(*pConcentrator, *this).code == LS_OK) {
        // A loop of our own rather than exec(): the window is hidden while a settings dialog
        // is up, and hiding would end exec().
        setWindowModality(Qt::ApplicationModal);
        QEventLoop loop;
        // Must be set before show(), because showEvent starts the thread only when a loop is
        // present. A job that finishes before exec() is entered loses nothing: its event waits in
        // the queue until the loop runs.
        m_pLoop = &loop;
        show();
        loop.exec(QEventLoop::DialogExec);
        m_pLoop = nullptr;
        hide();
    }
    const int nResult = m_nResult;
    if (nResult == 0) {
        const std::string strMessage = LinkStatusMessage(m_job.LastStatus());
        // An empty text means the status calls for no message, and the failure is then returned
        // silently.
        if (!strMessage.empty())
            ShowError(parentWidget(), QString::fromStdString(strMessage));
    }
    // Reached after a refused Begin as well as after a finished job; the status has been read by
    // then.
    m_job.End();
    return nResult;
}

void CTransferDlg::showEvent(QShowEvent* pEvent) {
    QDialog::showEvent(pEvent);
    // The first showing starts the job; showing again after a settings dialog does not.
    if (pEvent->spontaneous() || m_thread.joinable() || !m_pLoop)
        return;
    // Posting is the thread's last act, so the join in event() has next to nothing to wait for.
    // postEvent may be called from another thread, and the event queue takes ownership of the
    // event.
    m_thread = std::thread([this] {
        const int nResult = m_job.Execute();
        QCoreApplication::postEvent(this, new CTransferDoneEvent(nResult));
    });
}

bool CTransferDlg::event(QEvent* pEvent) {
    if (pEvent->type() == WM_TRANSFER_DONE) {
        m_nResult = static_cast<CTransferDoneEvent*>(pEvent)->Result();
        // Joined before the loop is left, so the job thread is gone when Run goes on to End. The
        // thread is then no longer joinable, which also turns a late cancel into a no-op.
        m_thread.join();
        if (m_pLoop)
            m_pLoop->exit();
        return true;
    }
    return QDialog::event(pEvent);
}

void CTransferDlg::accept() {}

// Does not close the window: "Anuluj" and Escape just ask the job to stop. The window stays up
// until Execute returns and its event arrives.
void CTransferDlg::reject() {
    if (m_thread.joinable())
        m_job.Cancel();
}

bool CTransferDlg::RunModal(const std::function<bool()>& fnShow) {
    bool bResult = false;
    // Capturing by reference works because the caller is blocked until the function has run. It
    // must be called from the job thread; on the user-interface thread the blocking call would
    // deadlock.
    QMetaObject::invokeMethod(
        this, [&] { bResult = fnShow(); }, Qt::BlockingQueuedConnection);
    return bResult;
}

void CTransferDlg::SetStepCaption(const char* pszCaption) {
    // The text is copied into a QString before the call is queued, since the caller's buffer may
    // be gone by the time the label is set.
    QMetaObject::invokeMethod(
        this, [this, strText = QString::fromUtf8(pszCaption)] { m_pStep->setText(strText); },
        Qt::QueuedConnection);
}

void CTransferDlg::SetStateText(const char* pszText) {
    QMetaObject::invokeMethod(
        this, [this, strText = QString::fromUtf8(pszText)] { m_pState->setText(strText); },
        Qt::QueuedConnection);
}

void CTransferDlg::SetBar(std::uint32_t color, const char* pszCaption, int nPercent) {
    // Queued calls and the completion event go to the same window from the same thread, so they
    // arrive in order, and the last bar position is set before the loop ends.
    QMetaObject::invokeMethod(
        this,
        [this, qcolor = FromColorRef(color), strCaption = QString::fromUtf8(pszCaption), nPercent] {
            m_pBar->SetBarColor(qcolor);
            m_pBar->SetTextColor(qcolor);
            m_pBar->SetCaption(strCaption);
            m_pBar->SetPos(nPercent);
            // The colours alone do not redraw.
            m_pBar->update();
        },
        Qt::QueuedConnection);
}

void CTransferDlg::SetVisible(bool bVisible) {
    // A hide queued ahead of RunModal is carried out before the settings dialog opens, as both
    // pass through the same queue.
    QMetaObject::invokeMethod(
        this, [this, bVisible] { setVisible(bVisible); }, Qt::QueuedConnection);
}
