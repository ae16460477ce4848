/*
 * Connects five menu commands to jobs that talk to a concentrator. A handler looks up its target
 * at the moment it runs, asks for confirmation where data would be lost, and runs the job in a
 * transfer window. For the two settings commands the job itself calls back in the middle of the
 * transfer to show a dialog. A job result of zero means it did not complete, and no success
 * message follows.
 */
#include "device/DeviceCommands.h"

#include "app/AppCore.h"
#include "app/ConcentratorList.h"
#include "device/AlarmDlg.h"
#include "device/DeviceJobs.h"
#include "device/LogModeDlg.h"
#include "device/TransferDlg.h"
#include "ui/Commands.h"
#include "ui/DataChildFrame.h"
#include "ui/DataView.h"
#include "ui/MainFrame.h"
#include "widgets/MessageBox.h"

namespace {

const char* const ASK_CLOCK =
    "Synchronizacja zegara powoduje ustawienie czasu i daty\nw koncentratorze Orvex (%1) "
    "zgodnie z czasem PC.\nZmiana czasu spowoduje bezpowrotną utratę nieodczytanych\njeszcze "
    "danych z koncentratora Orvex.\nKontynuować ?";
const char* const ASK_ERASE =
    "Skasowanie pamięci rejestracji spowoduje bezpowrotną utratę\nnieodczytanych jeszcze "
    "danych z koncentratora Orvex (%1).\nKontynuować ?";
const char* const DONE = "Wykonane !";
const char* const MEMORY_READ = "Pamięć odczytana";

// Puts the concentrator's name in place of %1. Question and name are both decoded as UTF-8.
bool Confirm(QWidget* pParent, const char* pszQuestion, const CConcentrator& concentrator) {
    return AskYesNo(pParent,
                    QString::fromUtf8(pszQuestion).arg(QString::fromUtf8(concentrator.Name())));
}

// Runs the job in a transfer window over the frame; its result.
int RunTransfer(CTransferJob& job, CMainFrame& frame, CConcentrator& concentrator) {
    CTransferDlg dialog(job, &frame);
    return dialog.Run(&concentrator);
}

int EraseMemory(CMainFrame& frame, CConcentrator& concentrator) {
    CEraseJob job;
    return RunTransfer(job, frame, concentrator);
}

// The target is tested before Confirm dereferences it. The erase starts only after the clock was
// set, and the final message needs both transfers to succeed.
void OnSyncClock(CMainFrame& frame, CConcentrator* pTarget) {
    if (!pTarget || !Confirm(&frame, ASK_CLOCK, *pTarget))
        return;
    CClockJob job;
    // A new clock makes the memory's dates meaningless: it is erased at once.
    if (RunTransfer(job, frame, *pTarget) && EraseMemory(frame, *pTarget))
        ShowInformation(&frame, QString::fromUtf8(DONE));
}

void OnEraseMemory(CMainFrame& frame, CConcentrator* pTarget) {
    if (!pTarget || !Confirm(&frame, ASK_ERASE, *pTarget))
        return;
    if (EraseMemory(frame, *pTarget))
        ShowInformation(&frame, QString::fromUtf8(DONE));
}

// Shows a settings dialog of type TDialog for the job, from the job thread, over the hidden
// transfer window; true when the user confirmed, with the settings then holding the choices.
template <class TDialog, class TSettings>
bool EditOnUiThread(CTransferDlg& transfer, TSettings& settings) {
    // The dialog is created inside the function passed on, not here, because Qt widgets must be
    // made and used on the user-interface thread. Settings are written back only on OK, so a
    // cancelled dialog leaves them as they were.
    return transfer.RunModal([&settings] {
        TDialog dialog;
        dialog.m_settings = settings;
        if (dialog.exec() != QDialog::Accepted)
            return false;
        settings = dialog.m_settings;
        return true;
    });
}

void OnLogMode(CMainFrame& frame, CConcentrator* pTarget) {
    if (!pTarget)
        return;
    // The job needs its edit function when it is built, and the transfer window needs the job, so
    // neither can come first with the other at hand. The function captures this pointer by
    // reference and reads it only when called; it must therefore be set before Run starts the job.
    CTransferDlg* pTransfer = nullptr;
    CLogModeJob job([&pTransfer](LogModeSettings& settings) {
        return EditOnUiThread<CLogModeDlg>(*pTransfer, settings);
    });
    CTransferDlg transfer(job, &frame);
    pTransfer = &transfer;
    transfer.Run(pTarget);
}

void OnAlarmSettings(CMainFrame& frame, CConcentrator* pTarget) {
    if (!pTarget)
        return;
    // Set after the job is built and before Run, for the same reason as in OnLogMode.
    CTransferDlg* pTransfer = nullptr;
    CAlarmJob job([&pTransfer](AlarmDialogSettings& settings) {
        return EditOnUiThread<CAlarmDlg>(*pTransfer, settings);
    });
    CTransferDlg transfer(job, &frame);
    pTransfer = &transfer;
    transfer.Run(pTarget);
}

void OnReadMemory(CMainFrame& frame, CConcentrator* pTarget) {
    if (!pTarget)
        return;
    // The date of the last manual read is the job's lower bound: older records are normally passed
    // over. The message also appears when there was nothing new, since the job counts that as
    // success.
    CMemoryReadJob job(pTarget->Writer(), pTarget->LastManualRead());
    if (RunTransfer(job, frame, *pTarget))
        ShowInformation(&frame, QString::fromUtf8(MEMORY_READ));
}

} // namespace

// The cast gives null both when no child window is active and when the active one is of another
// kind.
CConcentrator* DeviceTarget(const CMainFrame& frame, const CConcentratorList& concentrators) {
    const auto* pChild = qobject_cast<const CDataChildFrame*>(frame.ActiveChild());
    if (!pChild || !pChild->View())
        return nullptr;
    return concentrators.GetAt(pChild->View()->SelectedIndex());
}

void RegisterDeviceCommands(CMainFrame& frame, CConcentratorList& concentrators) {
    CMainFrame* pFrame = &frame;
    CConcentratorList* pList = &concentrators;
    // The handlers outlive this call, so they hold copies of the two pointers; the frame and the
    // list must exist as long as a command can run. Looking the target up on each call makes a
    // command follow the tab selected at that time.
    const auto Target = [pFrame, pList] { return DeviceTarget(*pFrame, *pList); };
    const auto HasTarget = [Target] { return Target() != nullptr; };
    frame.SetCommandHandler(
        ID_SYNC_CLOCK, [pFrame, Target] { OnSyncClock(*pFrame, Target()); }, HasTarget);
    frame.SetCommandHandler(
        ID_LOG_MODE, [pFrame, Target] { OnLogMode(*pFrame, Target()); }, HasTarget);
    frame.SetCommandHandler(
        ID_ALARM_SETTINGS, [pFrame, Target] { OnAlarmSettings(*pFrame, Target()); }, HasTarget);
    frame.SetCommandHandler(
        ID_READ_MEMORY, [pFrame, Target] { OnReadMemory(*pFrame, Target()); }, HasTarget);
    frame.SetCommandHandler(ID_ERASE_MEMORY,
                            [pFrame, Target] { OnEraseMemory(*pFrame, Target()); });
}
