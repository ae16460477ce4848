// The recording session taking over a changed configuration while it records from simulated
// concentrators: what stays is never touched, what changed is closed and opened again
// without writing a record twice, and a configuration it cannot use changes nothing.
#include "RecorderProcess.h"
#include "Simulator.h"
#include "TestFiles.h"
#include "app/AppCore.h"
#include "app/RecordingSession.h"
#include "config/CodePage.h"
#include "data/DatRecord.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

class CCollectedMessages : public IStartupMessages {
public:
    void Show(Kind, const std::string& strText) override { m_texts.push_back(strText); }
    std::vector<std::string> m_texts;
};

// How often each port was opened and its memory read, told from the acquisition threads.
class CCountingObserver : public IConcentratorObserver {
public:
    void OnPortOpened(const CConcentrator& c) override { Count(m_opened, c.PortName()); }
    void OnCommunicationLost(const CConcentrator&, const LossReason&) override {}
    void OnCommunicationBack(const CConcentrator&) override {}
    void OnIdentityMismatch(const CConcentrator&, int, int) override {}
    void OnCatchUpBegin(const CConcentrator&) override {}
    void OnCatchUpEnd(const CConcentrator& c, int nRecords) override {
        std::lock_guard lock(m_mutex);
        m_newRecords[c.PortName()].push_back(nRecords);
        m_changed.notify_all();
    }

    // The counts of new records of each download of the port's memory, once there have been
    // nDownloads (or what there is after 30 s).
    std::vector<int> WaitForDownloads(const std::string& strPort, std::size_t nDownloads) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, 30s, [&] { return m_newRecords[strPort].size() >= nDownloads; });
        return m_newRecords[strPort];
    }
    int Opened(const std::string& strPort) {
        std::lock_guard lock(m_mutex);
        return m_opened[strPort];
    }

private:
    void Count(std::map<std::string, int>& counts, const std::string& strPort) {
        std::lock_guard lock(m_mutex);
        ++counts[strPort];
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, int> m_opened;
    std::map<std::string, std::vector<int>> m_newRecords;
};

class ReloadTest : public ::testing::Test {
protected:
    // Starts recording as the recorder does, on the configuration written to the file.
    void Start(const std::string& config) {
        WriteBytes(m_strConfig, config);
        ASSERT_TRUE(m_session.OpenConfiguration(m_strConfig, false));
        m_session.LoadGeneralSettings();
        ASSERT_TRUE(m_session.CheckDataFolder());
        ASSERT_TRUE(m_session.OpenEventLog());
        m_session.SetConcentratorObserver(&m_observer);
        m_session.OpenConcentrators();
    }

    // A simulated concentrator with five records in its memory, on the link strName of the
    // test's folder. Its clock stands at a quarter past, so no logging instant passes.
    void AddConcentrator(const std::string& strName) {
        ConcentratorSetup setup;
        setup.strLinkPath = m_folder / strName;
        setup.clock = CalendarSeconds({2026, 3, 10, 12, 15, 5});
        setup.nFill = 5;
        std::string strError;
        ASSERT_NE(m_simulator.Add(setup, strError), nullptr) << strError;
    }

    CConcentrator* On(const std::string& strPort) {
        return m_session.Concentrators().GetAt(m_session.Concentrators().FindPort(strPort));
    }
    std::vector<std::string> Ports() {
        std::vector<std::string> ports;
        for (int i = 0; i < m_session.Concentrators().GetCount(); ++i)
            ports.push_back(m_session.Concentrators().GetAt(i)->PortName());
        return ports;
    }
    std::string Log(const std::string& strFolder) {
        return Utf8FromCp1250(ReadBytes(strFolder + "/raport.log"));
    }

    CTempFolder m_folder;
    std::string m_strData = m_folder / "dane";
    std::string m_strConfig = m_folder / "orvexcfg.ini";
    CSimulator m_simulator;
    CCountingObserver m_observer;
    CCollectedMessages m_messages;
    CAppCore m_core;
    CRecordingSession m_session{m_core, m_messages};
};

TEST_F(ReloadTest, KeepsWhatStaysAndReopensWhatChangedWithEveryRecordOnce) {
    for (const char* name : {"A", "B", "C", "D"})
        AddConcentrator(name);
    const std::string strAlias = m_folder / "alias-of-B";
    std::filesystem::create_symlink(m_folder / "B", strAlias);
    Start(RecorderConfig(m_strData, {m_folder / "A", m_folder / "B", m_folder / "C"}));
    for (const char* port : {"COM1", "COM2", "COM3"})
        ASSERT_EQ(m_observer.WaitForDownloads(port, 1), std::vector<int>{5}) << port;
    CConcentrator* pUnchanged = On("COM1");

    // COM2 reaches its concentrator by another name, COM3 goes, COM4 comes, and PC-side
    // recording gets another period.
    std::string config = Utf8FromCp1250(
        RecorderConfig(m_strData, {m_folder / "A", strAlias, m_folder / "C", m_folder / "D"}, 20));
    Replace(config, "COM3=1", "COM3=0");
    WriteBytes(m_strConfig, Cp1250FromUtf8(config));
    ASSERT_TRUE(m_session.Reload());

    EXPECT_EQ(On("COM1"), pUnchanged);
    EXPECT_EQ(Ports(), (std::vector<std::string>{"COM1", "COM2", "COM4"}));
    EXPECT_EQ(m_core.GetLogPeriod(), 20);
    // The reopened port finds every record of its memory in its files already.
    EXPECT_EQ(m_observer.WaitForDownloads("COM2", 2), (std::vector<int>{5, 0}));
    EXPECT_EQ(m_observer.WaitForDownloads("COM4", 1), std::vector<int>{5});
    EXPECT_EQ(m_observer.Opened("COM1"), 1);
    EXPECT_EQ(m_observer.Opened("COM2"), 2);
    for (const char* name : {"Chłodnia", "K2", "K3", "K4"}) {
        EXPECT_EQ(ReadBytes(m_strData + "/" + name + " - We01.dat").size(), 5 * DAT_RECORD_SIZE)
            << name;
    }
    const std::string strNote =
        "Ponownie wczytano konfigurację " + m_strConfig +
        ": okres zapisu na PC 20 s zamiast 10 s; COM2 \"K2\" zmieniony: urządzenie " + strAlias +
        " zamiast " + m_folder / "B" + "; COM3 \"K3\" usunięty; COM4 \"K4\" dodany";
    EXPECT_NE(Log(m_strData).find("\t" + strNote + "\t\r\n"), std::string::npos) << Log(m_strData);
    EXPECT_EQ(m_messages.m_texts.back(), strNote);

    // Read again as it is, nothing changes.
    ASSERT_TRUE(m_session.Reload());
    EXPECT_EQ(m_messages.m_texts.back(),
              "Ponownie wczytano konfigurację " + m_strConfig + ": bez zmian");
    EXPECT_EQ(m_observer.Opened("COM2"), 2);
    m_session.Exit();
}

// A file that cannot be read, or that the recorder could not run with, leaves everything
// running as it was; a new data folder takes raport.log along.
TEST_F(ReloadTest, RefusesAConfigurationItCannotUseAndMovesTheLogWithTheDataFolder) {
    const std::string strDevice = m_folder / "no-such-port";
    const std::string config = RecorderConfig(m_strData, {strDevice});
    Start(config);
    CConcentrator* pRunning = On("COM1");
    ASSERT_NE(pRunning, nullptr);

    const struct Refusal {
        const char* name;
        std::string config; // empty: no file
        std::string strWhy;
    } refusals[] = {
        {"no file", "", std::strerror(ENOENT)},
        {"no port",
         [&] {
             std::string text = config;
             Replace(text, "COM1=1", "COM1=0");
             return text;
         }(),
         "[COMn] COMn: żaden z portów COM1 do COM8 nie jest zadeklarowany (wszystkie mają 0 "
         "albo ich brak): nie ma z czego zapisywać"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        std::filesystem::remove(m_strConfig);
        if (!r.config.empty())
            WriteBytes(m_strConfig, r.config);
        EXPECT_FALSE(m_session.Reload());
        EXPECT_EQ(On("COM1"), pRunning);
        EXPECT_NE(Log(m_strData).find("\tUwaga! Nie wczytano ponownie konfiguracji " + m_strConfig +
                                      ": " + r.strWhy +
                                      "; program pracuje dalej z dotychczasową "
                                      "konfiguracją\t\r\n"),
                  std::string::npos)
            << Log(m_strData);
    }

    const std::string strMoved = m_folder / "nowe";
    std::string moved = Utf8FromCp1250(config);
    Replace(moved, "Path=" + m_strData, "Path=" + strMoved);
    WriteBytes(m_strConfig, Cp1250FromUtf8(moved));
    ASSERT_TRUE(m_session.Reload());
    EXPECT_EQ(On("COM1"), pRunning);
    EXPECT_EQ(m_core.GetDataPath(), strMoved);
    const std::string strNote = "\tPonownie wczytano konfigurację " + m_strConfig +
                                ": katalog danych " + strMoved + " zamiast " + m_strData + "\t\r\n";
    EXPECT_NE(Log(m_strData).find(strNote), std::string::npos) << Log(m_strData);
    EXPECT_NE(Log(strMoved).find(strNote), std::string::npos) << Log(strMoved);
    m_session.Exit();
    EXPECT_NE(Log(strMoved).find("\tZamknięcie programu\t\r\n"), std::string::npos);
    EXPECT_EQ(Log(m_strData).find("\tZamknięcie programu\t\r\n"), std::string::npos);
}

} // namespace
