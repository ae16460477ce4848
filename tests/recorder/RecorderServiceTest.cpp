// orvexd as a system service runs it: the service manager's notifications through a socket
// of the test's own, the priorities and fields of its lines in the journal and on standard
// error, and the exit status of a recorder that cannot record.
#include "RecorderProcess.h"
#include "ServiceTesting.h"
#include "Simulator.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using namespace std::chrono_literals;

class RecorderServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_notify.Bind(m_folder / "notify")); }

    // A simulated concentrator (firmware 1.20, serial number 5001) with nFill records.
    void AddConcentrator(int nFill) {
        ConcentratorSetup setup;
        setup.strLinkPath = Port();
        setup.clock = CalendarSeconds({2026, 3, 10, 12, 15, 5});
        setup.nFill = nFill;
        std::string strError;
        ASSERT_NE(m_simulator.Add(setup, strError), nullptr) << strError;
    }
    std::string Port() { return m_folder / "COM1"; }
    std::string Data() { return m_folder / "dane"; }
    // The service manager's variables: its socket, and a watchdog of nWatchdogUsec.
    std::vector<std::string> ServiceEnvironment(long nWatchdogUsec = 0) {
        std::vector<std::string> environment = {"NOTIFY_SOCKET=" + m_folder / "notify",
                                                "WATCHDOG_PID", "LC_ALL=C", "LANGUAGE"};
        environment.push_back(nWatchdogUsec ? "WATCHDOG_USEC=" + std::to_string(nWatchdogUsec)
                                            : std::string("WATCHDOG_USEC"));
        return environment;
    }
    // JOURNAL_STREAM naming the recorder's standard error, as systemd sets it.
    std::string JournalStream() {
        WriteBytes(m_recorder.ErrorFile(), "");
        struct stat st {};
        stat(m_recorder.ErrorFile().c_str(), &st);
        return "JOURNAL_STREAM=" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    }
    // Waits, within a bound, for a notification that starts with prefix; collects all.
    bool WaitForNotification(const std::string& prefix, std::vector<std::string>& sent) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::optional<std::string> datagram = m_notify.Receive(100ms)) {
                sent.push_back(*datagram);
                if (datagram->rfind(prefix, 0) == 0)
                    return true;
            } else if (!m_recorder.IsRunning()) {
                return false;
            }
        }
        return false;
    }

    CTempFolder m_folder;
    CDatagramSocket m_notify;
    CSimulator m_simulator;
    CRecorderProcess m_recorder{ORVEXD_PATH, m_folder.Path()};
};

// READY=1 with the status once the ports have been opened, the status kept current, the
// watchdog pinged at half its period, and STOPPING=1 on the way out.
TEST_F(RecorderServiceTest, TellsTheServiceManagerReadinessStatusAliveAndStopping) {
    AddConcentrator(5);
    WriteBytes(m_recorder.Config(), RecorderConfig(Data(), {Port()}));
    m_recorder.Start(ServiceEnvironment(400000));

    std::vector<std::string> sent;
    ASSERT_TRUE(WaitForNotification("READY=1", sent));
    ASSERT_EQ(sent.size(), 1u) << "nothing before READY=1";
    EXPECT_EQ(sent[0].rfind("READY=1\nSTATUS=1 koncentrator, ", 0), 0u) << sent[0];
    const auto ready = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitForNotification("STATUS=1 koncentrator, 1 z łącznością, ostatni zapis ", sent));
    // Some more pings, then the end.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(WaitForNotification("WATCHDOG=1", sent));
    const auto span = std::chrono::steady_clock::now() - ready;
    EXPECT_EQ(m_recorder.Stop(), 0);
    for (std::string& datagram : m_notify.Drain())
        sent.push_back(datagram);

    EXPECT_EQ(sent.back(), "STOPPING=1");
    const long nPings = std::count(sent.begin(), sent.end(), "WATCHDOG=1");
    // Every 200 ms, not faster: no more than the span allows, with one at each end.
    EXPECT_LE(nPings, span / 200ms + 2);
    for (const std::string& datagram : sent) {
        const bool bKnown = datagram == "WATCHDOG=1" || datagram == "STOPPING=1" ||
                            datagram.rfind("STATUS=1 koncentrator, ", 0) == 0 ||
                            datagram.rfind("READY=1\nSTATUS=", 0) == 0;
        EXPECT_TRUE(bKnown) << datagram;
    }
}

// A recorder that cannot record ends at once with status 1 and one line that names the
// path and the reason, which is also its last status for the manager; it never says READY.
TEST_F(RecorderServiceTest, EndsWithStatusOneWhenItCannotRecord) {
    const std::string strConfig = m_recorder.Config();
    const std::string strFile = m_folder / "plik";
    WriteBytes(strFile, "");
    const struct Case {
        const char* name;
        std::string strPath; // the data folder
        bool bDeclared;
        std::string line;
    } cases[] = {
        {"no port declared", Data(), false,
         "Brak zadeklarowanego portu w " + strConfig +
             " (COM1 do COM8 równe 0 lub ich brak): nie ma z czego rejestrować"},
        {"no data folder", "", true,
         "Pusty klucz Path w sekcji GLOBAL pliku " + strConfig +
             ": brak katalogu danych, więc nie można zapisać plików danych ani raport.log"},
        {"data folder in a folder that is not there", m_folder / "brak/dane", true,
         "Nie można utworzyć zadanego katalogu " + m_folder / "brak/dane" + ": " +
             std::strerror(ENOENT)},
        {"data folder is a file", strFile, true,
         "Nie można utworzyć zadanego katalogu " + strFile + ": " + std::strerror(EEXIST)},
        {"raport.log cannot be opened", Data(), true,
         "Nie można otworzyć pliku rapotru " + Data() + "/raport.log: " + std::strerror(EISDIR)},
    };
    ASSERT_TRUE(std::filesystem::create_directories(Data() + "/raport.log"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string config = Utf8FromCp1250(RecorderConfig(c.strPath, {Port()}));
        if (!c.bDeclared)
            config.replace(config.find("COM1=1"), 6, "COM1=0");
        WriteBytes(strConfig, Cp1250FromUtf8(config));
        m_recorder.Start(ServiceEnvironment(400000));
        const int status = m_recorder.Wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(ReadBytes(m_recorder.ErrorFile()), "orvexd: " + c.line + "\n");
        EXPECT_EQ(m_notify.Drain(), std::vector<std::string>{"STATUS=" + c.line});
    }
}

// Standard error being the journal's stream without its socket, every line carries its
// priority instead of the program's name: "journalctl -p warning" keeps just the problems.
TEST_F(RecorderServiceTest, GivesEveryLineItsPriorityOnTheJournalStream) {
    std::string config = Utf8FromCp1250(RecorderConfig(Data(), {m_folder / "no-such-port"}, 0));
    config.replace(config.find("COM1-03=We03"), 12, "COM1-03=");
    WriteBytes(m_recorder.Config(), Cp1250FromUtf8(config));
    std::vector<std::string> environment = ServiceEnvironment();
    environment.push_back(JournalStream());
    m_recorder.SetChildSetup([] { return EnterPrivateRun(); });
    m_recorder.Start(environment);
    std::vector<std::string> sent;
    const bool bReady = WaitForNotification("READY=1", sent);
    const int status = m_recorder.Stop();
    if (WIFEXITED(status) && WEXITSTATUS(status) == PRIVATE_RUN_REFUSED)
        GTEST_SKIP() << "no mount namespace of the test's own on this system";
    EXPECT_TRUE(bReady);
    EXPECT_EQ(status, 0);
    const std::string strMissing = m_folder / "no-such-port";
    EXPECT_EQ(ReadBytes(m_recorder.ErrorFile()),
              "<5>Konfiguracja " + m_recorder.Config() + "; dane w " + Data() +
                  "; porty: COM1 \"Chłodnia\" (" + strMissing +
                  "); zapis PC wyłączony\n"
                  "<4>Zapis PC wyłączony: LogPeriod \"0\" w sekcji GLOBAL nie jest liczbą sekund "
                  "większą od 0 (okno Opcje przyjmuje 10 do 99999999)\n"
                  "<5>Wejścia bez nazwy (ich pliki danych mają nazwy domyślne WeNN): COM1 3\n"
                  "<4>Brak dostępu do portu szeregowego COM1\n"
                  "<4>Nie ma urządzenia " +
                  strMissing +
                  ": przejściówka jest odłączona albo COM1-Device w orvexcfg.ini wskazuje złe "
                  "urządzenie. Program ponawia próby otwarcia portu.\n");
}

// With the journal's socket there, each line is an entry with its priority and, for a
// concentrator's lines, its port, device, name and serial number as fields.
TEST_F(RecorderServiceTest, SendsEachLineToTheJournalWithThePortAndTheConcentrator) {
    AddConcentrator(5);
    WriteBytes(m_recorder.Config(), RecorderConfig(Data(), {Port()}));
    CDatagramSocket journal;
    const int nJournal = journal.Fd();
    // No service manager: nobody would read its notifications.
    const std::vector<std::string> environment = {"NOTIFY_SOCKET", "LC_ALL=C", "LANGUAGE",
                                                  JournalStream()};
    m_recorder.SetChildSetup([nJournal] { return EnterPrivateRun(nJournal); });
    m_recorder.Start(environment);

    using Fields = std::map<std::string, std::string>;
    std::vector<Fields> entries;
    const std::string strCatchUpEnd = "COM1 \"Chłodnia\": odczyt pamięci koncentratora "
                                      "zakończony, nowych rekordów: 5";
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline && m_recorder.IsRunning() &&
           (entries.empty() || entries.back()["MESSAGE"] != strCatchUpEnd)) {
        if (std::optional<std::string> datagram = journal.Receive(100ms)) {
            const auto fields = JournalFields(*datagram);
            entries.emplace_back(fields.begin(), fields.end());
        }
    }
    const int status = m_recorder.Stop();
    if (WIFEXITED(status) && WEXITSTATUS(status) == PRIVATE_RUN_REFUSED)
        GTEST_SKIP() << "no mount namespace of the test's own on this system";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(m_recorder.ErrorFile()), "");

    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], (Fields{{"MESSAGE", "Konfiguracja " + m_recorder.Config() + "; dane w " +
                                                  Data() + "; porty: COM1 \"Chłodnia\" (" + Port() +
                                                  "); zapis PC co 10 s"},
                                  {"PRIORITY", "5"},
                                  {"SYSLOG_IDENTIFIER", "orvexd"}}));
    const Fields concentrator = {{"SYSLOG_IDENTIFIER", "orvexd"},
                                 {"ORVEX_PORT", "COM1"},
                                 {"ORVEX_DEVICE", Port()},
                                 {"ORVEX_CONCENTRATOR", "Chłodnia"}};
    const auto with = [&](Fields fields, const std::string& strMessage, int nSerial) {
        fields["MESSAGE"] = strMessage;
        fields["PRIORITY"] = "6";
        if (nSerial)
            fields["ORVEX_SERIAL"] = std::to_string(nSerial);
        return fields;
    };
    // The serial number is known once the concentrator has said it.
    EXPECT_EQ(entries[1], with(concentrator, "COM1 \"Chłodnia\": port " + Port() + " otwarty", 0));
    EXPECT_EQ(entries[2]["MESSAGE"], "COM1 \"Chłodnia\": odczyt pamięci koncentratora rozpoczęty");
    EXPECT_EQ(entries[3], with(concentrator, strCatchUpEnd, 5001));
}

} // namespace
