#include "program/OrvexApp.h"

#include "about/AboutBox.h"
#include "about/PromoDlg.h"
#include "app/StatusMessages.h"
#include "app/TerminationSignals.h"
#include "device/DeviceCommands.h"
#include "dialogs/ConfigCommands.h"
#include "dialogs/EventLogDlg.h"
#include "graph/GraphChildFrame.h"
#include "report/ReportChildFrame.h"
#include "ui/Commands.h"
#include "ui/DataChildFrame.h"
#include "ui/DataFileDialog.h"
#include "ui/DataView.h"
#include "ui/DesktopAlerts.h"
#include "ui/DocTemplate.h"
#include "ui/HelpWindow.h"
#include "ui/MainFrame.h"
#include "ui/TrayIcon.h"
#include "ui/controls/Pictures.h"
#include "widgets/MessageBox.h"

#include <QDBusConnection>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMdiArea>
#include <QSocketNotifier>
#include <QTabBar>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

namespace {

enum { TEMPLATE_DATA, TEMPLATE_GRAPH, TEMPLATE_REPORT };

// A message box's text as one line of standard error.
void PrintMessage(const std::string& strText) {
    std::string strLine = "orvex: ";
    for (const char c : strText) {
        if (c == '\n')
            strLine += ' ';
        else if (c != '\r')
            strLine += c;
    }
    strLine += '\n';
    std::fputs(strLine.c_str(), stderr);
}

} // namespace

void CMessageBoxMessages::Show(Kind kind, const std::string& strText) {
    if (m_bToStandardError) {
        PrintMessage(strText);
        return;
    }
    const QString strMessage = QString::fromStdString(strText);
    if (kind == MSG_ERROR)
        ShowError(m_pParent, strMessage);
    else
        ShowPlain(m_pParent, strMessage);
}

COrvexApp::COrvexApp(int& argc, char** argv, CTerminationSignals& terminationSignals)
    : QApplication(argc, argv), m_signals(terminationSignals), m_session(m_core, m_messages) {
    setApplicationName(QStringLiteral("Orvex"));
    setApplicationVersion(QString::fromLatin1(Version()));
    setWindowIcon(ProgramIcon());
    // The installed desktop entry, orvex.desktop: the desktop shows its name and icon for
    // the program's windows.
    setDesktopFileName(QStringLiteral("orvex"));
    // The main frame ends the program itself, after its windows have closed.
    setQuitOnLastWindowClosed(false);
    LoadToolkitTranslations();
    if (m_signals.Fd() >= 0) {
        m_pSignalNotifier = new QSocketNotifier(m_signals.Fd(), QSocketNotifier::Read, this);
        connect(m_pSignalNotifier, &QSocketNotifier::activated, this,
                &COrvexApp::OnTerminationSignal);
    }
}

COrvexApp::~COrvexApp() {
    ExitInstance(0);
}

const char* COrvexApp::Version() {
    return ORVEX_VERSION;
}

// The toolkit's own dialogs (files, colours, printing) speak Polish like the program; a
// machine without the translations shows them in English.
void COrvexApp::LoadToolkitTranslations() {
    const QString strFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* pszCatalogue : {"qtbase"}) {
        auto pTranslator = std::make_unique<QTranslator>();
        if (pTranslator->load(QLocale(QLocale::Polish), QString::fromLatin1(pszCatalogue),
                              QStringLiteral("_"), strFolder)) {
            installTranslator(pTranslator.get());
            m_translators.push_back(std::move(pTranslator));
        }
    }
}

bool COrvexApp::InitInstance(const std::string& strConfigPath, const QStringList& dataFiles) {
    m_bStarting = true;
    const bool bStarted = StartUp(strConfigPath, dataFiles);
    m_bStarting = false;
    removeEventFilter(this);
    return bStarted && !m_bTerminating;
}

bool COrvexApp::StartUp(const std::string& strConfigPath, const QStringList& dataFiles) {
    m_strConfigPath = strConfigPath;
    if (!m_session.OpenConfiguration(strConfigPath)) {
        // Going on would make a new configuration over one that could not be read.
        ShowError(nullptr, QString::fromStdString(
                               ConfigOpenMessage(strConfigPath, m_core.m_config.GetLastError())));
        return false;
    }
    if (!m_session.IsConfigured() && !RunFirstConfiguration(m_core, nullptr)) {
        // Ended part-way by a termination signal: nothing of it reaches orvexcfg.ini.
        m_core.m_config.Clear();
        return false;
    }
    if (m_bTerminating)
        return false;
    m_session.LoadGeneralSettings();
    if (!m_core.m_bHidePromo)
        CPromoDlg().exec();
    if (m_bTerminating)
        return false;
    m_session.CheckDataFolder();
    m_session.OpenEventLog();
    CreateTemplates();
    if (!CreateMainFrame())
        return false;
    m_pMainFrame->showMaximized();
    m_pMainFrame->repaint();
    m_messages.SetParent(m_pMainFrame.get());
    m_session.StartPublishing();
    m_session.OpenConcentrators();
    m_pMainFrame->UpdateCommandUI();
    // Whether or not any concentrator opened, as "&Nowe okno" > "&Orvex" does.
    m_templates[TEMPLATE_DATA]->OpenDocumentFile(m_pMainFrame->MdiArea());
    StartDesktopAlerts();
    // Files named on the command line, each in a graph, as opening a file (Ctrl+O) shows one.
    for (const QString& strFile : dataFiles) {
        if (m_bTerminating)
            break;
        m_templates[TEMPLATE_GRAPH]->OpenDocumentFile(m_pMainFrame->MdiArea(), strFile);
    }
    return true;
}

void COrvexApp::StartDesktopAlerts() {
    m_pAlerts = std::make_unique<CDesktopAlerts>(m_core, m_session.Concentrators(),
                                                 QDBusConnection::sessionBus());
    connect(m_pAlerts.get(), &CDesktopAlerts::ConcentratorClicked, this,
            &COrvexApp::ShowConcentrator);
    CTrayIcon* pTray = m_pAlerts->Tray();
    connect(pTray, &CTrayIcon::ShowMainWindow, this, &COrvexApp::ShowMainWindow);
    connect(pTray, &CTrayIcon::ShowLog, this, [this] {
        ShowMainWindow();
        OnShowLog();
    });
    // The same road as "&Wyjście".
    connect(pTray, &CTrayIcon::Exit, this, [this] { m_pMainFrame->close(); });
    m_pAlerts->Start();
}

void COrvexApp::CreateTemplates() {
    const CConcentratorList& concentrators = m_session.Concentrators();
    m_templates.push_back(std::make_unique<CDocTemplate>(
        IDR_DATA, QStringLiteral("Orvex"), [this, &concentrators](const QString&) {
            return new CDataChildFrame(concentrators, m_liveDocs);
        }));
    m_templates.push_back(std::make_unique<CDocTemplate>(
        IDR_GRAPH, QStringLiteral("Wykres"), [this](const QString& strPath) -> CChildFrame* {
            if (strPath.isEmpty())
                return nullptr;
            return CGraphChildFrame::Open(strPath,
                                          {m_core, [this] { OnShowLog(); }, m_core.m_config,
                                           m_pMainFrame.get(), &m_printSetup});
        }));
    m_templates.push_back(std::make_unique<CDocTemplate>(
        IDR_REPORT, QStringLiteral("Raport"), [this](const QString& strPath) -> CChildFrame* {
            if (strPath.isEmpty())
                return nullptr;
            return CReportChildFrame::Open(strPath,
                                           {m_core, [this] { OnShowLog(); }, &m_printSetup});
        }));
}

bool COrvexApp::CreateMainFrame() {
    m_pMainFrame = std::make_unique<CMainFrame>(m_core.m_bLogWarning);
    m_pHelpWindow = new CHelpWindow(m_pMainFrame.get());
    m_pLogViewer = new CEventLogDlg(m_core, m_pMainFrame.get());
    RegisterCommands();
    return true;
}

void COrvexApp::RegisterCommands() {
    CMainFrame& frame = *m_pMainFrame;
    frame.SetCommandHandler(
        ID_CONFIGURATION, [this] { RunConfigurationCommand(m_core.m_config, m_pMainFrame.get()); });
    frame.SetCommandHandler(ID_OPTIONS, [this] { RunOptionsCommand(m_core, m_pMainFrame.get()); });
    frame.SetCommandHandler(ID_MQTT,
                            [this] { RunMqttCommand(m_core.m_config, m_pMainFrame.get()); });
    frame.SetCommandHandler(
        ID_NEW_LIVE_WINDOW, [this] { OnNewLiveWindow(); },
        [this] { return m_session.Concentrators().GetAt(0) != nullptr; });
    frame.SetCommandHandler(ID_NEW_GRAPH, [this] { OnNewGraph(); });
    frame.SetCommandHandler(ID_NEW_REPORT, [this] { OnNewReport(); });
    frame.SetCommandHandler(ID_SHOW_LOG, [this] { OnShowLog(); });
    frame.SetCommandHandler(ID_FILE_PRINT_SETUP, [this] { m_printSetup.Run(m_pMainFrame.get()); });
    frame.SetCommandHandler(ID_APP_ABOUT, [this] { OnAppAbout(); });
    frame.SetCommandHandler(ID_SHOW_PROMO, [this] { OnShowPromo(); });
    frame.SetCommandHandler(ID_FILE_NEW, [this] { OnFileNew(); });
    // Opening a file means showing a data file: in a graph, as "&Wykres" does.
    frame.SetCommandHandler(ID_FILE_OPEN, [this] { OnNewGraph(); });
    // No document of this program is ever written through a save: the key changes nothing.
    frame.SetCommandHandler(ID_FILE_SAVE, [] {});
    frame.SetCommandHandler(
        ID_FILE_CLOSE, [this] { m_pMainFrame->MdiArea()->closeActiveSubWindow(); },
        [this] { return m_pMainFrame->ActiveChild() != nullptr; });
    frame.SetCommandHandler(ID_APP_EXIT, [this] { m_pMainFrame->close(); });
    for (const int nId : {ID_HELP, ID_CONTEXT_HELP, ID_HELP_FINDER, ID_DEFAULT_HELP})
        frame.SetCommandHandler(nId, [this] { OnHelp(); });
    RegisterDeviceCommands(frame, m_session.Concentrators());
}

void COrvexApp::OnNewLiveWindow() {
    m_templates[TEMPLATE_DATA]->OpenDocumentFile(m_pMainFrame->MdiArea());
}

void COrvexApp::OnNewGraph() {
    OpenGraphOrReport(*m_templates[TEMPLATE_GRAPH], GRAPH_FILE_TITLE);
}

void COrvexApp::OnNewReport() {
    OpenGraphOrReport(*m_templates[TEMPLATE_REPORT], REPORT_FILE_TITLE);
}

void COrvexApp::OpenGraphOrReport(const CDocTemplate& docTemplate, const char* pszTitle) {
    const QString strPath = ChooseDataFile(m_pMainFrame.get(), QString::fromUtf8(pszTitle),
                                           QString::fromStdString(m_core.GetDataPath()));
    if (!strPath.isEmpty())
        docTemplate.OpenDocumentFile(m_pMainFrame->MdiArea(), strPath);
}

// The New command offers the three kinds of window by their document names.
void COrvexApp::OnFileNew() {
    QInputDialog dialog(m_pMainFrame.get());
    dialog.setWindowTitle(QStringLiteral("Nowy"));
    dialog.setLabelText(QStringLiteral("&Nowy:"));
    QStringList names;
    for (const auto& pTemplate : m_templates)
        names << pTemplate->DocName();
    dialog.setComboBoxItems(names);
    dialog.setOption(QInputDialog::UseListViewForComboBoxItems);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Anuluj"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    switch (names.indexOf(dialog.textValue())) {
    case TEMPLATE_DATA:
        OnNewLiveWindow();
        break;
    case TEMPLATE_GRAPH:
        OnNewGraph();
        break;
    case TEMPLATE_REPORT:
        OnNewReport();
        break;
    default:
        break;
    }
}

void COrvexApp::OnShowLog() {
    m_pLogViewer->ShowLog();
}

void COrvexApp::OnAppAbout() {
    CAboutBox(m_pMainFrame.get()).exec();
}

void COrvexApp::OnShowPromo() {
    CPromoDlg(m_pMainFrame.get()).exec();
}

void COrvexApp::OnHelp() {
    m_pHelpWindow->show();
    m_pHelpWindow->raise();
    m_pHelpWindow->activateWindow();
}

void COrvexApp::ShowMainWindow() {
    if (!m_pMainFrame)
        return;
    // Back to the size it had before it was minimised.
    m_pMainFrame->setWindowState(m_pMainFrame->windowState() & ~Qt::WindowMinimized);
    m_pMainFrame->show();
    m_pMainFrame->raise();
    m_pMainFrame->activateWindow();
}

void COrvexApp::ShowConcentrator(int nIndex) {
    if (!m_pMainFrame || !m_session.Concentrators().GetAt(nIndex))
        return;
    ShowMainWindow();
    // The active live window, or else the first one, or else a new one.
    const auto fnFindLive = [this]() -> CDataChildFrame* {
        if (auto* pActive = qobject_cast<CDataChildFrame*>(m_pMainFrame->ActiveChild()))
            return pActive;
        for (QMdiSubWindow* pWindow : m_pMainFrame->MdiArea()->subWindowList()) {
            if (auto* pLive = qobject_cast<CDataChildFrame*>(pWindow))
                return pLive;
        }
        return nullptr;
    };
    CDataChildFrame* pLive = fnFindLive();
    if (!pLive) {
        OnNewLiveWindow();
        pLive = fnFindLive();
    }
    if (!pLive)
        return;
    m_pMainFrame->MdiArea()->setActiveSubWindow(pLive);
    pLive->View()->Tabs()->setCurrentIndex(nIndex);
}

int COrvexApp::ExitInstance(int nExitCode) {
    if (m_bExited)
        return nExitCode;
    m_bExited = true;
    // Nothing looks at the concentrators once they begin to close.
    m_pAlerts.reset();
    if (m_pMainFrame) {
        m_pMainFrame->MdiArea()->closeAllSubWindows();
        m_pMainFrame->hide();
    }
    m_session.Exit();
    if (const int nError = m_core.SaveConfiguration()) {
        const std::string strMessage = ConfigSaveMessage(m_strConfigPath, nError);
        if (m_bTerminating)
            PrintMessage(strMessage);
        else
            ShowError(nullptr, QString::fromStdString(strMessage));
    }
    return nExitCode;
}

void COrvexApp::OnTerminationSignal() {
    if (m_signals.Take() == 0)
        return;
    m_bTerminating = true;
    m_messages.SetToStandardError();
    if (m_bStarting) {
        // The start's dialogs cannot be cancelled and its message boxes wait for OK: end them,
        // and any that its remaining steps open, so that it stops at once.
        installEventFilter(this);
        EndModalWindows();
    }
    // The same road as "&Wyjście"; during the start, the start-up ends early instead.
    if (m_pMainFrame)
        m_pMainFrame->close();
}

// The innermost first: each one's event loop returns once control comes back to it.
void COrvexApp::EndModalWindows() {
    QWidget* pLast = nullptr;
    while (QWidget* pModal = activeModalWidget()) {
        if (pModal == pLast)
            break; // one that would not go
        pLast = pModal;
        if (auto* pDialog = qobject_cast<QDialog*>(pModal))
            pDialog->done(QDialog::Rejected);
        else
            pModal->close();
    }
}

bool COrvexApp::eventFilter(QObject* pObject, QEvent* pEvent) {
    // Installed once a termination signal came during the start.
    if (pEvent->type() == QEvent::Show && pObject->isWidgetType() &&
        static_cast<QWidget*>(pObject)->isModal())
        QTimer::singleShot(0, this, &COrvexApp::EndModalWindows);
    return QApplication::eventFilter(pObject, pEvent);
}
