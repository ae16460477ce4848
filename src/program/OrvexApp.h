#pragma once
// The application object of the desktop program: start-up in its fixed order (configuration,
// first configuration, general settings, promotion window, data folder, event log, document
// templates, main frame, concentrators, one live window), the application commands, and exit
// in order (windows, concentrators, exit entry, configuration). The termination signals take
// the same road as "&Wyjście".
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

class CDocTemplate;
class CEventLogDlg;
class CHelpWindow;
class CMainFrame;
class CTerminationSignals;
class QSocketNotifier;
class QTranslator;

// Start-up messages as message boxes over the main frame (over nothing before it exists).
class CMessageBoxMessages : public IStartupMessages {
public:
    void SetParent(QWidget* pParent) { m_pParent = pParent; }
    void Show(Kind kind, const std::string& strText) override;

private:
    QWidget* m_pParent = nullptr;
};

class COrvexApp : public QApplication {
    Q_OBJECT
public:
    // The signals must have been installed before the application object is made.
    COrvexApp(int& argc, char** argv, CTerminationSignals& terminationSignals);
    ~COrvexApp() override;

    // The program's version, also before the application object exists.
    static const char* Version();

    // Start-up on the configuration file at strConfigPath. False when the program must end
    // at once; ExitInstance is called either way.
    bool InitInstance(const std::string& strConfigPath);
    // Exit processing, once: closes the windows and the concentrators, writes the exit
    // entry, then writes orvexcfg.ini when it changed. Returns nExitCode.
    int ExitInstance(int nExitCode);

    CAppCore& Core() { return m_core; }
    CRecordingSession& Session() { return m_session; }
    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    CHelpWindow* HelpWindow() const { return m_pHelpWindow; }
    CEventLogDlg* LogViewer() const { return m_pLogViewer; }

    // The application commands.
    void OnNewLiveWindow();
    void OnNewGraph();
    void OnNewReport();
    void OnFileNew();
    void OnShowLog();
    void OnAppAbout();
    void OnShowPromo();
    void OnHelp();

private:
    void LoadToolkitTranslations();
    void CreateTemplates();
    bool CreateMainFrame();
    void RegisterCommands();
    void OpenGraphOrReport(const CDocTemplate& docTemplate, const char* pszTitle);
    void OnTerminationSignal();

    CTerminationSignals& m_signals;
    QSocketNotifier* m_pSignalNotifier = nullptr;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
    std::string m_strConfigPath;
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
};
