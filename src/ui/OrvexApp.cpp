/*
 * Ties the process's termination signals to Qt's event loop. The constructor watches the signal
 * object's descriptor, and when it becomes readable the handler closes the main frame and then
 * quits the application.
 */
#include "ui/OrvexApp.h"

#include "app/TerminationSignals.h"
#include "ui/MainFrame.h"

#include <QSocketNotifier>

COrvexApp::COrvexApp(int& argc, char** argv, CTerminationSignals& terminationSignals)
    : QApplication(argc, argv), m_signals(terminationSignals) {
    setApplicationName(QStringLiteral("Orvex"));
    setApplicationVersion(QString::fromLatin1(Version()));
    if (m_signals.Fd() >= 0) {
        m_pSignalNotifier = new QSocketNotifier(m_signals.Fd(), QSocketNotifier::Read, this);
        connect(m_pSignalNotifier, &QSocketNotifier::activated, this,
                &COrvexApp::OnTerminationSignal);
    }
}

// Defined here because unique_ptr needs the complete CMainFrame to delete it. The frame goes
// before the QApplication base, as widgets must.
COrvexApp::~COrvexApp() = default;

const char* COrvexApp::Version() {
    return ORVEX_VERSION;
}

bool COrvexApp::InitInstance() {
    m_pMainFrame = std::make_unique<CMainFrame>();
    m_pMainFrame->show();
    return true;
}

void COrvexApp::OnTerminationSignal() {
    // Zero means no signal was waiting, so the wake-up is ignored.
    if (m_signals.Take() == 0)
        return;
    // The same road as the user closing the main window, so nothing is skipped.
    if (m_pMainFrame)
        m_pMainFrame->close();
    quit();
}
