// The service manager's side of the recorder: its status line, and the watchdog pings that
// go on while every acquisition thread makes progress and stop when one hangs.
#include "recorder/ServiceNotifier.h"

#include "ServiceTesting.h"
#include "Simulator.h"
#include "TestFiles.h"
#include "app/AppCore.h"
#include "recorder/ProgressWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(ServiceStatusTextTest, CountsInPolishAndNamesTheLastWrite) {
    setenv("TZ", "UTC", 1);
    tzset();
    const std::time_t noon = 1765886400; // 2025-12-16 12:00:00 UTC
    const struct Case {
        int nCount;
        int nConnected;
        std::time_t lastWrite;
        const char* expected;
    } cases[] = {
        {8, 7, noon - 3600 + 303, "8 koncentratorów, 7 z łącznością, ostatni zapis 11:05:03"},
        {1, 0, 0, "1 koncentrator, 0 z łącznością, jeszcze bez zapisu"},
        {2, 2, noon, "2 koncentratory, 2 z łącznością, ostatni zapis 12:00:00"},
        {5, 1, noon, "5 koncentratorów, 1 z łącznością, ostatni zapis 12:00:00"},
        {12, 1, noon, "12 koncentratorów, 1 z łącznością, ostatni zapis 12:00:00"},
        {22, 1, noon, "22 koncentratory, 1 z łącznością, ostatni zapis 12:00:00"},
        {0, 0, 0, "0 koncentratorów, 0 z łącznością, jeszcze bez zapisu"},
        // Written yesterday: the date says so.
        {1, 1, noon - 13 * 3600,
         "1 koncentrator, 1 z łącznością, ostatni zapis 2025-12-15 23:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ServiceStatusText(c.nCount, c.nConnected, c.lastWrite, noon), c.expected);
    }
}

// One concentrator of the simulator recorded as the recorder does, a notification socket of
// the test's own as the service manager's, and the recorder's main loop driven by the test.
class ServiceNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_bBound);
        ConcentratorSetup setup;
        setup.strLinkPath = m_folder / "COM1";
        setup.nFill = 3;
        std::string strError;
        ASSERT_NE(m_simulator.Add(setup, strError), nullptr) << strError;
        m_core.SetDataPath(m_folder / "dane");
        ASSERT_TRUE(std::filesystem::create_directory(m_folder / "dane"));
        PortConfig port;
        port.bDeclared = true;
        port.strName = "K1";
        port.strDevice = setup.strLinkPath;
        ASSERT_EQ(m_concentrators.Add(m_core, "COM1", port).code, LS_OK);
    }
    void TearDown() override {
        m_concentrators.CloseAll();
        if (m_errorFd >= 0)
            close(m_errorFd);
        unsetenv("NOTIFY_SOCKET");
        unsetenv("WATCHDOG_USEC");
    }
    // The service manager's variables, read by the notifier as it is made.
    bool ServiceEnvironment() {
        setenv("NOTIFY_SOCKET", (m_folder / "notify").c_str(), 1);
        setenv("WATCHDOG_USEC", std::to_string(WATCHDOG_USEC).c_str(), 1);
        unsetenv("WATCHDOG_PID");
        return m_notify.Bind(m_folder / "notify");
    }

    // The recorder's main loop (ServeUntilTermination) for a while, or until done says so;
    // returns the notifications sent meanwhile.
    std::vector<std::string> Serve(std::chrono::milliseconds duration,
                                   const std::function<bool()>& done = {}) {
        using Clock = CServiceNotifier::Clock;
        const Clock::time_point end = Clock::now() + duration;
        std::vector<std::string> sent;
        while (Clock::now() < end && !(done && done())) {
            const Clock::time_point now = Clock::now();
            m_notifier.Tick(now, m_watch.Check(m_concentrators, now),
                            ServiceStatusText(m_concentrators, std::time(nullptr)));
            // Read as the manager reads, or a full socket would hold up the notifier.
            for (std::string& datagram : m_notify.Drain())
                sent.push_back(std::move(datagram));
            std::this_thread::sleep_until(std::min(m_notifier.NextTick(), end));
        }
        for (std::string& datagram : m_notify.Drain())
            sent.push_back(std::move(datagram));
        return sent;
    }
    std::string Errors() { return ReadBytes(m_folder / "err"); }
    static long Pings(const std::vector<std::string>& sent) {
        return std::count(sent.begin(), sent.end(), "WATCHDOG=1");
    }

    static constexpr long WATCHDOG_USEC = 200000; // pings every 100 ms
    static constexpr auto LIMIT = 2s;

    CTempFolder m_folder;
    CDatagramSocket m_notify;
    bool m_bBound = ServiceEnvironment();
    CSimulator m_simulator;
    CAppCore m_core;
    CConcentratorList m_concentrators;
    int m_errorFd = open((m_folder / "err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    CJournalLines m_lines{CJournalLines::TERMINAL, m_errorFd};
    CServiceNotifier m_notifier;
    CProgressWatch m_watch{m_lines, LIMIT};
};

TEST_F(ServiceNotifierTest, PingsAtHalfThePeriodWhileEveryThreadMakesProgress) {
    EXPECT_EQ(m_notifier.PingInterval(), 100ms);
    m_notifier.Ready(ServiceStatusText(m_concentrators, std::time(nullptr)));
    const std::vector<std::string> ready = m_notify.Drain();
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].rfind("READY=1\nSTATUS=1 koncentrator, ", 0), 0u) << ready[0];

    // The status follows the concentrator: connected, and its memory's records written.
    std::vector<std::string> sent = Serve(30s, [&] {
        return m_concentrators.GetAt(0)->Readings().IsCommunicationOk() &&
               m_concentrators.GetAt(0)->LastRecordWritten() != 0;
    });
    sent = Serve(1500ms);
    EXPECT_NE(std::find_if(sent.begin(), sent.end(),
                           [](const std::string& s) {
                               return s.rfind("STATUS=1 koncentrator, 1 z łącznością, ostatni "
                                              "zapis ",
                                              0) == 0;
                           }),
              sent.end());
    // In 1.5 s at most one ping per 100 ms, and the pings go on.
    EXPECT_LE(Pings(sent), 16);
    EXPECT_GE(Pings(sent), 3);
    EXPECT_EQ(Errors(), "");
}

// A concentrator's acquisition thread held up (here by its cycle lock, which it takes at
// every step): once it has made no progress within the limit, the pings stop, and it is said
// once; they come back when it goes on.
TEST_F(ServiceNotifierTest, AThreadThatHangsStopsThePings) {
    m_notifier.Ready("start");
    Serve(30s, [&] { return m_concentrators.GetAt(0)->Readings().IsCommunicationOk(); });
    CCycleLock& cycle = m_concentrators.GetAt(0)->CycleLock();
    const std::string stalled = "orvexd: COM1 \"K1\": wątek odczytu nie robi postępu od ";
    {
        std::lock_guard hold(cycle);
        Serve(30s, [&] { return Errors().find(stalled) != std::string::npos; });
        m_notify.Drain();
        const std::vector<std::string> sent = Serve(1s);
        EXPECT_EQ(Pings(sent), 0);
    }
    const std::vector<std::string> sent =
        Serve(30s, [&] { return Errors().find("wątek odczytu znów działa") != std::string::npos; });
    const std::vector<std::string> after = Serve(500ms);
    EXPECT_GE(Pings(sent) + Pings(after), 1);
    // Each said once.
    const std::string errors = Errors();
    ASSERT_EQ(errors.rfind(stalled, 0), 0u) << errors;
    EXPECT_EQ(errors.find(stalled, 1), std::string::npos) << errors;
    EXPECT_NE(errors.find("s; rejestrator przestaje potwierdzać działanie (watchdog)"),
              std::string::npos);
    EXPECT_EQ(errors.substr(errors.find('\n') + 1),
              "orvexd: COM1 \"K1\": wątek odczytu znów działa\n");
}

} // namespace
