// The desktop program as a whole: start-up in its order, the main frame's menus, commands and
// log warning, and exit in its order, also on a termination signal.

#include "program/OrvexApp.h"

#include "DialogTesting.h"
#include "PseudoTerminal.h"
#include "about/PromoDlg.h"
#include "app/ConcentratorList.h"
#include "app/TerminationSignals.h"
#include "dialogs/ConfigDlg.h"
#include "dialogs/EventLogDlg.h"
#include "dialogs/OptionsDlg.h"
#include "graph/GraphChildFrame.h"
#include "graph/GraphSettingsDlg.h"
#include "graph/GraphView.h"
#include "support/GraphDatFile.h"
#include "ui/Commands.h"
#include "ui/DataChildFrame.h"
#include "ui/DataView.h"
#include "ui/HelpWindow.h"
#include "ui/LogStatusBar.h"
#include "ui/MainFrame.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTextBrowser>
#include <QToolBar>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A COrvexApp on the offscreen platform with its termination signals watched.
class CAppUnderTest {
public:
    // The platform plugin is chosen when the application object is constructed, so the environment
    // variable has to be set first. The signals are installed before the application too, because
    // it receives m_signals already watching. A failed install is recorded by EXPECT_EQ, but
    // construction goes on.
    CAppUnderTest() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        EXPECT_EQ(m_signals.Install(), 0);
        m_pApp = std::make_unique<COrvexApp>(m_argc, m_argv, m_signals);
    }
    COrvexApp& operator*() { return *m_pApp; }
    COrvexApp* operator->() { return m_pApp.get(); }

private:
    // Members are destroyed in reverse order, so m_pApp, declared last, goes first. The signals
    // and the argument array it was given are then still alive, and moving m_pApp up would break
    // that.
    CTerminationSignals m_signals;
    // A member and not a local, because Qt keeps a reference to argc and the argv pointer for the
    // whole life of the application object.
    int m_argc = 1;
    char m_name[8] = "orvex";
    // Laid out as for main: m_argc counts the program name only, and the null pointer after it
    // ends the array. The name sits in a writable array because argv holds pointers to non-const
    // characters.
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<COrvexApp> m_pApp;
};

// A configuration made before: data in the folder's "data", the promotion window off, and
// the given ports declared on the given devices.
std::string WriteConfiguration(const CTempFolder& folder,
                               const std::vector<std::pair<int, std::string>>& ports) {
    // Kamso=1 is what keeps the promotion window away, and Valid=Ok marks the configuration as
    // complete, so tests using this file can call InitInstance without a CModalDriver to answer
    // dialogs.
    std::string strIni = "[GLOBAL]\r\nPath=" + folder / "data" +
                         "\r\nLog=0\r\nKamso=1\r\nLogPeriod=60\r\nValid=Ok\r\n";
    // Each port gets a section of its own. The pair {2, "/dev/pts/5"} gives [COM2] with COM2=1,
    // COM2-Name=Hala 2 and COM2-Device=/dev/pts/5, which is why the tests expect a tab called
    // "Hala 2". An empty list leaves only [GLOBAL].
    for (const auto& [nPort, strDevice] : ports) {
        const std::string strPort = "COM" + std::to_string(nPort);
        strIni += "[" + strPort + "]\r\n" + strPort + "=1\r\n" + strPort + "-Name=Hala " +
                  std::to_string(nPort) + "\r\n" + strPort + "-Device=" + strDevice + "\r\n";
    }
    const std::string strPath = folder / "orvexcfg.ini";
    WriteBytes(strPath, strIni);
    return strPath;
}

// The frame's child windows in order of creation, the default order of subWindowList. Tests index
// into the result, so position 0 is the live window opened at start and the last position is the
// newest window. A subwindow of another class would appear as a null pointer.
std::vector<CChildFrame*> Children(CMainFrame& frame) {
    std::vector<CChildFrame*> children;
    for (QMdiSubWindow* pWindow : frame.MdiArea()->subWindowList())
        children.push_back(qobject_cast<CChildFrame*>(pWindow));
    return children;
}

// The texts of a menu in order, with "-" for a separator, so that one list comparison checks the
// entries, their order and their grouping together.
QStringList MenuTexts(const QMenu* pMenu) {
    QStringList texts;
    for (const QAction* pAction : pMenu->actions())
        texts << (pAction->isSeparator() ? QStringLiteral("-") : pAction->text());
    return texts;
}

// The last line of a file of CR LF lines, without its line end.
std::string LastLine(const std::string& strText) {
    // Drops the final CR LF so that the search from the end finds the line end before the last
    // line. For "a\r\nb\r\n" the body is "a\r\nb", the match is at 1, and the text from 3 on is
    // "b". The text must hold at least two lines, each with its line end.
    const std::string strBody = strText.substr(0, strText.size() - 2);
    return strBody.substr(strBody.rfind("\r\n") + 2);
}

// Modification time in nanoseconds since the epoch, fine enough to order two files written within
// the same second.
std::int64_t ModificationNs(const std::string& strPath) {
    struct stat st {};
    stat(strPath.c_str(), &st);
    // The seconds are widened to 64 bits before the multiplication, so the product fits whatever
    // the width of time_t. 2 s and 5 ns give 2000000005.
    return std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
}

// Starts the program twice on one orvexcfg.ini. The file does not exist at first, so the first run
// goes through both settings dialogs, and the second run shows that what they stored is enough to
// start without them.
TEST(COrvexApp, FirstStartAsksForTheSettingsThenOpensTheMainWindowAndTheNextStartDoesNot) {
    CTempFolder folder;
    CHomeFolder home(folder / "anna");
    const std::string strIni = folder / "orvexcfg.ini";
    const std::string strMissing = folder / "no-such-adapter";
    {
        // The inner scope destroys this application before the second one is built further down,
        // since a process can have only one QApplication at a time. The log and the configuration
        // are also read only after it has gone.
        CAppUnderTest app;
        CModalDriver driver;
        // The steps are given in the order in which the start opens its dialogs: options,
        // configuration, promotion window. They have to be in place before Run, because
        // InitInstance does not return until the dialogs are closed.
        driver
            .On<COptionsDlg>([](COptionsDlg* pDlg) {
                // Button 2 is disabled in both dialogs, as a first start cannot be cancelled.
                // Button 1 accepts.
                EXPECT_FALSE(Control<QPushButton>(pDlg, 2)->isEnabled());
                Press(Control<QPushButton>(pDlg, 1));
            })
            .On<CConfigDlg>([&](CConfigDlg* pDlg) {
                EXPECT_FALSE(Control<QPushButton>(pDlg, 2)->isEnabled());
                // The check box and name ids advance by two for each port and the device ids by
                // one, so COM3, the third port, is at 2 * 2 = 4 in the first two ranges and at 2
                // in the device range.
                Toggle(Control<QCheckBox>(pDlg, IDC_PORT_CHECK_BASE + 4)); // COM3
                Type(Control<QLineEdit>(pDlg, IDC_PORT_NAME_BASE + 4), "Chłodnia");
                // The device is typed into the combo box's edit line, so it need not be one of the
                // listed devices. This path does not exist, which provokes the message checked
                // below.
                Type(Control<QComboBox>(pDlg, IDC_PORT_DEVICE_BASE + 2)->lineEdit(),
                     QString::fromStdString(strMissing));
                Press(Control<QPushButton>(pDlg, 1));
            })
            .On<CPromoDlg>([](CPromoDlg* pDlg) { pDlg->accept(); });
        bool bStarted = false;
        // The result is taken out through bStarted and asserted after Run, because a failed ASSERT
        // inside the lambda would leave only the lambda and not the test.
        driver.Run([&] { bStarted = app->InitInstance(strIni); });
        ASSERT_TRUE(bStarted);
        EXPECT_TRUE(driver.AllStepsRan());
        // The port that cannot be opened is reported, with why and what to do, and the start
        // goes on.
        ASSERT_EQ(driver.Messages().size(), 1u);
        EXPECT_TRUE(driver.Messages()[0].strText.startsWith(
            QStringLiteral("Brak dostępu do portu szeregowego COM3")));
        EXPECT_TRUE(driver.Messages()[0].strText.contains(
            QString::fromStdString("Nie ma urządzenia " + strMissing)));
        EXPECT_EQ(driver.Messages()[0].icon, QMessageBox::Critical);
        // Its lines reach the box and a screen reader as plain lines, without CR.
        EXPECT_TRUE(driver.Messages()[0].strText.contains(QLatin1Char('\n')));
        EXPECT_FALSE(driver.Messages()[0].strText.contains(QLatin1Char('\r')));
        // The accessible name has to carry the whole message, so that a screen reader gets the
        // reason and the advice as well as the headline.
        EXPECT_EQ(driver.Messages()[0].strAccessibleName, driver.Messages()[0].strText);

        CMainFrame* pFrame = app->MainFrame();
        ASSERT_NE(pFrame, nullptr);
        EXPECT_TRUE(pFrame->isVisible());
        EXPECT_TRUE(pFrame->isMaximized());
        const std::vector<CChildFrame*> children = Children(*pFrame);
        ASSERT_EQ(children.size(), 1u);
        const auto* pLive = qobject_cast<CDataChildFrame*>(children[0]);
        ASSERT_NE(pLive, nullptr);
        // The live window is the active one, so the frame already shows the menu for data windows
        // and not the bare IDR_MAINFRAME menu.
        EXPECT_EQ(pFrame->MenuId(), IDR_DATA);
        // Its concentrator keeps its tab, without communication, until the device is there.
        ASSERT_EQ(pLive->View()->Tabs()->count(), 1);
        EXPECT_EQ(pLive->View()->Tabs()->tabText(0), QStringLiteral("Chłodnia"));

        // No event loop is running here, so the exit command closes the frame and the test then
        // calls ExitInstance itself, the step that follows exec in a normal run.
        pFrame->OnCommand(ID_APP_EXIT);
        EXPECT_FALSE(pFrame->isVisible());
        app->ExitInstance(0);
    }
    // The options were accepted unchanged, so the log goes to the default folder under the home
    // folder that CHomeFolder set up, not next to orvexcfg.ini.
    const std::string strLog = ReadBytes(folder / "anna/orvex/raport.log");
    EXPECT_NE(strLog.find("Uruchomienie programu"), std::string::npos);
    // The literal is split because a hex escape takes in every hex digit after it, and the "c" of
    // "cie" is one. The byte \xea is "ę" in the single-byte Polish encoding of the log, not UTF-8.
    EXPECT_NE(LastLine(strLog).find("Zamkni\xea"
                                    "cie programu"),
              std::string::npos);
    const std::string strSaved = ReadBytes(strIni);
    EXPECT_NE(strSaved.find("Valid=Ok"), std::string::npos);
    // The name was typed as Unicode and is stored in a single-byte encoding, where "ł" is the byte
    // \xb3. No split is needed here, as "o" is not a hex digit.
    EXPECT_NE(strSaved.find("COM3-Name=Ch\xb3odnia"), std::string::npos);

    // The next start goes straight on: only the promotion window (still switched on).
    CAppUnderTest app;
    CModalDriver driver;
    driver.On<CPromoDlg>([](CPromoDlg* pDlg) { pDlg->accept(); });
    driver.Run([&] { EXPECT_TRUE(app->InitInstance(strIni)); });
    EXPECT_TRUE(driver.AllStepsRan());
    // The device is still absent, so the second start reports the port again. That one message
    // also shows that the stored port declaration was read back.
    EXPECT_EQ(driver.Messages().size(), 1u);
    app->ExitInstance(0);
}

// With no port declared, the start still opens its live window, but empty, and a further live
// window is refused. Graphs do not depend on concentrators and stay available.
TEST(COrvexApp, WithoutConcentratorsTheLiveWindowHasNoTabsAndNoNewOneCanBeOpened) {
    CTempFolder folder;
    const std::string strIni = WriteConfiguration(folder, {});
    CAppUnderTest app;
    ASSERT_TRUE(app->InitInstance(strIni));
    CMainFrame& frame = *app->MainFrame();
    const std::vector<CChildFrame*> children = Children(frame);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(static_cast<CDataChildFrame*>(children[0])->View()->Tabs()->count(), 0);
    EXPECT_FALSE(frame.Action(ID_NEW_LIVE_WINDOW)->isEnabled());
    EXPECT_TRUE(frame.Action(ID_NEW_GRAPH)->isEnabled());
    // The command is sent although its action is disabled, so the handler itself has to refuse it
    // and not rely on the menu being greyed out.
    frame.OnCommand(ID_NEW_LIVE_WINDOW);
    EXPECT_EQ(Children(frame).size(), 1u);
}

// A pseudo terminal stands for the serial device, so the port opens without an error message while
// nothing ever answers. Two live windows on one concentrator must both show it.
TEST(COrvexApp, EachNewLiveWindowCommandOpensAWindowWithATabPerConcentrator) {
    CTempFolder folder;
    CPseudoTerminal pty;
    ASSERT_EQ(pty.Open(), 0);
    const std::string strIni = WriteConfiguration(folder, {{2, pty.SlavePath()}});
    CAppUnderTest app;
    ASSERT_TRUE(app->InitInstance(strIni));
    CMainFrame& frame = *app->MainFrame();
    ASSERT_TRUE(frame.Action(ID_NEW_LIVE_WINDOW)->isEnabled());
    frame.OnCommand(ID_NEW_LIVE_WINDOW);
    // The refresh is queued as a posted event and no event loop runs here to deliver it. Without
    // this line the tabs and titles would be checked before they are filled.
    QCoreApplication::sendPostedEvents(); // the windows' first refresh
    const std::vector<CChildFrame*> children = Children(frame);
    ASSERT_EQ(children.size(), 2u);
    for (CChildFrame* pChild : children) {
        const QTabBar* pTabs = static_cast<CDataChildFrame*>(pChild)->View()->Tabs();
        ASSERT_EQ(pTabs->count(), 1);
        EXPECT_EQ(pTabs->tabText(0), "Hala 2");
        // Nothing answers on the terminal.
        EXPECT_EQ(pChild->GetDocument()->GetTitle(), "Hala 2: brak komunikacji");
    }
    // The main title is the program name followed by the title of the active window's document.
    // With no child window it is "Orvex" alone, as the menu test checks.
    EXPECT_EQ(frame.windowTitle(), "Orvex - Hala 2: brak komunikacji");
    app->ExitInstance(0);
}

// Compares the frame with a live window open and again after that window, its only child, is
// closed: menu, enabled commands and title must all change together.
TEST(COrvexApp, TheMenuFollowsTheActiveWindow) {
    CTempFolder folder;
    const std::string strIni = WriteConfiguration(folder, {});
    CAppUnderTest app;
    ASSERT_TRUE(app->InitInstance(strIni));
    CMainFrame& frame = *app->MainFrame();
    ASSERT_EQ(frame.MenuId(), IDR_DATA);
    EXPECT_EQ(
        MenuTexts(frame.Menu()),
        (QStringList{"&Konfiguracja ...", "&Opcje ...", "&Publikowanie MQTT...", "-",
                     "Synchronizacja zegara ...", "Tryb rejestracji ...", "Nastawy alarmowe ...",
                     "Kasowanie pamięci rejestracji ...", "Odczyt pamięci rejestracji ...", "-",
                     "&Nowe okno", "&Zamknij okno", "-", "&Wyjście"}));
    EXPECT_TRUE(frame.Action(ID_FILE_CLOSE)->isEnabled());

    frame.OnCommand(ID_FILE_CLOSE);
    EXPECT_TRUE(Children(frame).empty());
    EXPECT_EQ(frame.MenuId(), IDR_MAINFRAME);
    EXPECT_EQ(MenuTexts(frame.Menu()),
              (QStringList{"&Konfiguracja ...", "&Opcje ...", "&Publikowanie MQTT...", "-",
                           "&Nowe okno", "-", "&Wyjście"}));
    EXPECT_FALSE(frame.Action(ID_FILE_CLOSE)->isEnabled());
    EXPECT_EQ(frame.windowTitle(), "Orvex");
    // Commands of windows that are not there are disabled; the toolbar shows them so.
    for (const int nId : {ID_GRAPH_SETTINGS, ID_SAVE_REPORT, ID_FILE_PRINT, ID_SYNC_CLOCK})
        EXPECT_FALSE(frame.Action(nId)->isEnabled()) << nId;
    // Toolbar buttons are recognised by their object names, which hold the command ids in decimal.
    // Unlike the menu texts, these do not change with the wording.
    QStringList toolbar;
    for (const QAction* pAction : frame.ToolBar()->actions())
        toolbar << (pAction->isSeparator() ? QStringLiteral("-") : pAction->objectName());
    EXPECT_EQ(toolbar, (QStringList{"32772", "32773", "32792", "-", "32774", "-", "32793", "-",
                                    "57607", "-", "32796", "57664"}));
}

// Calls the frame's timer handler by hand, one call for one tick, so the phases of the blink are
// exact and the test does not wait on a clock.
TEST(COrvexApp, TheLogWarningBlinksUntilTheViewerIsOpened) {
    CTempFolder folder;
    const std::string strIni = WriteConfiguration(folder, {});
    CAppUnderTest app;
    ASSERT_TRUE(app->InitInstance(strIni));
    CMainFrame& frame = *app->MainFrame();
    CLogStatusBar* pBar = frame.LogStatusBar();
    EXPECT_EQ(pBar->LogPane()->objectName(), "101");
    EXPECT_TRUE(pBar->LogPane()->text().isEmpty());
    // A tick with no warning waiting must leave the pane alone.
    frame.OnLogTimer();
    EXPECT_TRUE(pBar->LogPane()->accessibleName().isEmpty());

    app->Core().LogWarning("Nie można otworzyć pliku");
    std::vector<bool> shown;
    // Four ticks cover two full periods. The first tick after the warning already shows the
    // picture, so the expected sequence starts with true.
    for (int i = 0; i < 4; ++i) {
        frame.OnLogTimer();
        shown.push_back(pBar->IsPictureShown());
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false}));
    // Named while warnings wait, through both phases of the blink; empty otherwise.
    EXPECT_EQ(pBar->LogPane()->accessibleName(), "Sprawdź log");
    // A fifth tick brings the picture back, so the viewer is opened while it is visible.
    frame.OnLogTimer();
    ASSERT_TRUE(pBar->IsPictureShown());

    CModalDriver driver;
    driver.On<CEventLogDlg>([](CEventLogDlg* pDlg) { pDlg->accept(); });
    driver.Run([&] { frame.OnCommand(ID_SHOW_LOG); });
    EXPECT_TRUE(driver.AllStepsRan());
    frame.OnLogTimer(); // the next tick, within a second
    EXPECT_FALSE(pBar->IsPictureShown());
    // The first tick after the viewer would hide the picture in the ordinary blink as well. Only
    // the second one, which would show it again, proves that the warning has been cleared.
    frame.OnLogTimer();
    EXPECT_FALSE(pBar->IsPictureShown());
    EXPECT_TRUE(pBar->LogPane()->text().isEmpty());
    EXPECT_TRUE(pBar->LogPane()->accessibleName().isEmpty());
}

// Runs three commands through the file dialog, where ID_FILE_OPEN asks under the same title as a
// new graph. Every dialog is rejected, so no window may be added.
TEST(COrvexApp, GraphAndReportFirstAskForADataFileInTheDataFolder) {
    CTempFolder folder;
    const std::string strIni = WriteConfiguration(folder, {});
    CAppUnderTest app;
    ASSERT_TRUE(app->InitInstance(strIni));
    for (const auto& [nId, pszTitle] :
         {std::pair{ID_NEW_GRAPH, "Wykres: wybierz plik danych Orvex"},
          std::pair{ID_NEW_REPORT, "Raport: wybierz plik danych Orvex"},
          std::pair{ID_FILE_OPEN, "Wykres: wybierz plik danych Orvex"}}) {
        // A new driver for each command, so that AllStepsRan speaks for that command alone.
        CModalDriver driver;
        driver.On<QFileDialog>([&](QFileDialog* pDlg) {
            EXPECT_EQ(pDlg->windowTitle(), QString::fromUtf8(pszTitle));
            EXPECT_EQ(pDlg->directory().absolutePath(), QString::fromStdString(folder / "data"));
            EXPECT_EQ(pDlg->fileMode(), QFileDialog::ExistingFile);
            EXPECT_EQ(pDlg->nameFilters().first(), "Plik danych Orvex (*.dat)");
            pDlg->reject();
        });
        driver.Run([&] { app->MainFrame()->OnCommand(nId); });
        EXPECT_TRUE(driver.AllStepsRan()) << nId;
    }
    // Still only the live window from the start, since cancelling the file dialog ends the
    // command.
    EXPECT_EQ(Children(*app->MainFrame()).size(), 1u);
}

// "Nowy wykres" on a data file: the settings dialog, then the graph window with its menu
// and commands; the settings are kept for the next graph.
TEST(COrvexApp, GraphOfADataFileOpensAfterItsSettings) {
    CTempFolder folder;
    const std::string strIni = WriteConfiguration(folder, {});
    CAppUnderTest app;
    ASSERT_TRUE(app->InitInstance(strIni));
    const std::string strDat = folder / "data/Hala - We01.dat";
    WriteBytes(strDat, GraphDatBytes(600, 1781510400, 60));
    CMainFrame& frame = *app->MainFrame();
    CModalDriver driver;
    driver
        .On<QFileDialog>([&](QFileDialog* pDlg) {
            // Typed into the name box, as a user does.
            pDlg->setDirectory(QString::fromStdString(folder / "data"));
            // "fileNameEdit" is the object name of the name box in Qt's own file dialog, a widget
            // that a native dialog would not offer.
            Type(pDlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")),
                 QStringLiteral("Hala - We01.dat"));
            // QFileDialog declares accept as protected, while it is public in QDialog. The cast
            // makes it callable, and being virtual it still runs the file dialog's version, which
            // takes up the typed name.
            static_cast<QDialog*>(pDlg)->accept();
        })
        .On<CGraphSettingsDlg>([](CGraphSettingsDlg* pDlg) {
            Type(Control<QLineEdit>(pDlg, IDC_T_MAX), "40");
            Press(Control<QPushButton>(pDlg, 1));
        });
    driver.Run([&] { frame.OnCommand(ID_NEW_GRAPH); });
    ASSERT_TRUE(driver.AllStepsRan());
    auto* pGraph = dynamic_cast<CGraphChildFrame*>(frame.ActiveChild());
    ASSERT_NE(pGraph, nullptr);
    EXPECT_EQ(pGraph->windowTitle(), "Hala - We01.dat");
    EXPECT_EQ(pGraph->MenuId(), IDR_GRAPH);
    EXPECT_TRUE(frame.Action(ID_GRAPH_SETTINGS)->isEnabled());
    // The limits are kept in tenths: 40 typed in the dialog is stored as 400.
    EXPECT_EQ(pGraph->View()->Settings().tMax, 400);
    // The graph's menu zooms and shows the statistics; a step back only once zoomed.
    for (const int nId : {ID_GRAPH_ZOOM_IN, ID_GRAPH_ZOOM_OUT, ID_GRAPH_ZOOM_BACK,
                          ID_GRAPH_ZOOM_ALL, ID_GRAPH_STATISTICS})
        EXPECT_TRUE(frame.Menu()->actions().contains(frame.Action(nId))) << nId;
    EXPECT_FALSE(frame.Action(ID_GRAPH_ZOOM_BACK)->isEnabled());
    // One zoom in makes one step back possible. Taking it returns to the unzoomed graph, so the
    // command is disabled again.
    frame.OnCommand(ID_GRAPH_ZOOM_IN);
    EXPECT_TRUE(pGraph->View()->Zoom());
    EXPECT_TRUE(frame.Action(ID_GRAPH_ZOOM_BACK)->isEnabled());
    frame.OnCommand(ID_GRAPH_ZOOM_BACK);
    EXPECT_FALSE(pGraph->View()->Zoom());
    EXPECT_FALSE(frame.Action(ID_GRAPH_ZOOM_BACK)->isEnabled());
    // Read from the configuration and not from the view, to show that the settings outlive this
    // graph window.
    GraphSettings stored;
    LoadGraphSettings(app->Core().m_config, stored);
    EXPECT_EQ(stored.tMax, 400);

    // "Ustawienia wydruku..." sets up the printer the graph prints with.
    ASSERT_TRUE(frame.Action(ID_FILE_PRINT_SETUP)->isEnabled());
    CModalDriver setup;
    setup.On<QPageSetupDialog>([](QPageSetupDialog* pDlg) {
        // The object name of the landscape button in Qt's page setup dialog. If it is not found,
        // ASSERT_NE leaves only this lambda and the dialog is not accepted.
        auto* pLandscape = pDlg->findChild<QRadioButton*>(QStringLiteral("landscape"));
        ASSERT_NE(pLandscape, nullptr);
        pLandscape->click();
        pDlg->accept();
    });
    setup.Run([&] { frame.OnCommand(ID_FILE_PRINT_SETUP); });
    EXPECT_TRUE(setup.AllStepsRan());
    // The page layout is read from the graph's own printer, which shows that the accepted dialog
    // changed that object and not a copy.
    EXPECT_EQ(pGraph->Printer().pageLayout().orientation(), QPageLayout::Landscape);
}

// Opens the data file as a report through "Nowy raport" and its file dialog.
void OpenReport(CMainFrame& frame, const std::string& strFolder, const QString& strName) {
    // One step is enough, because a report opens straight from its file dialog, whereas a graph
    // asks for its settings first. The folder is set before the name is typed, so that the bare
    // name is looked up there.
    CModalDriver driver;
    driver.On<QFileDialog>([&](QFileDialog* pDlg) {
        pDlg->setDirectory(QString::fromStdString(strFolder));
        Type(pDlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), strName);
        static_cast<QDialog*>(pDlg)->accept();
    });
    driver.Run([&] { frame.OnCommand(ID_NEW_REPORT); });
    EXPECT_TRUE(driver.AllStepsRan());
}

// New windows open in sight, each a step right of and below the one before; one opened over
// a maximised window is maximised, covering the area, and is the one that gets the commands;
// one that cannot be maximised (a live window) opens restored, and so does the one under it.
// "Okno" arranges them and lists them, the active one checked.
TEST(COrvexApp, NewWindowsOpenInSightCascadedAndMaximisedLikeTheOneUnderThem) {
    // The terminal is needed because a live window can be opened by command only when a
    // concentrator is declared, and the test later opens one over a maximised report.
    CTempFolder folder;
    CPseudoTerminal pty;
    ASSERT_EQ(pty.Open(), 0);
    const std::string strIni = WriteConfiguration(folder, {{2, pty.SlavePath()}});
    CAppUnderTest app;
    ASSERT_TRUE(app->InitInstance(strIni));
    CMainFrame& frame = *app->MainFrame();
    for (const char* pszName : {"a.dat", "b.dat"})
        WriteBytes(folder / "data" + "/" + pszName, GraphDatBytes(20, 1781510400, 60));
    // The resize that goes with maximising arrives as an event. Measured before it, the visible
    // area would be too small for the checks that follow.
    QCoreApplication::processEvents(); // the main window takes its maximised size
    const QRect visible = frame.MdiArea()->viewport()->rect();
    OpenReport(frame, folder / "data", "a.dat");
    OpenReport(frame, folder / "data", "b.dat");
    // Opening a.dat again gives a window of its own, so two reports on one file exist side by
    // side.
    OpenReport(frame, folder / "data", "a.dat");
    const std::vector<CChildFrame*> windows = Children(frame);
    ASSERT_EQ(windows.size(), 4u); // the live window and three reports
    // Starts at 1 because each window is compared with the one before it. Position 0 is the live
    // window of the start.
    for (std::size_t i = 1; i < windows.size(); ++i) {
        EXPECT_TRUE(visible.contains(windows[i]->geometry())) << i;
        EXPECT_GT(windows[i]->pos().x(), windows[i - 1]->pos().x()) << i;
        EXPECT_GT(windows[i]->pos().y(), windows[i - 1]->pos().y()) << i;
    }
    EXPECT_EQ(frame.ActiveChild(), windows[3]);

    windows[3]->showMaximized();
    OpenReport(frame, folder / "data", "b.dat");
    CChildFrame* pMaximised = frame.ActiveChild();
    ASSERT_EQ(Children(frame).size(), 5u);
    ASSERT_EQ(pMaximised, Children(frame)[4]);
    EXPECT_TRUE(pMaximised->isMaximized());
    EXPECT_EQ(pMaximised->geometry(), visible);
    EXPECT_EQ(frame.MenuId(), IDR_REPORT);
    // Restored, it goes back to its own place in sight.
    pMaximised->showNormal();
    EXPECT_TRUE(visible.contains(pMaximised->geometry()));
    // Maximised again, so that the live window below opens over a maximised one and has to bring
    // it back to its normal size.
    pMaximised->showMaximized();

    frame.OnCommand(ID_NEW_LIVE_WINDOW);
    CChildFrame* pLive = frame.ActiveChild();
    ASSERT_NE(pLive, pMaximised);
    ASSERT_EQ(Children(frame).size(), 6u);
    EXPECT_FALSE(pLive->isMaximized());
    EXPECT_FALSE(pMaximised->isMaximized());
    EXPECT_TRUE(visible.contains(pLive->geometry()));
    EXPECT_EQ(frame.ActiveChild(), pLive);

    // Brings the window list up to date before it is read, since windows were opened since the
    // start.
    frame.UpdateWindowMenu();
    const QList<QAction*> entries = frame.WindowMenu()->actions();
    // Three fixed entries come first, then one for each of the six windows. Entry i therefore
    // stands for child i - 3: entry 4 is child 1, the first report, and carries the number 2.
    ASSERT_EQ(entries.size(), 3 + 6);
    EXPECT_EQ(entries[0]->text(), "&Kaskada");
    EXPECT_EQ(entries[1]->text(), "&Sąsiadująco");
    EXPECT_EQ(entries[4]->text(), "&2 a.dat");
    // Only the newest window, the live one just opened, is active, so of entries 3 to 8 just the
    // last is checked.
    for (int i = 3; i < entries.size(); ++i)
        EXPECT_EQ(entries[i]->isChecked(), i == entries.size() - 1) << i;
    entries[4]->trigger();
    EXPECT_EQ(frame.ActiveChild(), Children(frame)[1]);
    EXPECT_EQ(frame.ActiveChild()->windowTitle(), "a.dat");

    // The active report was restored earlier, so tiling works on windows of normal size and must
    // keep all six within the visible area.
    frame.OnCommand(ID_WINDOW_TILE_HORZ);
    for (const CChildFrame* pWindow : Children(frame))
        EXPECT_TRUE(visible.contains(pWindow->geometry()));
    frame.OnCommand(ID_WINDOW_CASCADE);
    for (const CChildFrame* pWindow : Children(frame))
        EXPECT_FALSE(pWindow->isMaximized());
    app->ExitInstance(0);
}

// The help text is looked up for a Polish word that belongs to this program, which shows that a
// page was loaded and not just an empty window opened.
TEST(COrvexApp, HelpKeysOpenTheProgramsOwnHelpWindow) {
    CTempFolder folder;
    const std::string strIni = WriteConfiguration(folder, {});
    CAppUnderTest app;
    ASSERT_TRUE(app->InitInstance(strIni));
    CMainFrame& frame = *app->MainFrame();
    EXPECT_EQ(frame.Action(ID_HELP)->shortcut(), QKeySequence(Qt::Key_F1));
    frame.OnCommand(ID_HELP);
    CHelpWindow* pHelp = app->HelpWindow();
    EXPECT_TRUE(pHelp->isVisible());
    EXPECT_TRUE(pHelp->Browser()->toPlainText().contains("koncentrator"));
}

// Ctrl+N offers the three kinds of window by the names the "&Nowe okno" menu gives them.
TEST(COrvexApp, NewOffersTheKindsOfWindowInPolish) {
    CTempFolder folder;
    const std::string strIni = WriteConfiguration(folder, {});
    CAppUnderTest app;
    ASSERT_TRUE(app->InitInstance(strIni));
    CMainFrame& frame = *app->MainFrame();
    EXPECT_EQ(frame.Action(ID_FILE_NEW)->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    QStringList offered;
    CModalDriver driver;
    driver.On<QInputDialog>([&](QInputDialog* pDialog) {
        // The choices are copied out while the dialog exists and compared after Run. Rejecting it
        // keeps the test free of further dialogs.
        offered = pDialog->comboBoxItems();
        pDialog->reject();
    });
    driver.Run([&] { frame.OnCommand(ID_FILE_NEW); });
    EXPECT_TRUE(driver.AllStepsRan());
    EXPECT_EQ(offered, (QStringList{"Orvex", "Wykres", "Raport"}));
}

// Exit closes the concentrators and writes the exit entry before orvexcfg.ini is rewritten;
// SIGTERM, SIGINT and SIGHUP end the program by the same road.
class COrvexAppSignal : public ::testing::TestWithParam<int> {};

// Sends the signal to the running program and checks the order of the exit by what it leaves
// behind: closed windows, no concentrators, the last log line, and the times of the two files.
TEST_P(COrvexAppSignal, EndsTheProgramInOrder) {
    CTempFolder folder;
    CPseudoTerminal pty;
    ASSERT_EQ(pty.Open(), 0);
    const std::string strIni = WriteConfiguration(folder, {{1, pty.SlavePath()}});
    CAppUnderTest app;
    ASSERT_TRUE(app->InitInstance(strIni));
    // The file holds LogPeriod=60. Changing it in memory only means that the 30 found at the end
    // can have come from the rewrite during exit alone.
    app->Core().m_config.SetString("GLOBAL", "LogPeriod", "30"); // so that it is rewritten
    const int nSignal = GetParam();
    // The timer fires once exec has started the event loop, so the signal meets a program that is
    // running and not one still starting.
    QTimer::singleShot(0, [nSignal] { kill(getpid(), nSignal); });
    const int nCode = app->exec();
    EXPECT_FALSE(app->MainFrame()->isVisible());
    EXPECT_TRUE(app->MainFrame()->MdiArea()->subWindowList().empty());
    // The windows are already closed when exec returns. ExitInstance gives back 0, so ending by a
    // signal counts as a normal exit.
    EXPECT_EQ(app->ExitInstance(nCode), 0);

    EXPECT_EQ(app->Session().Concentrators().GetCount(), 0);
    // This configuration names a data folder, so the log is there and not under the home folder.
    const std::string strLogPath = folder / "data/raport.log";
    EXPECT_NE(LastLine(ReadBytes(strLogPath))
                  .find("Zamkni\xea"
                        "cie programu"),
              std::string::npos);
    EXPECT_NE(ReadBytes(strIni).find("LogPeriod=30"), std::string::npos);
    // Less or equal, because both files may be written within one step of the file system's clock
    // and then carry the same time.
    EXPECT_LE(ModificationNs(strLogPath), ModificationNs(strIni));
}

// Each signal becomes a separate test with its own folder, terminal and application, so one ending
// cannot influence the next.
INSTANTIATE_TEST_SUITE_P(Signals, COrvexAppSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

// The first configuration, and each accepted Configuration or Options dialog, reach
// orvexcfg.ini at once: a crash or a kill later loses none of them.
TEST(COrvexApp, EachAcceptedSettingsDialogIsWrittenAtOnce) {
    CTempFolder folder;
    CHomeFolder home(folder / "anna");
    const std::string strIni = folder / "orvexcfg.ini";
    const QString strMissing = QString::fromStdString(folder / "no-such-adapter");
    CAppUnderTest app;
    CModalDriver driver;
    driver.On<COptionsDlg>([](COptionsDlg* pDlg) { Press(Control<QPushButton>(pDlg, 1)); })
        .On<CConfigDlg>([&](CConfigDlg* pDlg) {
            Toggle(Control<QCheckBox>(pDlg, IDC_PORT_CHECK_BASE + 4)); // COM3
            Type(Control<QLineEdit>(pDlg, IDC_PORT_NAME_BASE + 4), "Chłodnia");
            Type(Control<QComboBox>(pDlg, IDC_PORT_DEVICE_BASE + 2)->lineEdit(), strMissing);
            Press(Control<QPushButton>(pDlg, 1));
        })
        .On<CPromoDlg>([](CPromoDlg* pDlg) { pDlg->accept(); });
    driver.Run([&] { ASSERT_TRUE(app->InitInstance(strIni)); });
    ASSERT_TRUE(driver.AllStepsRan());
    // Read while the application is still running and before ExitInstance, so the content cannot
    // come from the rewrite at exit. The same holds for the two reads after the later dialogs.
    const std::string strFirst = ReadBytes(strIni);
    EXPECT_NE(strFirst.find("Valid=Ok\r\n"), std::string::npos) << strFirst;
    EXPECT_NE(strFirst.find("COM3-Name=Ch\xb3odnia\r\n"), std::string::npos);

    CMainFrame& frame = *app->MainFrame();
    CModalDriver configuration;
    // Only the name is changed. COM3 is still ticked from the first dialog, and toggling it here
    // would switch it off.
    configuration.On<CConfigDlg>([](CConfigDlg* pDlg) {
        Type(Control<QLineEdit>(pDlg, IDC_PORT_NAME_BASE + 4), "Hala");
        Press(Control<QPushButton>(pDlg, 1));
    });
    configuration.Run([&] { frame.OnCommand(ID_CONFIGURATION); });
    ASSERT_TRUE(configuration.AllStepsRan());
    EXPECT_NE(ReadBytes(strIni).find("COM3-Name=Hala\r\n"), std::string::npos);

    CModalDriver options;
    options.On<COptionsDlg>([](COptionsDlg* pDlg) {
        // The order matters: the period can be edited only after the check box has been switched
        // on.
        Toggle(Control<QCheckBox>(pDlg, 1257)); // recording on, its period then editable
        Type(Control<QLineEdit>(pDlg, 1258), "15");
        Press(Control<QPushButton>(pDlg, 1));
    });
    options.Run([&] { frame.OnCommand(ID_OPTIONS); });
    ASSERT_TRUE(options.AllStepsRan());
    EXPECT_NE(ReadBytes(strIni).find("LogPeriod=15\r\n"), std::string::npos);
    app->ExitInstance(0);
}

// A termination signal while the first start's configuration dialog is open, after its options
// were accepted: the dialog, which cannot be cancelled, ends, and the program with it, with
// nothing of the unfinished configuration written.
TEST(COrvexApp, ATerminationSignalEndsTheFirstStartWithoutWritingIt) {
    CTempFolder folder;
    CHomeFolder home(folder / "anna");
    const std::string strIni = folder / "orvexcfg.ini";
    {
        CAppUnderTest app;
        CModalDriver driver;
        driver.On<COptionsDlg>([](COptionsDlg* pDlg) { Press(Control<QPushButton>(pDlg, 1)); })
            .On<CConfigDlg>([](CConfigDlg* pDlg) {
                Toggle(Control<QCheckBox>(pDlg, IDC_PORT_CHECK_BASE)); // COM1
                Type(Control<QLineEdit>(pDlg, IDC_PORT_NAME_BASE), "Hala");
                // No button is pressed in this step. The signal alone has to close the dialog, and
                // InitInstance must then return to the driver.
                kill(getpid(), SIGTERM);
            });
        // Starts as true, so that the false expected below can only come from InitInstance.
        bool bStarted = true;
        driver.Run([&] { bStarted = app->InitInstance(strIni); });
        EXPECT_TRUE(driver.AllStepsRan());
        EXPECT_FALSE(bStarted);
        EXPECT_TRUE(app->IsTerminating());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // The settings come before the main window in the start, so an ending at this point leaves
        // no frame. A caller has to allow for a null MainFrame after a failed start.
        EXPECT_EQ(app->MainFrame(), nullptr);
        // Called after the failed start as well, to show that the exit does not write the
        // half-finished configuration either.
        app->ExitInstance(0);
    }
    EXPECT_EQ(ReadBytes(strIni), "");
    // No log entry may be left behind either, not even the one for the start of the program.
    EXPECT_FALSE(Exists(folder / "anna/orvex/raport.log"));
}

// Data files named on the command line open in graphs, each after its settings dialog, once
// the start is done; one that cannot be read is reported (in the event log, shown) and the
// others open.
TEST(COrvexApp, DataFilesFromTheCommandLineOpenInGraphs) {
    CTempFolder folder;
    const std::string strIni = WriteConfiguration(folder, {});
    // The data file must exist before InitInstance, which receives its path, so the folder is made
    // here by hand.
    std::filesystem::create_directory(folder / "data");
    const std::string strDat = folder / "data/Hala - We01.dat";
    WriteBytes(strDat, GraphDatBytes(600, 1781510400, 60));
    CAppUnderTest app;
    CModalDriver driver;
    // The steps follow the order of the arguments: brak.dat does not exist and brings up the event
    // log, then the readable file brings up its graph settings.
    driver.On<CEventLogDlg>([](CEventLogDlg* pDlg) { pDlg->accept(); })
        .On<CGraphSettingsDlg>(
            [](CGraphSettingsDlg* pDlg) { Press(Control<QPushButton>(pDlg, 1)); });
    bool bStarted = false;
    driver.Run([&] {
        bStarted = app->InitInstance(
            strIni, {QString::fromStdString(folder / "brak.dat"), QString::fromStdString(strDat)});
    });
    ASSERT_TRUE(bStarted);
    EXPECT_TRUE(driver.AllStepsRan());
    CMainFrame& frame = *app->MainFrame();
    // The live window and one graph: the file that could not be read leaves no window behind.
    EXPECT_EQ(Children(frame).size(), 2u);
    auto* pGraph = dynamic_cast<CGraphChildFrame*>(frame.ActiveChild());
    ASSERT_NE(pGraph, nullptr);
    EXPECT_EQ(pGraph->windowTitle(), "Hala - We01.dat");
    app->ExitInstance(0);
}

} // namespace
