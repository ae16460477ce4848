/*
 * Runs the main window as a dispatcher around one shared set of actions: the toolbar, the menus
 * and the shortcut keys all trigger the same action for a command number. A triggered number goes
 * first to the active child window and then to the handlers registered here, and the enabled state
 * is worked out in the same order. Activating another child swaps the menu and the caption. A
 * timer drives the blinking log warning and refreshes the enabled states. User-interface thread
 * only, apart from the warning flag, which is atomic.
 */
#include "ui/MainFrame.h"

#include "ui/Commands.h"
#include "ui/DocTemplate.h"
#include "ui/LogStatusBar.h"
#include "ui/controls/Pictures.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimerEvent>
#include <QToolBar>

#include <iterator>

namespace {

// The entries of menus 128 to 131 in order; 0 is a separator, -1 the "&Nowe okno" popup.
constexpr int NEW_WINDOW_POPUP = -1;
constexpr int MENU_MAINFRAME[] = {ID_CONFIGURATION, ID_OPTIONS, ID_MQTT,    0,
                                  NEW_WINDOW_POPUP, 0,          ID_APP_EXIT};
constexpr int MENU_DATA[] = {ID_CONFIGURATION,
                             ID_OPTIONS,
                             ID_MQTT,
                             0,
                             ID_SYNC_CLOCK,
                             ID_LOG_MODE,
                             ID_ALARM_SETTINGS,
                             ID_ERASE_MEMORY,
                             ID_READ_MEMORY,
                             0,
                             NEW_WINDOW_POPUP,
                             ID_FILE_CLOSE,
                             0,
                             ID_APP_EXIT};
constexpr int MENU_GRAPH[] = {ID_CONFIGURATION,
                              ID_OPTIONS,
                              ID_MQTT,
                              0,
                              NEW_WINDOW_POPUP,
                              ID_FILE_CLOSE,
                              0,
                              ID_GRAPH_ZOOM_IN,
                              ID_GRAPH_ZOOM_OUT,
                              ID_GRAPH_ZOOM_BACK,
                              ID_GRAPH_ZOOM_ALL,
                              ID_GRAPH_STATISTICS,
                              0,
                              ID_GRAPH_ADD_FILES,
                              ID_GRAPH_EXPORT_PNG,
                              ID_GRAPH_EXPORT_SVG,
                              ID_GRAPH_COPY,
                              0,
                              ID_FILE_PRINT,
                              ID_FILE_PRINT_PREVIEW,
                              ID_FILE_PRINT_SETUP,
                              0,
                              ID_APP_EXIT};
constexpr int MENU_REPORT[] = {ID_CONFIGURATION,
                               ID_OPTIONS,
                               ID_MQTT,
                               0,
                               ID_SAVE_REPORT,
                               0,
                               NEW_WINDOW_POPUP,
                               ID_FILE_CLOSE,
                               0,
                               ID_FILE_PRINT,
                               ID_FILE_PRINT_PREVIEW,
                               ID_FILE_PRINT_SETUP,
                               0,
                               ID_APP_EXIT};
constexpr int NEW_WINDOW_ENTRIES[] = {ID_NEW_LIVE_WINDOW, ID_NEW_GRAPH, ID_NEW_REPORT};

// The spans refer to constant arrays that live as long as the program, so callers may hold them. A
// number without a menu of its own gets the main frame's entries.
std::span<const int> MenuEntries(int nMenuId) {
    switch (nMenuId) {
    case IDR_DATA:
        return MENU_DATA;
    case IDR_GRAPH:
        return MENU_GRAPH;
    case IDR_REPORT:
        return MENU_REPORT;
    default:
        return MENU_MAINFRAME;
    }
}

const QString PROGRAM_TITLE = QStringLiteral("Orvex");

} // namespace

// bLogWarning is kept by reference and read at the log timer's ticks, so the flag must outlive the
// frame. The order below matters: the MDI area comes before anything that asks for the active
// child, and the actions before the toolbar and menus, which look them up with at() and would
// throw on a missing number.
CMainFrame::CMainFrame(const std::atomic<bool>& bLogWarning, QWidget* pParent)
    : QMainWindow(pParent), m_bLogWarning(bLogWarning) {
    setWindowTitle(PROGRAM_TITLE);
    setWindowIcon(ProgramIcon());
    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setAccessibleName(QStringLiteral("Okna"));
    setCentralWidget(m_pMdiArea);
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnChildActivated);

    CreateActions();
    CreateToolBar();
    m_pStatusBar = new CLogStatusBar(this);
    setStatusBar(m_pStatusBar);
    m_pMenu = menuBar()->addMenu(QStringLiteral("&Orvex"));
    connect(m_pMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
    m_pNewWindowMenu = new QMenu(QStringLiteral("&Nowe okno"), this);
    for (const int nId : NEW_WINDOW_ENTRIES)
        m_pNewWindowMenu->addAction(m_actions.at(nId));
    BuildMenu(IDR_MAINFRAME);
    m_pWindowMenu = menuBar()->addMenu(QStringLiteral("O&kno"));
    connect(m_pWindowMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateWindowMenu);
    // Evaluated anew at each update, so cascade and tile turn grey once the last window has gone.
    const auto fnAnyWindow = [this] { return !m_pMdiArea->subWindowList().isEmpty(); };
    SetCommandHandler(
        ID_WINDOW_CASCADE, [this] { m_pMdiArea->cascadeSubWindows(); }, fnAnyWindow);
    SetCommandHandler(
        ID_WINDOW_TILE_HORZ, [this] { m_pMdiArea->tileSubWindows(); }, fnAnyWindow);
    UpdateWindowMenu();
    UpdateCommandUI();

    // Started last, so that the status bar and the actions exist before the first tick.
    m_nLogTimer = startTimer(LOG_TIMER_PERIOD_MS);
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::CreateActions() {
    for (const CommandInfo& info : CommandTable()) {
        auto* pAction = new QAction(this);
        pAction->setObjectName(QString::number(info.nId));
        const QString strPrompt = QString::fromUtf8(info.pszPrompt);
        // A command without a menu text shows its prompt instead, so its entry is never blank.
        pAction->setText(info.pszMenuText[0] != '\0' ? QString::fromUtf8(info.pszMenuText)
                                                     : strPrompt);
        pAction->setStatusTip(strPrompt);
        pAction->setToolTip(strPrompt);
        pAction->setIcon(ToolbarIcon(info.nId));
        if (info.pszKeys)
            pAction->setShortcut(QKeySequence(QString::fromLatin1(info.pszKeys)));
        // The keys work in every window of the program, whether or not a menu shows them.
        addAction(pAction);
        // The lambda takes a copy of the number, since it runs long after this loop's info is out
        // of scope.
        const int nId = info.nId;
        connect(pAction, &QAction::triggered, this, [this, nId] { OnCommand(nId); });
        m_actions[nId] = pAction;
    }
}

void CMainFrame::CreateToolBar() {
    m_pToolBar = new QToolBar(QStringLiteral("Pasek narzędzi"), this);
    m_pToolBar->setObjectName(QString::number(AFX_IDW_TOOLBAR));
    m_pToolBar->setIconSize(QSize(16, 15));
    // A 0 in the table is a separator, as in the menu tables.
    for (const int nId : TOOLBAR_MAIN_COMMANDS) {
        if (nId == 0)
            m_pToolBar->addSeparator();
        else
            m_pToolBar->addAction(m_actions.at(nId));
    }
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
}

// A second call for the same number replaces the first handler. Without fnEnabled the command
// counts as enabled. fnEnabled may be called before this method returns, so whatever it reads must
// already be set up; fnHandler must not be empty, as it is called unchecked.
void CMainFrame::SetCommandHandler(int nId, std::function<void()> fnHandler,
                                   std::function<bool()> fnEnabled) {
    m_handlers[nId] = Handler{std::move(fnHandler), std::move(fnEnabled)};
    UpdateCommandUI();
}

void CMainFrame::OnCommand(int nId) {
    // The state may have changed since the entry was last enabled (a window closed).
    UpdateCommandUI();
    const QAction* pAction = Action(nId);
    if (pAction && !pAction->isEnabled())
        return;
    // A command the active window claims goes to that window alone, even when a handler is
    // registered for the same number.
    if (CChildFrame* pChild = ActiveChild(); pChild && pChild->HandlesCommand(nId)) {
        pChild->OnCommand(nId);
    } else if (const auto it = m_handlers.find(nId); it != m_handlers.end()) {
        it->second.fnHandler();
    }
    // The command may have opened or closed windows, so the states are worked out again. pChild is
    // not used after its command, which may have closed it.
    UpdateCommandUI();
}

// Brings every action in line with who would carry it out now. The active window's answer is final
// for the commands it claims: if it says disabled, a registered handler does not enable them. A
// command that neither side knows is greyed.
void CMainFrame::UpdateCommandUI() {
    const CChildFrame* pChild = ActiveChild();
    for (const auto& [nId, pAction] : m_actions) {
        bool bEnabled = false;
        if (pChild && pChild->HandlesCommand(nId)) {
            bEnabled = pChild->IsCommandEnabled(nId);
        } else if (const auto it = m_handlers.find(nId); it != m_handlers.end()) {
            bEnabled = !it->second.fnEnabled || it->second.fnEnabled();
        }
        pAction->setEnabled(bEnabled);
    }
}

QAction* CMainFrame::Action(int nId) const {
    const auto it = m_actions.find(nId);
    return it == m_actions.end() ? nullptr : it->second;
}

// Null when no window is active or when the active one is not a CChildFrame; callers have to
// check.
CChildFrame* CMainFrame::ActiveChild() const {
    return qobject_cast<CChildFrame*>(m_pMdiArea->activeSubWindow());
}

void CMainFrame::OnChildActivated() {
    const CChildFrame* pChild = ActiveChild();
    BuildMenu(pChild ? pChild->MenuId() : IDR_MAINFRAME);
    // Only the active document's title is followed. Without this, coming back to a window would
    // add one more connection each time, and background documents would go on triggering updates.
    disconnect(m_titleConnection);
    if (pChild) {
        m_titleConnection = connect(pChild->GetDocument(), &CDocument::TitleChanged, this,
                                    &CMainFrame::UpdateTitle);
    }
    UpdateTitle();
    UpdateCommandUI();
}

void CMainFrame::BuildMenu(int nMenuId) {
    // Switching between two windows of the same kind keeps the menu as it is.
    if (nMenuId == m_nMenuId)
        return;
    m_nMenuId = nMenuId;
    // clear() deletes only the actions the menu itself owns, here the separators. The command
    // actions belong to the frame and the popup keeps its own, so both can be added again.
    m_pMenu->clear();
    for (const int nEntry : MenuEntries(nMenuId)) {
        if (nEntry == 0) {
            m_pMenu->addSeparator();
        } else if (nEntry == NEW_WINDOW_POPUP) {
            m_pMenu->addMenu(m_pNewWindowMenu);
        } else {
            m_pMenu->addAction(m_actions.at(nEntry));
        }
    }
}

// Rebuilt whenever the menu is about to open, so titles, numbers and the check mark are current
// without following each window's changes.
void CMainFrame::UpdateWindowMenu() {
    UpdateCommandUI();
    m_pWindowMenu->clear();
    m_pWindowMenu->addAction(m_actions.at(ID_WINDOW_CASCADE));
    m_pWindowMenu->addAction(m_actions.at(ID_WINDOW_TILE_HORZ));
    // Creation order keeps a window's number steady while the user switches between windows; it
    // shifts only when an earlier window closes.
    const QList<QMdiSubWindow*> windows = m_pMdiArea->subWindowList(QMdiArea::CreationOrder);
    if (!windows.isEmpty())
        m_pWindowMenu->addSeparator();
    // The current window, unlike the active one, is still known while the program's own window is
    // inactive.
    const QMdiSubWindow* pCurrent = m_pMdiArea->currentSubWindow();
    int nNumber = 0;
    for (QMdiSubWindow* pWindow : windows) {
        ++nNumber;
        // The first nine are reached by their number's key.
        const QString strNumber =
            nNumber < 10 ? QStringLiteral("&%1").arg(nNumber) : QString::number(nNumber);
        QString strTitle = pWindow->windowTitle();
        // A single & would be taken as a key mark and vanish: "A&B" is passed as "A&&B" and shown
        // as "A&B".
        strTitle.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* pAction = m_pWindowMenu->addAction(strNumber + QLatin1Char(' ') + strTitle);
        pAction->setCheckable(true);
        pAction->setChecked(pWindow == pCurrent);
        // The window may be deleted while its entry still exists; the QPointer is then null and
        // the entry does nothing.
        connect(pAction, &QAction::triggered, this,
                [this, pTarget = QPointer<QMdiSubWindow>(pWindow)] {
                    if (pTarget)
                        m_pMdiArea->setActiveSubWindow(pTarget);
                });
    }
}

// With a document titled "X" the caption reads "Orvex - X"; with no active child or an empty title
// it is the program's name alone.
void CMainFrame::UpdateTitle() {
    const CChildFrame* pChild = ActiveChild();
    const QString strDocTitle = pChild ? pChild->GetDocument()->GetTitle() : QString();
    setWindowTitle(strDocTitle.isEmpty() ? PROGRAM_TITLE
                                         : PROGRAM_TITLE + QStringLiteral(" - ") + strDocTitle);
}

void CMainFrame::OnLogTimer() {
    const bool bWarning = m_bLogWarning.load();
    m_pStatusBar->SetWarning(bWarning);
    if (bWarning) {
        // The phase alternates between 0 and 1 at each tick with a warning, so the picture is
        // shown on one tick and hidden on the next.
        m_pStatusBar->SetPicture(m_nBlinkPhase == 0);
        m_nBlinkPhase = 1 - m_nBlinkPhase;
    } else {
        // Costs nothing on quiet ticks, since SetPicture returns early when the state is
        // unchanged.
        m_pStatusBar->SetPicture(false);
    }
}

void CMainFrame::timerEvent(QTimerEvent* pEvent) {
    // Other timers of this object go on to the base class.
    if (pEvent->timerId() == m_nLogTimer) {
        OnLogTimer();
        // Windows change what they can do without telling; the buttons follow within a
        // second, as they would at idle time.
        UpdateCommandUI();
        return;
    }
    QMainWindow::timerEvent(pEvent);
}

void CMainFrame::closeEvent(QCloseEvent* pEvent) {
    // Document windows close first, without a question: nothing in them is ever unsaved.
    m_pMdiArea->closeAllSubWindows();
    pEvent->accept();
    // Asks the event loop to end explicitly, rather than relying on this being the last window
    // open.
    QCoreApplication::quit();
}
