// Not a test: draws the event-log viewer, the about box and the promotion window into PNG
// files for a person to look at. Usage: ui_about_log_snapshots FOLDER (run offscreen, also
// with QT_SCALE_FACTOR=2).
#include "about/AboutBox.h"
#include "about/LinkStatic.h"
#include "about/PromoDlg.h"
#include "app/AppCore.h"
#include "dialogs/EventLogDlg.h"
#include "eventlog/EventLog.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QMessageBox>
#include <QTableView>
#include <QTextBrowser>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

// Lets show() and processEvents() carry out the layout and first paint before grab() takes the
// picture. Returns false if the PNG cannot be written. The window stays shown, so a caller that
// wants it gone has to hide it.
bool Save(QWidget& window, const QString& strFolder, const QString& strName) {
    window.show();
    QApplication::processEvents();
    const QString strPath = QDir(strFolder).filePath(strName + QStringLiteral(".png"));
    if (!window.grab().save(strPath))
        return false;
    std::printf("%s\n", qPrintable(strPath));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The last argument, 0, keeps a platform the environment already names. This has to come
    // before QApplication is made, because that is when the platform plugin is picked.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    const QString strFolder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(strFolder);

    const QString strLog = QDir(strFolder).filePath(QStringLiteral("raport.log"));
    {
        // Binary mode keeps the bytes and the CR LF ends as written. The enclosing block closes
        // the stream, so the log is complete on disk before the viewer gets its path.
        std::ofstream log(strLog.toStdString(), std::ios::binary | std::ios::trunc);
        log << EL_HEADER;
        for (int i = 0; i < 60; ++i) {
            // Made from i alone, so each run writes the same log: i = 59 gives 2026-12-12 13:09:15
            // (59 / 24 = 2, 59 % 14 = 3, 59 % 10 = 9).
            log << "2026-12-" << (10 + i / 24) << " " << (10 + i % 14) << ":0" << i % 10 << ":15\t";
            switch (i % 4) {
            case 0:
                log << "Uruchomienie programu";
                break;
            case 1:
                // The Polish letters are single Windows-1250 bytes. A hex escape swallows every
                // hex digit after it, so the d that follows \xB9 has to be written as \x64.
                log << "Uwaga! B\xB3\xB9\x64 otwarcia pliku do zapisu: "
                       "/home/anna/orvex/Ch\xB3odnia "
                       "- We01 (PC).dat";
                break;
            case 2:
                log << "Uwaga! B\xB3\xEA\x64na data w systemie - rekord nie zostanie zapisany";
                break;
            default:
                log << "Zamkni\xEA\x63ie programu";
            }
            log << "\t\r\n";
        }
    }

    // Gathered with &=, which still calls Save() after a failure: one bad picture does not stop
    // the later ones but makes the exit code 1.
    bool bOk = true;
    CAppCore core;
    CEventLogDlg viewer(core);
    viewer.SetPath(strLog);
    viewer.show();
    viewer.findChild<QTableView*>(QStringLiteral("1265"))->selectRow(2);
    bOk &= Save(viewer, strFolder, QStringLiteral("event-log-viewer"));
    viewer.hide();

    CAboutBox about;
    bOk &= Save(about, strFolder, QStringLiteral("about"));
    CLinkStatic* pLink = about.Link();
    // Sent by hand in place of a real pointer; sendEvent() delivers it before returning, so the
    // next picture is taken after the link has handled it.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(pLink, &enter);
    bOk &= Save(about, strFolder, QStringLiteral("about-link-hovered"));

    CPromoDlg promo;
    bOk &= Save(promo, strFolder, QStringLiteral("promotion"));

    // The help page as the help window will show it, from the program's resources.
    QTextBrowser help;
    help.setSource(QUrl(QStringLiteral("qrc:/help/orvex.html")));
    help.resize(700, 1400);
    bOk &= Save(help, strFolder, QStringLiteral("help-page"));

    // The two messages of a log that cannot be opened, as the message boxes show them.
    QString strOpenFailure =
        QString::fromStdString(EventLogOpenMessage("/brak/raport.log", ENOENT));
    strOpenFailure.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Shown by Save() and not run with exec(), which would wait for an answer.
    QMessageBox openFailure(QMessageBox::NoIcon, QStringLiteral("Orvex"), strOpenFailure);
    bOk &= Save(openFailure, strFolder, QStringLiteral("log-open-failure"));
    QMessageBox invalid(QMessageBox::Warning, QStringLiteral("Orvex"),
                        QStringLiteral("Nieprawidłowy plik z raportu: /brak/raport.log"));
    bOk &= Save(invalid, strFolder, QStringLiteral("log-invalid"));
    QMessageBox linkFailure(QMessageBox::Warning, QStringLiteral("Orvex"),
                            CLinkStatic::OpenErrorText(2));
    bOk &= Save(linkFailure, strFolder, QStringLiteral("link-failure"));
    return bOk ? 0 : 1;
}
