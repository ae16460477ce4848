#pragma once
// The application object of the desktop program: start-up in its fixed order (configuration,
// first configuration, general settings, promotion window, data folder, event log, document
// templates, main frame, concentrators, one live window), the application commands, and exit
// in order (windows, concentrators, exit entry, configuration). The termination signals take
// the same road as "&Wyjście"; during the start they also end its dialogs and message boxes,
// which would hold the program up, and a first configuration left unfinished is not written.
//
// User-interface thread only.

#include "app/AppCore.h"
#include "app/RecordingSession.h"
#include "ui/LiveDocRegistry.h"
#include "ui/PrintSetup.h"

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

class CDesktopAlerts;
class CDocTemplate;
class CEventLogDlg;
class CHelpWindow;
class CMainFrame;
class CTerminationSignals;
class QSocketNotifier;
class QTranslator;

// Start-up messages as message boxes over the main frame (over nothing before it exists).
// Once the program is being ended they go to standard error instead: a box would hold up
// the end until someone pressed OK.
class CMessageBoxMessages : public IStartupMessages {
public:
    void SetParent(QWidget* pParent) { m_pParent = pParent; }
    void SetToStandardError() { m_bToStandardError = true; }
    void Show(Kind kind, const std::string& strText) override;

private:
    QWidget* m_pParent = nullptr;
    bool m_bToStandardError = false;
};

class COrvexApp : public QApplication {
    Q_OBJECT
public:
    // The signals must have been installed before the application object is made.
    COrvexApp(int& argc, char** argv, CTerminationSignals& terminationSignals);
    ~COrvexApp() override;

    // The program's version, also before the application object exists.
    static const char* Version();

    // Start-up on the configuration file at strConfigPath, ending with a graph of each data
    // file of dataFiles. False when the program must end at once (also when a termination
    // signal came during the start); ExitInstance is called either way.
    bool InitInstance(const std::string& strConfigPath, const QStringList& dataFiles = {});
    // A termination signal has come: the program is ending.
    bool IsTerminating() const { return m_bTerminating; }
    // Exit processing, once: closes the windows and the concentrators, writes the exit
    // entry, then writes orvexcfg.ini when it changed. Returns nExitCode.
    int ExitInstance(int nExitCode);

    CAppCore& Core() { return m_core; }
    CRecordingSession& Session() { return m_session; }
    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    CHelpWindow* HelpWindow() const { return m_pHelpWindow; }
    CEventLogDlg* LogViewer() const { return m_pLogViewer; }
    // The desktop notifications and the tray icon; from the end of the start to the exit.
    CDesktopAlerts* DesktopAlerts() const { return m_pAlerts.get(); }

    // The application commands.
    void OnNewLiveWindow();
    void OnNewGraph();
    void OnNewReport();
    void OnFileNew();
    void OnShowLog();
    void OnAppAbout();
    void OnShowPromo();
    void OnHelp();
    // Brings the main window forward (from the tray icon).
    void ShowMainWindow();
    // Brings the main window forward with a live window at the tab of the concentrator at
    // nIndex in the list (a notification clicked); opens a live window when none is open.
    void ShowConcentrator(int nIndex);

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    bool StartUp(const std::string& strConfigPath, const QStringList& dataFiles);
    void LoadToolkitTranslations();
    void CreateTemplates();
    bool CreateMainFrame();
    void StartDesktopAlerts();
    void RegisterCommands();
    void OpenGraphOrReport(const CDocTemplate& docTemplate, const char* pszTitle);
    void OnTerminationSignal();
    void EndModalWindows();

    CTerminationSignals& m_signals;
    QSocketNotifier* m_pSignalNotifier = nullptr;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
    std::string m_strConfigPath;
    bool m_bStarting = false;
    bool m_bTerminating = false;
    bool m_bExited = false;

    // Destroyed from the bottom up: the windows go before the concentrators they show.
    CAppCore m_core;
    CMessageBoxMessages m_messages;
    CRecordingSession m_session;
    // The live windows' refresh; it ends with the last live window.
    CLiveDocRegistry m_liveDocs;
    // Live data, graph and report, in that order.
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    // The printer graphs and reports print with; it outlives their windows.
    CPrintSetup m_printSetup;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    // Children of the main frame.
    CEventLogDlg* m_pLogViewer = nullptr;
    CHelpWindow* m_pHelpWindow = nullptr;
    // Looks at the concentrators: goes before them.
    std::unique_ptr<CDesktopAlerts> m_pAlerts;
};
