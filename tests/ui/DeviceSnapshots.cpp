// Draws the transfer window (running, repeating, failed) and the logging-mode and alarm
// dialogs into PNG files, for a person to look at (not a test).
// Usage: ui_device_snapshots FOLDER; run it once more with QT_SCALE_FACTOR=2.

#include "device/AlarmDlg.h"
#include "device/LogModeDlg.h"
#include "device/TransferDlg.h"
#include "ui/controls/TextProgressCtrl.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>

namespace {

// Touches neither the concentrator nor the request and returns 1 at once, so a transfer dialog can
// be built without a device.
class CIdleJob : public CTransferJob {
protected:
    int Job(CConcentrator&, CLinkRequest&) override { return 1; }
};

// Shows the widget just long enough to grab its picture, then hides it again so the same dialog
// can be changed and saved once more. The image format follows from the suffix of pszName, and the
// folder must exist already, as saving does not create it.
QString Save(QWidget& widget, const QString& strFolder, const char* pszName) {
    widget.show();
    // Handles the events that showing has queued, so that layout is settled before the grab.
    QApplication::processEvents();
    const QString strPath = strFolder + QStringLiteral("/") + QString::fromUtf8(pszName);
    widget.grab().save(strPath);
    widget.hide();
    return strPath;
}

// Writes straight into the dialog's child controls, found by their numbers as object names, so no
// transfer has to reach the wanted state. Each call sets both labels and the bar's colours,
// caption and position, leaving none of these over from the previous picture.
void SetTransfer(CTransferDlg& dialog, const char* pszStep, const char* pszState, QColor color,
                 const char* pszCaption, int nPercent) {
    dialog.findChild<QLabel*>(QString::number(IDC_TRANSFER_STEP))
        ->setText(QString::fromUtf8(pszStep));
    dialog.findChild<QLabel*>(QString::number(IDC_TRANSFER_STATE))
        ->setText(QString::fromUtf8(pszState));
    auto* pBar = dialog.findChild<CTextProgressCtrl*>(QString::number(IDC_TRANSFER_BAR));
    pBar->SetBarColor(color);
    pBar->SetTextColor(color);
    pBar->SetCaption(QString::fromUtf8(pszCaption));
    pBar->SetPos(nPercent);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui_device_snapshots FOLDER\n");
        return 2;
    }
    // Must come before the QApplication, which picks its platform when constructed. The final 0
    // keeps a value already in the environment, so a caller can choose another platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Set before the first dialog is built, so that all of them start from the same application
    // font.
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    const QString strFolder = QString::fromLocal8Bit(argv[1]);

    CIdleJob job;
    CTransferDlg transfer(job);
    SetTransfer(transfer, "Odczyt trybu rejestracji dla wejścia 7", "Czekaj, trwa transmisja ...",
                Qt::blue, "", 47);
    std::printf("%s\n", qPrintable(Save(transfer, strFolder, "transfer-running.png")));
    SetTransfer(transfer, "Ustawianie zegara", "Powtórka operacji ...", Qt::red,
                "Powtórka operacji (75%)", 75);
    std::printf("%s\n", qPrintable(Save(transfer, strFolder, "transfer-retry.png")));
    SetTransfer(transfer, "Ustawianie zegara", "Błąd !", Qt::red, "Powtórka operacji (100%)", 100);
    std::printf("%s\n", qPrintable(Save(transfer, strFolder, "transfer-failed.png")));

    CLogModeDlg logMode;
    // Gives neighbouring inputs different modes: 0, 1, 2, 0, 1, 2 and so on.
    for (int i = 0; i < INPUT_COUNT; ++i)
        logMode.m_settings.modes[i] = i % 3;
    // Has to follow the loop, which has just stored 6 % 3 = 0 here; -1 lies outside the 0 to 2 it
    // hands out.
    logMode.m_settings.modes[6] = -1;
    logMode.m_settings.nPeriod = 15;
    logMode.m_settings.nOverwrite = 1;
    std::printf("%s\n", qPrintable(Save(logMode, strFolder, "log-mode.png")));

    CAlarmDlg alarms;
    // A reference, so the assignments below change the dialog's own settings before Save shows it.
    AlarmDialogSettings& s = alarms.m_settings;
    s.limits = AlarmLimitsFor(120);
    s.nPressureInputs = 2;
    // Three differing rows: index 0 has one condition, index 2 has two with limits 30 and 20, and
    // index 9 has a negative limit.
    s.condition1[0] = 5;
    s.limit1[0] = 1020;
    s.condition1[2] = 1;
    s.limit1[2] = 30;
    s.condition2[2] = 4;
    s.limit2[2] = 20;
    s.condition1[9] = 2;
    s.limit1[9] = -5;
    s.nAlarmOutput = 1;
    std::printf("%s\n", qPrintable(Save(alarms, strFolder, "alarms.png")));
    return 0;
}
