#pragma once
// The application object of the desktop program: owns the main frame and turns the
// termination signals into the same orderly exit as closing the main window.

#include <QApplication>

#include <memory>

class CMainFrame;
class CTerminationSignals;
class QSocketNotifier;

class COrvexApp : public QApplication {
    Q_OBJECT
public:
    // The signals must have been installed before the application object is made.
    COrvexApp(int& argc, char** argv, CTerminationSignals& terminationSignals);
    ~COrvexApp() override;

    // The program's version, also before the application object exists.
    static const char* Version();

    // Creates and shows the main frame.
    bool InitInstance();
    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }

private:
    void OnTerminationSignal();

    CTerminationSignals& m_signals;
    QSocketNotifier* m_pSignalNotifier = nullptr;
    std::unique_ptr<CMainFrame> m_pMainFrame;
};
