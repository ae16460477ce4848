// Not a test: starts the desktop program on a configuration, lets it run for a few seconds
// and draws its main window, its menu, its help window, the options dialog and the tray
// icon's menu into PNG files for a person to look at; with a .dat file, also report windows
// on it (cascaded, with the window menu and the bar of an export) and the export dialog.
// Usage: ui_app_snapshots ORVEXCFG.INI FOLDER [SECONDS [FILE.dat]] (run offscreen, also with
// QT_SCALE_FACTOR=2).
#include "SnapshotFiles.h"
#include "app/TerminationSignals.h"
#include "dialogs/OptionsDlg.h"
#include "program/OrvexApp.h"
#include "report/ExportDlg.h"
#include "report/ReportChildFrame.h"
#include "ui/DesktopAlerts.h"
#include "ui/DocTemplate.h"
#include "ui/HelpWindow.h"
#include "ui/MainFrame.h"
#include "ui/TrayIcon.h"

#include <QDir>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ORVEXCFG.INI FOLDER [SECONDS]\n", argv[0]);
        return 2;
    }
    CTerminationSignals terminationSignals;
    terminationSignals.Install();
    COrvexApp app(argc, argv, terminationSignals);
    const QString strFolder = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(strFolder);
    const int nSeconds = argc > 3 ? std::atoi(argv[3]) : 3;
    // Message boxes of the start-up are drawn and answered, so that the start goes on.
    QTimer boxes;
    int nBox = 0;
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            SaveSnapshot(*pBox, strFolder, qPrintable(QStringLiteral("message-%1").arg(++nBox)));
            pBox->accept();
        }
    });
    boxes.start(200);
    if (!app.InitInstance(argv[1]))
        return app.ExitInstance(1);
    CMainFrame& frame = *app.MainFrame();
    // Without a window manager nothing maximises the frame: give it a screen's size, and a
    // live window made in a frame of that size.
    frame.resize(1280, 960);
    frame.MdiArea()->closeAllSubWindows();
    frame.OnCommand(32772);
    QTimer::singleShot(nSeconds * 1000, [&] {
        SaveSnapshot(frame, strFolder, "main-frame");
        frame.Menu()->popup(frame.mapToGlobal(QPoint(0, 0)));
        SaveSnapshot(*frame.Menu(), strFolder, "main-menu");
        frame.Menu()->hide();
        frame.OnCommand(57670);
        SaveSnapshot(*app.HelpWindow(), strFolder, "help-window");
        COptionsDlg options(&frame);
        options.Load(app.Core().GetGeneralSettings());
        options.show();
        SaveSnapshot(options, strFolder, "options-dialog");
        options.hide();
        QMenu* pTrayMenu = app.DesktopAlerts()->Tray()->Menu();
        pTrayMenu->popup(QPoint(0, 0));
        SaveSnapshot(*pTrayMenu, strFolder, "tray-menu");
        pTrayMenu->hide();
        if (argc > 4) {
            // Three report windows as the command opens them, cascaded over the live window.
            CReportChildFrame* pReport = nullptr;
            for (int n = 0; n < 3; ++n) {
                pReport =
                    CReportChildFrame::Open(QString::fromLocal8Bit(argv[4]), {app.Core(), [] {}});
                if (!pReport)
                    break;
                frame.MdiArea()->addSubWindow(pReport);
                PlaceNewWindow(*frame.MdiArea(), *pReport);
                pReport->show();
            }
            if (pReport) {
                SaveSnapshot(frame, strFolder, "report-window");
                frame.UpdateWindowMenu();
                frame.WindowMenu()->popup(frame.mapToGlobal(QPoint(0, 0)));
                SaveSnapshot(*frame.WindowMenu(), strFolder, "window-menu");
                frame.WindowMenu()->hide();
                // The bar an export shows while it runs.
                pReport->ExportProgress()->setRange(0, 1000000);
                pReport->ExportProgress()->setValue(420000);
                pReport->ExportProgress()->parentWidget()->show();
                SaveSnapshot(*pReport, strFolder, "report-export-bar");
                CExportDlg exportDlg(false, &frame);
                exportDlg.show();
                SaveSnapshot(exportDlg, strFolder, "export-dialog");
            }
        }
        frame.close();
    });
    return app.ExitInstance(app.exec());
}
