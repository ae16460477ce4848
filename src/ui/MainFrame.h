#pragma once
// The program's main window: the MDI area holding the live, graph and report windows, the
// toolbar, the status bar with its blinking log warning, the menu, which changes with the
// kind of the active window, and the window menu "&Okno" (cascade, tile, and the open windows
// with the active one checked, to switch to). Commands go first to the active window, then
// to the handlers the application registers; a command that nobody handles is disabled.
//
// User-interface thread only.

#include <QMainWindow>

#include <atomic>
#include <functional>
#include <map>

class CChildFrame;
class CLogStatusBar;
class QAction;
class QMdiArea;
class QMenu;
class QToolBar;

inline constexpr int AFX_IDW_TOOLBAR = 59392;
// The one-second timer that blinks the log warning.
inline constexpr int ID_LOG_TIMER = 1035;
inline constexpr int LOG_TIMER_PERIOD_MS = 1000;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // bLogWarning is the application's unread-log flag, read once a second.
    explicit CMainFrame(const std::atomic<bool>& bLogWarning, QWidget* pParent = nullptr);
    ~CMainFrame() override;

    // The application's handler of a command, and when it is enabled (always without one).
    void SetCommandHandler(int nId, std::function<void()> fnHandler,
                           std::function<bool()> fnEnabled = {});
    // Carries out a command as its menu entry, button or key does.
    void OnCommand(int nId);
    // Enables each command that the active window or the application handles now.
    void UpdateCommandUI();

    QAction* Action(int nId) const;
    QMdiArea* MdiArea() const { return m_pMdiArea; }
    CChildFrame* ActiveChild() const;
    CLogStatusBar* LogStatusBar() const { return m_pStatusBar; }
    QToolBar* ToolBar() const { return m_pToolBar; }
    // The menu shown: 128 with no window active, or the active window's.
    int MenuId() const { return m_nMenuId; }
    QMenu* Menu() const { return m_pMenu; }
    // "&Okno", brought up to date as it opens.
    QMenu* WindowMenu() const { return m_pWindowMenu; }
    void UpdateWindowMenu();

    // One tick of the blink timer: while the flag is set the picture is shown on every
    // second tick; once it is clear the picture goes at the next tick.
    void OnLogTimer();

protected:
    void timerEvent(QTimerEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;

private:
    struct Handler {
        std::function<void()> fnHandler;
        std::function<bool()> fnEnabled;
    };

    void CreateActions();
    void CreateToolBar();
    void OnChildActivated();
    void BuildMenu(int nMenuId);
    void UpdateTitle();

    const std::atomic<bool>& m_bLogWarning;
    int m_nBlinkPhase = 0;
    int m_nLogTimer = 0;
    int m_nMenuId = 0;
    QMdiArea* m_pMdiArea = nullptr;
    CLogStatusBar* m_pStatusBar = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QMenu* m_pMenu = nullptr;
    QMenu* m_pNewWindowMenu = nullptr;
    QMenu* m_pWindowMenu = nullptr;
    std::map<int, QAction*> m_actions;
    std::map<int, Handler> m_handlers;
    QMetaObject::Connection m_titleConnection;
};
