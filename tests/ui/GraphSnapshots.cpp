// Not a test: draws the graph window's settings dialog, the graph in each time-axis mode and
// its printed page into PNG files (and the page into a PDF file) for a person to look at.
// Usage: ui_graph_snapshots FOLDER [FILE.dat] (run offscreen or under Xvfb, also with
// QT_SCALE_FACTOR=2). Without a file, one of two weeks of one-minute records is made.
#include "GraphDatFile.h"
#include "RecordingContextFake.h"
#include "SnapshotFiles.h"
#include "TestFiles.h"
#include "config/IniFile.h"
#include "graph/GraphChildFrame.h"
#include "graph/GraphSettingsDlg.h"
#include "graph/GraphStatisticsDlg.h"
#include "graph/GraphView.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPrinter>
#include <QRadioButton>

#include <cstdio>

// Exits with 2 when no folder is given, with 1 when a graph window does not open, and with 0 after
// the last picture. Pictures saved before a failure stay in the folder.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [FILE.dat]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    const QString strFolder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(strFolder);
    CTempFolder temp;
    std::string strDat = argc > 2 ? argv[2] : temp / "Hala produkcyjna - We01.dat";
    // 14 * 1440 = 20160 records, 60 seconds apart, make the two weeks. The file lies in the
    // temporary folder, not among the pictures.
    if (argc <= 2)
        WriteBytes(strDat, GraphDatBytes(14 * 1440, 1781510400, 60));
    CIniFile store(4);
    store.Open(temp / "orvexcfg.ini", false, true, true, false);
    CRecordingContextFake context;

    QMdiArea area;
    area.resize(1280, 900);
    area.show();
    // Shared state: the dialog runner below captures this by reference and reads it when it runs,
    // so it must hold the wanted mode before each Open.
    int nMode = TIME_FROM_TO;
    const char* const dialogNames[] = {"graph-settings", "graph-settings-paged",
                                       "graph-settings-to"};
    const auto fnPrepare = [&](CGraphView& view) {
        // Stands in for a person at the settings dialog: it shows it, picks the mode, saves the
        // picture and accepts. What it captures belongs to main, so it stays valid after fnPrepare
        // has returned.
        view.SetDialogRunner([&](CGraphSettingsDlg& dialog) {
            dialog.show();
            // Radio buttons are found by their number as object name. The sum works only while the
            // three numbers follow one another in the order of the TIME_ modes; dialogNames and
            // graphNames are indexed by the same value.
            if (QAbstractButton* pRadio =
                    dialog.findChild<QRadioButton*>(QString::number(IDC_MODE_FROM_TO + nMode)))
                pRadio->click();
            SaveSnapshot(dialog, strFolder, dialogNames[nMode]);
            dialog.accept();
            // The answer is read from the dialog after accept(), so a dialog that did not end as
            // accepted is not reported as such.
            return dialog.result() == QDialog::Accepted;
        });
    };
    const char* const graphNames[] = {"graph-from-to", "graph-paged", "graph-to-paged"};
    for (nMode = TIME_FROM_TO; nMode <= TIME_TO_PAGED; ++nMode) {
        CGraphChildFrame* pFrame = CGraphChildFrame::Open(
            QString::fromStdString(strDat), {context, [] {}, store, &area}, fnPrepare);
        if (!pFrame) {
            std::fprintf(stderr, "the graph window did not open\n");
            return 1;
        }
        area.addSubWindow(pFrame);
        pFrame->show();
        pFrame->resize(1100, 700);
        if (nMode == TIME_FROM_PAGED)
            pFrame->View()->ScrollBy(GSR_PAGE_RIGHT);
        // Lets the pending resize, layout and paint events run, so that the picture shows the
        // window at its final size.
        app.processEvents();
        SaveSnapshot(*pFrame, strFolder, graphNames[nMode]);
        if (nMode == TIME_FROM_TO) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setPageOrientation(QPageLayout::Landscape);
            printer.setOutputFileName(QDir(strFolder).filePath(QStringLiteral("graph-page.pdf")));
            pFrame->View()->PrintPage(printer);
            std::printf("%s\n", qPrintable(printer.outputFileName()));
        }
        if (nMode == TIME_FROM_TO) {
            // Zoomed in by a drag across a fifth of the plot, the cursor on a record, the
            // next drag under way, and the statistics of the zoomed window.
            CGraphView& view = *pFrame->View();
            const GraphLayout& l = view.Painter().Layout();
            const GraphDeviceMap& map = view.Painter().DeviceMap();
            // Sends a left-button mouse event straight to the viewport, halfway up the plot.
            // "buttons" is what is held after the event, hence NoButton for a release.
            const auto drag = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
                const QPoint point(x, map.Y((l.yb + l.yt) / 2));
                QMouseEvent event(type, point, view.viewport()->mapToGlobal(point), Qt::LeftButton,
                                  buttons, Qt::NoModifier);
                QCoreApplication::sendEvent(view.viewport(), &event);
            };
            // The plot's left edge and width in device pixels; the drags below are fractions of
            // them. Multiplying before dividing matters in integers: with a width of 1000, 1000 *
            // 2 / 5 is 400, while 2 / 5 alone would be 0.
            const int x0 = map.X(l.x0);
            const int nWidth = map.X(l.xr) - x0;
            drag(QEvent::MouseButtonPress, x0 + nWidth * 2 / 5, Qt::LeftButton);
            drag(QEvent::MouseMove, x0 + nWidth * 3 / 5, Qt::LeftButton);
            drag(QEvent::MouseButtonRelease, x0 + nWidth * 3 / 5, Qt::NoButton);
            // A move with no button held, after the zoom has ended, puts the cursor at a third of
            // the plot.
            drag(QEvent::MouseMove, x0 + nWidth / 3, Qt::NoButton);
            // The second drag is pressed and moved but not yet released when the picture is taken,
            // so it is caught under way.
            drag(QEvent::MouseButtonPress, x0 + nWidth / 2, Qt::LeftButton);
            drag(QEvent::MouseMove, x0 + nWidth * 3 / 4, Qt::LeftButton);
            app.processEvents();
            SaveSnapshot(*pFrame, strFolder, "graph-zoom-cursor-drag");
            // Released at the x where it was pressed, so this drag spans no width and the
            // statistics are still those of the first zoom.
            drag(QEvent::MouseButtonRelease, x0 + nWidth / 2, Qt::NoButton);
            CGraphStatisticsDlg* pStatistics = ShowGraphStatistics(*pFrame);
            app.processEvents();
            SaveSnapshot(*pStatistics, strFolder, "graph-statistics");
            pStatistics->close();
        }
        pFrame->close();
    }

    // Several files in one graph: the window's own and three added, each a day apart, with
    // the legend below; the graph exported as PNG and SVG, and printed.
    nMode = TIME_FROM_TO;
    // The loop left nMode one past TIME_TO_PAGED, an index beyond the end of dialogNames, so it
    // had to be set back before the runner is used again.
    CGraphChildFrame* pFrame = CGraphChildFrame::Open(QString::fromStdString(strDat),
                                                      {context, [] {}, store, &area}, fnPrepare);
    if (!pFrame)
        return 1;
    QStringList added;
    for (int f = 1; f <= 3; ++f) {
        const std::string strAdded =
            temp / ("Magazyn " + std::to_string(f) + " - We0" + std::to_string(f + 1) + ".dat");
        // Each file holds 3 * 1440 = 4320 one-minute records, three days, and starts 86400 + 7200
        // seconds (26 hours) after the one before, so neighbouring files overlap in time. For f =
        // 1 the name is "Magazyn 1 - We02.dat".
        WriteBytes(strAdded, GraphDatBytes(3 * 1440, 1781510400 + f * 86400 + f * 7200, 60));
        added << QString::fromStdString(strAdded);
    }
    pFrame->AddFiles(added);
    area.addSubWindow(pFrame);
    pFrame->show();
    pFrame->resize(1100, 700);
    app.processEvents();
    SaveSnapshot(*pFrame, strFolder, "graph-several-files");
    // The last argument picks the format: false for PNG, true for SVG. The extension in the name
    // has to be kept in step with it by hand.
    pFrame->ExportGraphTo(QDir(strFolder).filePath(QStringLiteral("graph-export.png")), false);
    pFrame->ExportGraphTo(QDir(strFolder).filePath(QStringLiteral("graph-export.svg")), true);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setOutputFileName(QDir(strFolder).filePath(QStringLiteral("graph-files-page.pdf")));
    pFrame->View()->PrintPage(printer);
    std::printf("%s\n", qPrintable(printer.outputFileName()));
    pFrame->close();
    return 0;
}
