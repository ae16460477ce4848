// Desktop notifications over a real session bus: a bus of the tests' own, a notification
// service of the tests' own on it, and the program against simulated concentrators whose
// lines are cut and whose inputs go into alarm. Also the tray icon's menu.

#include "DialogTesting.h"
#include "SessionBus.h"
#include "SimCommands.h"
#include "Simulator.h"
#include "app/ConcentratorList.h"
#include "app/TerminationSignals.h"
#include "dialogs/EventLogDlg.h"
#include "program/OrvexApp.h"
#include "ui/DataChildFrame.h"
#include "ui/DataView.h"
#include "ui/DesktopAlerts.h"
#include "ui/DesktopNotifier.h"
#include "ui/MainFrame.h"
#include "ui/TrayIcon.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMdiArea>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace {

[[maybe_unused]] ::testing::Environment* const s_pBus =
    ::testing::AddGlobalTestEnvironment(new CPrivateSessionBus);

using namespace std::chrono_literals;

// One notification as the service received it.
struct Received {
    QString strAppName;
    uint nReplacesId = 0;
    QString strSummary;
    QString strBody;
    QStringList actions;
    QVariantMap hints;
    uint nId = 0; // the number the service gave it
};

// A notification service of the test's own, on a connection of its own to the private bus,
// under the well-known name of the desktop's. It keeps what it receives, numbers
// notifications as a desktop does (a replacement keeps the number of the one it replaces
// while that one is shown), and clicks and closes on the test's word.
class CNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit CNotificationService(QStringList capabilities = {"body", "actions"})
        : m_capabilities(std::move(capabilities)),
          m_bus(QDBusConnection::connectToBus(QString::fromStdString(CPrivateSessionBus::Address()),
                                              QStringLiteral("test-notification-service"))) {
        EXPECT_TRUE(m_bus.registerObject(NOTIFY_PATH, this,
                                         QDBusConnection::ExportAllSlots |
                                             QDBusConnection::ExportAllSignals));
        EXPECT_TRUE(m_bus.registerService(NOTIFY_SERVICE));
    }
    ~CNotificationService() override {
        m_bus.unregisterService(NOTIFY_SERVICE);
        m_bus.unregisterObject(NOTIFY_PATH);
        QDBusConnection::disconnectFromBus(QStringLiteral("test-notification-service"));
    }

    const std::vector<Received>& All() const { return m_received; }
    bool WaitFor(std::size_t nCount, int nMs = 30000) {
        return QTest::qWaitFor([&] { return m_received.size() >= nCount; }, nMs);
    }
    void Click(uint nId) { emit ActionInvoked(nId, QStringLiteral("default")); }
    // Closed by the user (reason 2).
    void Dismiss(uint nId) {
        m_shown.erase(nId);
        emit NotificationClosed(nId, 2);
    }

public slots:
    uint Notify(const QString& strAppName, uint nReplacesId, const QString& /*strIcon*/,
                const QString& strSummary, const QString& strBody, const QStringList& actions,
                const QVariantMap& hints, int /*nExpireTimeout*/) {
        const uint nId = m_shown.count(nReplacesId) ? nReplacesId : ++m_nLastId;
        m_shown.insert(nId);
        m_received.push_back({strAppName, nReplacesId, strSummary, strBody, actions, hints, nId});
        return nId;
    }
    void CloseNotification(uint nId) { Dismiss(nId); }
    QStringList GetCapabilities() { return m_capabilities; }
    QString GetServerInformation(QString& strVendor, QString& strVersion, QString& strSpec) {
        strVendor = QStringLiteral("test");
        strVersion = QStringLiteral("1");
        strSpec = QStringLiteral("1.2");
        return QStringLiteral("test-notifications");
    }

signals:
    void NotificationClosed(uint nId, uint nReason);
    void ActionInvoked(uint nId, const QString& strAction);

private:
    QStringList m_capabilities;
    QDBusConnection m_bus;
    std::vector<Received> m_received;
    std::set<uint> m_shown;
    uint m_nLastId = 100;
};

int Urgency(const Received& received) {
    const QVariant value = received.hints.value(QStringLiteral("urgency"));
    return value.metaType().id() == QMetaType::UChar ? value.value<uchar>() : -1;
}

AlertNotice Notice(const char* pszSummary, bool bUrgent = false) {
    return {pszSummary, std::string(pszSummary) + ".", bUrgent};
}

// ---------------------------------------------------------------------------------------
// The notifier on the bus

class DesktopNotifierTest : public ::testing::Test {
protected:
    bool WaitIdle(CDesktopNotifier& notifier) {
        return QTest::qWaitFor([&] { return notifier.IsIdle(); }, 10000);
    }

    CTestApplication m_app;
    std::vector<std::string> m_notes;
    std::function<void(const std::string&)> m_fnNote = [this](const std::string& strNote) {
        m_notes.push_back(strNote);
    };
};

TEST_F(DesktopNotifierTest, EachNoticeGoesOutInOrderReplacingTheLastOfItsKey) {
    CNotificationService service;
    CDesktopNotifier notifier(QDBusConnection::sessionBus(), m_fnNote);
    notifier.Show(0, Notice("K1: brak łączności"));
    notifier.Show(1, Notice("K2 - We03: ALARM", true));
    notifier.Show(0, Notice("K1: łączność przywrócona"));
    notifier.Show(0, Notice("K1 - We01: ZWARCIE"));
    ASSERT_TRUE(service.WaitFor(4));
    ASSERT_TRUE(WaitIdle(notifier));
    const std::vector<Received>& all = service.All();
    ASSERT_EQ(all.size(), 4u);
    // A key's notices in their order, each replacing the one before.
    std::vector<QString> key0;
    for (const Received& received : all) {
        if (received.strSummary.startsWith("K1"))
            key0.push_back(received.strSummary);
    }
    EXPECT_EQ(key0, (std::vector<QString>{"K1: brak łączności", "K1: łączność przywrócona",
                                          "K1 - We01: ZWARCIE"}));
    std::map<QString, Received> bySummary;
    for (const Received& received : all)
        bySummary[received.strSummary] = received;
    const Received& first = bySummary["K1: brak łączności"];
    const Received& alarm = bySummary["K2 - We03: ALARM"];
    EXPECT_EQ(first.nReplacesId, 0u);
    EXPECT_EQ(bySummary["K1: łączność przywrócona"].nReplacesId, first.nId);
    EXPECT_EQ(bySummary["K1 - We01: ZWARCIE"].nReplacesId, first.nId);
    EXPECT_EQ(alarm.nReplacesId, 0u);
    EXPECT_NE(alarm.nId, first.nId);
    // Alarms are urgent; the rest normal. Clicking shows; the body is the sentence.
    EXPECT_EQ(Urgency(alarm), 2);
    EXPECT_EQ(Urgency(first), 1);
    EXPECT_EQ(first.strAppName, "Orvex");
    EXPECT_EQ(first.strBody, "K1: brak łączności.");
    EXPECT_EQ(first.actions.value(0), "default");
    EXPECT_TRUE(m_notes.empty());

    // A click on one tells its key; another action, or a stranger's notification, nothing.
    QSignalSpy clicks(&notifier, &CDesktopNotifier::Clicked);
    service.Click(alarm.nId);
    ASSERT_TRUE(clicks.wait(5000));
    EXPECT_EQ(clicks.takeFirst().value(0).toInt(), 1);
    service.Click(99999);
    emit service.ActionInvoked(first.nId, QStringLiteral("other"));
    service.Click(first.nId);
    ASSERT_TRUE(clicks.wait(5000));
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.takeFirst().value(0).toInt(), 0);
}

TEST_F(DesktopNotifierTest, AfterTheUserClosedOneTheNextOfItsKeyIsNew) {
    CNotificationService service;
    CDesktopNotifier notifier(QDBusConnection::sessionBus(), m_fnNote);
    notifier.Show(0, Notice("K1: brak łączności"));
    ASSERT_TRUE(service.WaitFor(1));
    ASSERT_TRUE(WaitIdle(notifier));
    const uint nFirst = service.All()[0].nId;
    service.Dismiss(nFirst);
    // The closing travels the bus: a click after it still counts.
    QSignalSpy clicks(&notifier, &CDesktopNotifier::Clicked);
    service.Click(nFirst);
    ASSERT_TRUE(clicks.wait(5000));
    notifier.Show(0, Notice("K1: łączność przywrócona"));
    ASSERT_TRUE(service.WaitFor(2));
    EXPECT_EQ(service.All()[1].nReplacesId, 0u);
    EXPECT_NE(service.All()[1].nId, nFirst);
}

TEST_F(DesktopNotifierTest, AServiceThatReadsMarkupGetsTheBodyEscaped) {
    CNotificationService service({"body", "body-markup", "actions"});
    CDesktopNotifier notifier(QDBusConnection::sessionBus(), m_fnNote);
    notifier.Show(0, {"A<b>&C: ALARM", "Wejście 1 koncentratora A<b>&C (COM1): ALARM.", true});
    ASSERT_TRUE(service.WaitFor(1));
    EXPECT_EQ(service.All()[0].strSummary, "A<b>&C: ALARM");
    EXPECT_EQ(service.All()[0].strBody, "Wejście 1 koncentratora A&lt;b&gt;&amp;C (COM1): ALARM.");
}

TEST_F(DesktopNotifierTest, WithoutTheServiceNothingIsShownAndOneNoteSaysWhy) {
    CDesktopNotifier notifier(QDBusConnection::sessionBus(), m_fnNote);
    for (int i = 0; i < 3; ++i) {
        notifier.Show(i % 2, Notice("K1: brak łączności"));
        ASSERT_TRUE(WaitIdle(notifier));
    }
    EXPECT_EQ(m_notes, (std::vector<std::string>{"Powiadomienia na pulpicie niedostępne: brak "
                                                 "usługi powiadomień "
                                                 "(org.freedesktop.Notifications)"}));

    // A service that comes later is used.
    CNotificationService service;
    notifier.Show(0, Notice("K1: łączność przywrócona"));
    ASSERT_TRUE(service.WaitFor(1));
    EXPECT_EQ(service.All()[0].strSummary, "K1: łączność przywrócona");
    EXPECT_EQ(m_notes.size(), 1u);
}

TEST_F(DesktopNotifierTest, WithoutABusNothingIsShownAndOneNoteSaysWhy) {
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/orvex-test-bus"), QStringLiteral("no-bus"));
    ASSERT_FALSE(none.isConnected());
    CDesktopNotifier notifier(none, m_fnNote);
    notifier.Show(0, Notice("K1: brak łączności"));
    notifier.Show(1, Notice("K2: brak łączności"));
    EXPECT_TRUE(notifier.IsIdle());
    EXPECT_EQ(m_notes, (std::vector<std::string>{
                           "Powiadomienia na pulpicie niedostępne: brak magistrali sesji D-Bus"}));
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

// ---------------------------------------------------------------------------------------
// The program against the simulator

const std::int64_t START = CalendarSeconds({2026, 3, 10, 12, 0, 0});

// Short times, so that a loss and a stopped file are told within seconds.
const AlertTimes TEST_TIMES{2000ms, 2000ms};

// Two simulated concentrators, "Hala 1" on COM1 and "Hala 2" on COM2, the program on them
// with PC-side recording every second, and the test's notification service.
class ProgramNotifyTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        m_pSim = std::make_unique<CSimulator>(0.0);
        std::string strIni = "[GLOBAL]\r\nPath=" + m_folder / "data" +
                             "\r\nLog=1\r\nKamso=1\r\nLogPeriod=1\r\nValid=Ok\r\n";
        for (int nPort = 1; nPort <= 2; ++nPort) {
            ConcentratorSetup setup;
            setup.strLinkPath = m_folder / ("COM" + std::to_string(nPort));
            setup.clock = START;
            std::string strError;
            ASSERT_NE(m_pSim->Add(setup, strError), nullptr) << strError;
            const std::string strPort = "COM" + std::to_string(nPort);
            strIni += "[" + strPort + "]\r\n" + strPort + "=1\r\n" + strPort + "-Name=Hala " +
                      std::to_string(nPort) + "\r\n" + strPort + "-Device=" + setup.strLinkPath +
                      "\r\n";
        }
        const std::string strConfig = m_folder / "orvexcfg.ini";
        WriteBytes(strConfig, strIni);
        ASSERT_EQ(m_signals.Install(), 0);
        m_pApp = std::make_unique<COrvexApp>(m_argc, m_argv, m_signals);
        ASSERT_TRUE(m_pApp->InitInstance(strConfig));
        m_bStarted = true;
        // Both answer and have been looked at, before the times are cut short.
        const CConcentratorList& list = m_pApp->Session().Concentrators();
        ASSERT_EQ(list.GetCount(), 2);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return list.GetAt(0)->Readings().IsCommunicationOk() &&
                       list.GetAt(1)->Readings().IsCommunicationOk();
            },
            30000));
        Alerts().Check();
        Alerts().Tracker().SetTimes(TEST_TIMES);
    }

    void TearDown() override {
        if (m_bStarted)
            m_pApp->ExitInstance(0);
        m_pApp.reset();
        m_pSim.reset();
    }

    CDesktopAlerts& Alerts() { return *m_pApp->DesktopAlerts(); }
    // A line of the simulator's standard input.
    void Sim(const std::string& strLine) {
        CCommandInterpreter interpreter(*m_pSim);
        std::string strOut;
        std::string strError;
        interpreter.Execute(strLine, strOut, strError);
        EXPECT_EQ(strError, "") << strLine;
    }
    // The next notification, waited for; empty when none comes.
    Received Next() {
        if (!m_service.WaitFor(m_nSeen + 1))
            return {};
        return m_service.All()[m_nSeen++];
    }
    std::string DataFile(const std::string& strName) const {
        return m_folder / ("data/" + strName);
    }

    CTempFolder m_folder;
    CNotificationService m_service;
    std::size_t m_nSeen = 0;
    std::unique_ptr<CSimulator> m_pSim;
    CTerminationSignals m_signals;
    int m_argc = 1;
    char m_name[8] = "orvex";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<COrvexApp> m_pApp;
    bool m_bStarted = false;
};

TEST_F(ProgramNotifyTest, FaultsAndAlarmsOfTheConcentratorsBecomeNotificationsInTheirOrder) {
    // The start says nothing: free inputs 9 to 16 are the wiring.
    EXPECT_TRUE(m_service.All().empty());
    EXPECT_EQ(Alerts().Tray()->Level(), LEVEL_OK);

    Sim("@2 probe 3 short");
    const Received shortCircuit = Next();
    EXPECT_EQ(shortCircuit.strSummary, "Hala 2 - We04: ZWARCIE");
    EXPECT_EQ(shortCircuit.strBody, "Wejście 4 koncentratora Hala 2 (COM2): ZWARCIE.");
    EXPECT_EQ(shortCircuit.nReplacesId, 0u);
    EXPECT_EQ(Urgency(shortCircuit), 1);
    EXPECT_EQ(Alerts().Tray()->Level(), LEVEL_WARNING);

    Sim("@2 probe 3 ok");
    const Received shortEnds = Next();
    EXPECT_EQ(shortEnds.strSummary, "Hala 2 - We04: koniec stanu ZWARCIE");
    EXPECT_EQ(shortEnds.nReplacesId, shortCircuit.nId);

    Sim("@2 probe 2 t=30");
    Sim("@2 alarm 2 T 25");
    const Received alarm = Next();
    EXPECT_EQ(alarm.strSummary, "Hala 2 - We03: ALARM");
    EXPECT_EQ(alarm.nReplacesId, shortCircuit.nId);
    EXPECT_EQ(Urgency(alarm), 2);
    EXPECT_EQ(Alerts().Tray()->Level(), LEVEL_ALARM);
    EXPECT_TRUE(Alerts().Tray()->ToolTip().contains("Alarmy: 1"));

    // COM1's cable pulled for longer than the loss takes to be told: one notification for
    // the loss, one for the return, the second in place of the first.
    Sim("@1 unplug 5s");
    const Received lost = Next();
    EXPECT_EQ(lost.strSummary, "Hala 1: brak łączności");
    EXPECT_EQ(lost.strBody, "Koncentrator Hala 1 (COM1) nie odpowiada od ponad minuty.");
    EXPECT_EQ(lost.nReplacesId, 0u);
    EXPECT_NE(lost.nId, alarm.nId);
    EXPECT_TRUE(Alerts().Tray()->ToolTip().contains("Bez łączności: 1"));
    const Received back = Next();
    EXPECT_EQ(back.strSummary, "Hala 1: łączność przywrócona");
    EXPECT_EQ(back.nReplacesId, lost.nId);

    // Its memory nearly full.
    Sim("@1 fill 850");
    const Received memory = Next();
    EXPECT_TRUE(memory.strSummary.startsWith("Hala 1: pamięć rejestracji zapełniona w 9"))
        << memory.strSummary.toStdString();
    EXPECT_EQ(memory.nReplacesId, lost.nId);

    // A PC-side file that cannot be written to any more, and then can.
    const std::string strFile = DataFile("Hala 1 - We01 (PC).dat");
    ASSERT_TRUE(std::filesystem::remove(strFile));
    ASSERT_TRUE(std::filesystem::create_directory(strFile));
    const Received stopped = Next();
    EXPECT_EQ(stopped.strSummary, "Hala 1: dane nie są zapisywane");
    EXPECT_EQ(stopped.strBody, "Brak nowych rekordów w pliku \"Hala 1 - We01 (PC).dat\".");
    ASSERT_TRUE(std::filesystem::remove(strFile));
    const Received resumed = Next();
    EXPECT_EQ(resumed.strSummary, "Hala 1: zapis danych wznowiony");

    // Nothing else was said meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Alerts().Notifier()->IsIdle(); }, 5000));
    EXPECT_EQ(m_service.All().size(), m_nSeen);
}

TEST_F(ProgramNotifyTest, AClickBringsTheMainWindowForwardAtTheConcentratorsTab) {
    Sim("@2 probe 5 short");
    const Received received = Next();
    ASSERT_EQ(received.strSummary, "Hala 2 - We06: ZWARCIE");

    CMainFrame& frame = *m_pApp->MainFrame();
    // The live window closed and the main window minimised: a new live window opens.
    frame.MdiArea()->closeAllSubWindows();
    frame.showMinimized();
    m_service.Click(received.nId);
    CDataChildFrame* pLive = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (pLive = qobject_cast<CDataChildFrame*>(frame.ActiveChild())) != nullptr; },
        5000));
    EXPECT_FALSE(frame.isMinimized());
    EXPECT_EQ(pLive->View()->SelectedIndex(), 1);
    EXPECT_EQ(pLive->View()->Tabs()->currentIndex(), 1);

    // With the live window on the other tab, the click takes it back there.
    pLive->View()->Tabs()->setCurrentIndex(0);
    m_service.Click(received.nId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pLive->View()->SelectedIndex() == 1; }, 5000));
    EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 1);
}

TEST_F(ProgramNotifyTest, SwitchedOffInTheOptionsNothingIsShownButTheTrayStillTells) {
    m_pApp->Core().m_bNotify = false;
    Sim("@1 probe 0 short");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Alerts().Tray()->Level() == LEVEL_WARNING; }, 30000));
    EXPECT_TRUE(Alerts().Notifier()->IsIdle());
    EXPECT_TRUE(m_service.All().empty());

    // Switched on again, the next event is shown.
    m_pApp->Core().m_bNotify = true;
    Sim("@1 probe 0 ok");
    EXPECT_EQ(Next().strSummary, "Hala 1 - We01: koniec stanu ZWARCIE");
}

// ---------------------------------------------------------------------------------------
// The tray icon

TEST(TrayIcon, ItsMenuShowsTheWindowOpensTheLogAndEndsTheProgram) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    CTempFolder folder;
    const std::string strConfig = folder / "orvexcfg.ini";
    WriteBytes(strConfig, "[GLOBAL]\r\nPath=" + folder / "data" +
                              "\r\nLog=0\r\nKamso=1\r\nLogPeriod=60\r\nValid=Ok\r\n");
    CTerminationSignals termination;
    ASSERT_EQ(termination.Install(), 0);
    int nArgc = 1;
    char szName[8] = "orvex";
    char* argv[2] = {szName, nullptr};
    COrvexApp app(nArgc, argv, termination);
    ASSERT_TRUE(app.InitInstance(strConfig));
    CTrayIcon& tray = *app.DesktopAlerts()->Tray();

    EXPECT_EQ(tray.Level(), LEVEL_OK);
    EXPECT_EQ(tray.ToolTip(), "Orvex: wszystko w porządku\nKoncentratory: 0\nBez łączności: 0\n"
                              "Alarmy: 0\nOstrzeżenia: 0");
    EXPECT_FALSE(tray.Icon()->icon().isNull());
    EXPECT_EQ(tray.Icon()->contextMenu(), tray.Menu());
    // Each entry has words a screen reader can say.
    QStringList texts;
    for (const QAction* pAction : tray.Menu()->actions()) {
        if (!pAction->isSeparator())
            texts << pAction->toolTip();
    }
    EXPECT_EQ(texts, (QStringList{"Pokaż okno programu", "Log zdarzeń...", "Wyjście"}));

    // An unread warning in the log is a warning.
    app.Core().m_bLogWarning = true;
    app.DesktopAlerts()->Check();
    EXPECT_EQ(tray.Level(), LEVEL_WARNING);
    EXPECT_TRUE(tray.ToolTip().startsWith("Orvex: ostrzeżenie\n"));

    CMainFrame& frame = *app.MainFrame();
    frame.showMinimized();
    tray.ShowAction()->trigger();
    EXPECT_FALSE(frame.isMinimized());
    EXPECT_TRUE(frame.isVisible());

    CModalDriver driver;
    driver.On<CEventLogDlg>([](CEventLogDlg* pDlg) { pDlg->reject(); });
    driver.Run([&] { tray.LogAction()->trigger(); });
    EXPECT_TRUE(driver.AllStepsRan());

    tray.ExitAction()->trigger();
    EXPECT_FALSE(frame.isVisible());
    app.ExitInstance(0);
}

} // namespace

#include "DesktopNotifyTest.moc"
