// orvexd as a user runs it: a copy of the program in a folder of its own with its
// orvexcfg.ini beside it, a simulated concentrator, and SIGTERM to end it.
#include "RecorderProcess.h"
#include "Simulator.h"
#include "TestFiles.h"
#include "config/CodePage.h"
#include "data/DatRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override { m_strData = m_folder / "dane"; }

    // Waits, within a bound and while the recorder runs, until the file holds nBytes.
    bool WaitForBytes(const std::string& strPath, std::size_t nBytes) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline && m_recorder.IsRunning()) {
            std::error_code error;
            if (std::filesystem::file_size(strPath, error) >= nBytes && !error)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        std::error_code error;
        return std::filesystem::file_size(strPath, error) >= nBytes && !error;
    }

    // Waits, within a bound and while the recorder runs, until its standard error holds text.
    bool WaitForError(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline && m_recorder.IsRunning()) {
            if (ReadBytes(m_recorder.ErrorFile()).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return ReadBytes(m_recorder.ErrorFile()).find(text) != std::string::npos;
    }

    // Names of everything under the test's folder except the program and its error file.
    std::vector<std::string> FilesLeft() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder.Path())) {
            const std::string strPath = entry.path();
            if (strPath != m_recorder.Program() && strPath != m_recorder.ErrorFile() &&
                strPath != m_folder / "bin")
                names.push_back(strPath.substr(m_folder.Path().size() + 1));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // A simulated concentrator with firmware 1.20 (serial number 5001) and nFill records in
    // its memory, on the link COM1 of the test's folder. Its clock stands at a quarter past,
    // so that no logging instant passes while a test runs.
    CConcentratorSim* AddConcentrator(CSimulator& simulator, int nFill) {
        ConcentratorSetup setup;
        setup.strLinkPath = Port();
        setup.clock = CalendarSeconds({2026, 3, 10, 12, 15, 5});
        setup.nFill = nFill;
        std::string strError;
        CConcentratorSim* pSim = simulator.Add(setup, strError);
        EXPECT_NE(pSim, nullptr) << strError;
        return pSim;
    }
    std::string Port() { return m_folder / "COM1"; }
    // The second line of the report for the port no-such-port, which is never there.
    std::string MissingPortAdvice() {
        return "orvexd: Nie ma urządzenia " + m_folder / "no-such-port" +
               ": przejściówka jest odłączona albo COM1-Device w orvexcfg.ini wskazuje złe "
               "urządzenie. Program ponawia próby otwarcia portu.\n";
    }

    // The line that says at start what the recorder records, for the configuration of
    // RecorderConfig with strData and devices.
    static std::string ConfigLine(const std::string& strConfig, const std::string& strData,
                                  const std::vector<std::string>& devices, int nPeriod = 10) {
        std::string ports;
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            ports += (i ? ", COM" : "COM") + n + " \"" + (i ? "K" + n : std::string("Chłodnia")) +
                     "\" (" + devices[i] + ")";
        }
        return "orvexd: Konfiguracja " + strConfig + "; dane w " + strData + "; porty: " + ports +
               "; zapis PC co " + std::to_string(nPeriod) + " s\n";
    }
    // The same for the test's own recorder.
    std::string ConfigLine(const std::vector<std::string>& devices, int nPeriod = 10) {
        return ConfigLine(m_recorder.Config(), m_strData, devices, nPeriod);
    }

    // The line orvexd prints for an event of the concentrator on COM1.
    static std::string EventLine(const std::string& strEvent) {
        return "orvexd: COM1 \"Chłodnia\": " + strEvent + "\n";
    }
    // What orvexd says when it opens COM1 and has read its memory with nRecords records.
    std::string StartLines(int nRecords) {
        return EventLine("port " + Port() + " otwarty") +
               EventLine("odczyt pamięci koncentratora rozpoczęty") +
               EventLine("odczyt pamięci koncentratora zakończony, nowych rekordów: " +
                         std::to_string(nRecords));
    }

    CTempFolder m_folder;
    std::string m_strData;
    CRecorderProcess m_recorder{ORVEXD_PATH, m_folder.Path()};
};

TEST_F(RecorderTest, RecordsFromStartToSigtermAndLeavesTheConfigurationAsItWas) {
    CSimulator simulator;
    ConcentratorSetup setup;
    setup.strLinkPath = m_folder / "COM1";
    setup.config.nMajor = 1;
    setup.config.nMinor = 16;
    setup.clock = CalendarSeconds({2026, 3, 10, 12, 15, 5});
    setup.nFill = 30;
    std::string strError;
    ASSERT_NE(simulator.Add(setup, strError), nullptr) << strError;
    WriteBytes(m_recorder.Config(), RecorderConfig(m_strData, {setup.strLinkPath}));
    const std::string config = ReadBytes(m_recorder.Config());

    m_recorder.Start();
    // Thirty memory records and at least one PC-side record for input 1.
    const std::string memoryFile = m_strData + "/Chłodnia - We01.dat";
    const std::string pcFile = m_strData + "/Chłodnia - We01 (PC).dat";
    EXPECT_TRUE(WaitForBytes(memoryFile, 30 * DAT_RECORD_SIZE));
    EXPECT_TRUE(WaitForBytes(pcFile, DAT_RECORD_SIZE));
    EXPECT_TRUE(WaitForBytes(m_strData + "/Chłodnia - We16 (PC).txt", 1));
    // The journal tells that the port opened and how the download of the memory went.
    EXPECT_TRUE(WaitForError(StartLines(30)));

    const int status = m_recorder.Stop();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(ReadBytes(m_recorder.Config()), config);
    const std::string log = Utf8FromCp1250(ReadBytes(m_strData + "/raport.log"));
    const std::size_t start = log.find("\tUruchomienie programu\t\r\n");
    const std::size_t exit = log.find("\tZamknięcie programu\t\r\n");
    EXPECT_NE(start, std::string::npos);
    EXPECT_NE(exit, std::string::npos);
    EXPECT_LT(start, exit);
    EXPECT_EQ(ReadBytes(m_recorder.ErrorFile()), ConfigLine({setup.strLinkPath}) + StartLines(30));
    // Every record is whole: nothing was torn by the end.
    EXPECT_EQ(ReadBytes(memoryFile).size() % DAT_RECORD_SIZE, 0u);
}

// Under systemd's Restart= the recorder starts again and again, and each start reads the
// whole memory: the data files keep each record once, and the journal counts as new only
// what was written.
TEST_F(RecorderTest, ARestartWritesNoRecordTwiceAndCountsNoneAsNew) {
    CSimulator simulator;
    ASSERT_NE(AddConcentrator(simulator, 5), nullptr);
    WriteBytes(m_recorder.Config(), RecorderConfig(m_strData, {Port()}));
    const std::string memoryFile = m_strData + "/Chłodnia - We01.dat";
    for (const int nNew : {5, 0}) {
        SCOPED_TRACE(nNew);
        m_recorder.Start();
        EXPECT_TRUE(WaitForError(StartLines(nNew)));
        const int status = m_recorder.Stop();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(ReadBytes(memoryFile).size(), 5 * DAT_RECORD_SIZE);
    }
}

// A service names its configuration with --config: the recorder reads that file, not one
// beside it or in the user's folder, records to its data folder and names the file when it
// is missing.
TEST_F(RecorderTest, RecordsFromTheConfigurationThatConfigNames) {
    CSimulator simulator;
    ASSERT_NE(AddConcentrator(simulator, 5), nullptr);
    const std::string strService = m_folder / "service";
    ASSERT_EQ(mkdir(strService.c_str(), 0750), 0);
    const std::string strConfig = strService + "/orvexcfg.ini";
    const std::vector<std::string> environment = {"HOME=" + m_folder / "home", "XDG_CONFIG_HOME"};

    m_recorder.Start(environment, {"--config", strConfig});
    const int refused = m_recorder.Wait();
    ASSERT_TRUE(WIFEXITED(refused));
    EXPECT_EQ(WEXITSTATUS(refused), 1);
    EXPECT_EQ(ReadBytes(m_recorder.ErrorFile()),
              "orvexd: Plik konfiguracji " + strConfig +
                  " nie istnieje; pierwszą konfigurację tworzy program orvex\n");

    WriteBytes(strConfig, RecorderConfig(m_strData, {Port()}));
    m_recorder.Start(environment, {"--config=" + strConfig});
    EXPECT_TRUE(WaitForBytes(m_strData + "/Chłodnia - We01.dat", 5 * DAT_RECORD_SIZE));
    EXPECT_TRUE(WaitForError(StartLines(5)));
    const int status = m_recorder.Stop();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(std::filesystem::exists(m_recorder.Config()));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "home"));
}

// SIGHUP takes over the edited configuration while the recorder records: the port that
// stays as it was goes on without being closed, the changed one is opened again, no record
// is written twice, and the recorder runs on.
TEST_F(RecorderTest, SighupTakesOverTheConfigurationWithoutClosingWhatStays) {
    CSimulator simulator;
    ASSERT_NE(AddConcentrator(simulator, 5), nullptr);
    ConcentratorSetup second;
    second.strLinkPath = m_folder / "COM2";
    second.clock = CalendarSeconds({2026, 3, 10, 12, 15, 5});
    second.nFill = 5;
    std::string strError;
    ASSERT_NE(simulator.Add(second, strError), nullptr) << strError;
    const std::string strAlias = m_folder / "alias-of-COM2";
    std::filesystem::create_symlink(second.strLinkPath, strAlias);
    WriteBytes(m_recorder.Config(), RecorderConfig(m_strData, {Port(), second.strLinkPath}));
    const auto secondLine = [](const std::string& strEvent) {
        return "orvexd: COM2 \"K2\": " + strEvent + "\n";
    };

    m_recorder.Start();
    // The two ports' lines come from their own threads, in any order between them.
    ASSERT_TRUE(WaitForError(EventLine("odczyt pamięci koncentratora zakończony, nowych "
                                       "rekordów: 5")));
    ASSERT_TRUE(WaitForError(secondLine("odczyt pamięci koncentratora zakończony, nowych "
                                        "rekordów: 5")));
    WriteBytes(m_recorder.Config(), RecorderConfig(m_strData, {Port(), strAlias}));
    ASSERT_EQ(kill(m_recorder.Pid(), SIGHUP), 0);
    const std::string strNote = "Ponownie wczytano konfigurację " + m_recorder.Config() +
                                ": COM2 \"K2\" zmieniony: urządzenie " + strAlias + " zamiast " +
                                second.strLinkPath;
    EXPECT_TRUE(
        WaitForError("orvexd: " + strNote + "\n" + secondLine("port " + strAlias + " otwarty")));
    EXPECT_TRUE(
        WaitForError(secondLine("odczyt pamięci koncentratora zakończony, nowych rekordów: 0")));
    EXPECT_TRUE(m_recorder.IsRunning());
    EXPECT_EQ(m_recorder.Stop(), 0);

    const std::string errors = ReadBytes(m_recorder.ErrorFile());
    const auto count = [&](const std::string& line) {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = errors.find(line, at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    EXPECT_EQ(count(EventLine("port " + Port() + " otwarty")), 1u) << errors;
    EXPECT_EQ(count(" otwarty\n"), 3u) << errors;
    for (const char* name : {"Chłodnia", "K2"})
        EXPECT_EQ(ReadBytes(m_strData + "/" + name + " - We01.dat").size(), 5 * DAT_RECORD_SIZE);
    const std::string log = Utf8FromCp1250(ReadBytes(m_strData + "/raport.log"));
    EXPECT_NE(log.find("\t" + strNote + "\t\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("\tZamknięcie programu\t"), log.rfind("\tZamknięcie programu\t"));
}

// A port missing at start is reported once, with why and what to do, and recorded from once
// the device appears.
TEST_F(RecorderTest, ReportsAPortMissingAtStartAndRecordsItOnceItAppears) {
    WriteBytes(m_recorder.Config(), RecorderConfig(m_strData, {Port()}));
    m_recorder.Start();
    const std::string report = ConfigLine({Port()}) +
                               "orvexd: Brak dostępu do portu szeregowego COM1\n"
                               "orvexd: Nie ma urządzenia " +
                               Port() +
                               ": przejściówka jest odłączona albo COM1-Device w orvexcfg.ini "
                               "wskazuje złe urządzenie. Program ponawia próby otwarcia portu.\n";
    ASSERT_TRUE(WaitForError(report));

    CSimulator simulator;
    ASSERT_NE(AddConcentrator(simulator, 5), nullptr);
    const std::string expected = report + EventLine("port " + Port() + " otwarty") +
                                 EventLine("łączność przywrócona") +
                                 EventLine("odczyt pamięci koncentratora rozpoczęty") +
                                 EventLine("odczyt pamięci koncentratora zakończony, nowych "
                                           "rekordów: 5");
    EXPECT_TRUE(WaitForError(expected));
    EXPECT_TRUE(WaitForBytes(m_strData + "/Chłodnia - We01.dat", 5 * DAT_RECORD_SIZE));
    EXPECT_EQ(m_recorder.Stop(), 0);
    EXPECT_EQ(ReadBytes(m_recorder.ErrorFile()), expected);
}

// Each event of a connection is one line on standard error, and each warning written to
// raport.log one more.
TEST_F(RecorderTest, TellsEachConnectionEventOnStandardError) {
    const std::string strPort = Port();
    const auto silence = [](bool bOn) {
        return [bOn](CConcentratorSim& sim) {
            sim.WithFaults(
                [bOn](CFaultPlan& faults) { faults.SilenceRequests(bOn ? FAULT_ALWAYS : 0); });
        };
    };
    const struct Case {
        const char* name;
        std::function<void(CConcentratorSim&)> act;
        // Done once the first line has been printed, when given.
        std::function<void(CConcentratorSim&)> then;
        std::vector<std::string> lines;
    } cases[] = {
        {"unplugged for 3 s",
         [](CConcentratorSim& sim) { sim.Unplug(3s); },
         {},
         {EventLine("łączność utracona: urządzenie odłączone"),
          EventLine("port " + strPort + " otwarty"), EventLine("łączność przywrócona")}},
        {"silent until it is said to be lost",
         silence(true),
         silence(false),
         {EventLine("łączność utracona: koncentrator nie odpowiada"),
          EventLine("łączność przywrócona")}},
        {"replugged as another concentrator",
         [](CConcentratorSim& sim) {
             sim.Unplug();
             sim.WithDevice([](CDeviceModel& model, SimMillis) { model.SetSerial(7777); });
             sim.Replug();
         },
         {},
         {EventLine("łączność utracona: urządzenie odłączone"),
          EventLine("port " + strPort + " otwarty"),
          EventLine("na " + strPort +
                    " koncentrator nr 7777 zamiast nr 5001; jego dane nie są zapisywane"),
          "orvexd: Uwaga! Na porcie COM1 koncentrator nr 7777 zamiast nr 5001 (\"Chłodnia\"); "
          "jego dane nie są zapisywane\n"}},
    };
    WriteBytes(m_recorder.Config(), RecorderConfig(m_strData, {strPort}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSimulator simulator;
        CConcentratorSim* pSim = AddConcentrator(simulator, 0);
        ASSERT_NE(pSim, nullptr);
        // The last case's lines must not pass for this run's.
        std::filesystem::remove(m_recorder.ErrorFile());
        m_recorder.Start();
        ASSERT_TRUE(WaitForError(StartLines(0)));
        c.act(*pSim);
        if (c.then) {
            EXPECT_TRUE(WaitForError(StartLines(0) + c.lines.front()));
            c.then(*pSim);
        }
        std::string expected = ConfigLine({strPort}) + StartLines(0);
        for (const std::string& line : c.lines)
            expected += line;
        EXPECT_TRUE(WaitForError(expected));
        EXPECT_EQ(m_recorder.Stop(), 0);
        EXPECT_EQ(ReadBytes(m_recorder.ErrorFile()), expected);
    }
}

// Refusing to run, the recorder leaves everything as it found it: no orvexcfg.ini beside it
// nor in the user's configuration folder, and no folder made for one.
TEST_F(RecorderTest, RefusesToRunBeforeTheFirstConfigurationAndLeavesNoFileBehind) {
    const std::string strXdg = m_folder / "xdg";
    const std::string strHome = m_folder / "home";
    ASSERT_EQ(mkdir(strHome.c_str(), 0755), 0);
    const std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + strXdg, "HOME=" + strHome};
    struct Case {
        bool bReadOnlyFolder;
        const char* pszFile; // nullptr: no file
        std::string strMessage;
        std::vector<std::string> left;
    } cases[] = {
        {false,
         nullptr,
         "orvexd: Plik konfiguracji " + m_recorder.Config() +
             " nie istnieje; pierwszą konfigurację tworzy program orvex\n",
         {"home"}},
        {false,
         "[GLOBAL]\r\nValid=\r\n",
         "orvexd: Plik konfiguracji " + m_recorder.Config() +
             " nie zawiera jeszcze konfiguracji (pusty klucz Valid w sekcji GLOBAL); pierwszą "
             "konfigurację tworzy program orvex\n",
         {"bin/orvexcfg.ini", "home"}},
        {true,
         nullptr,
         "orvexd: Plik konfiguracji " + strXdg +
             "/orvex/orvexcfg.ini nie istnieje; pierwszą konfigurację tworzy program orvex\n",
         {"home"}},
    };
    m_recorder.ApplyFilePermissions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strMessage);
        if (c.pszFile)
            WriteBytes(m_recorder.Config(), c.pszFile);
        ASSERT_EQ(chmod((m_folder / "bin").c_str(), c.bReadOnlyFolder ? 0555 : 0755), 0);
        m_recorder.Start(environment);
        const int status = m_recorder.Wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(ReadBytes(m_recorder.ErrorFile()), c.strMessage);
        EXPECT_EQ(FilesLeft(), c.left);
        if (c.pszFile) {
            EXPECT_EQ(ReadBytes(m_recorder.Config()), c.pszFile);
        }
        std::filesystem::remove(m_recorder.Config());
    }
}

// Inputs with empty names, on every port, are said on one line.
TEST_F(RecorderTest, NamesInputsWithEmptyNamesOnceAtStart) {
    const std::vector<std::string> devices = {m_folder / "no-such-port", m_folder / "no-port-2"};
    std::string config = Utf8FromCp1250(RecorderConfig(m_strData, devices, 60));
    config.replace(config.find("COM1-03=We03"), 12, "COM1-03=");
    config.replace(config.find("COM1-16=We16"), 12, "COM1-16=");
    for (int i = 1; i <= 16; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "=We%02d", i);
        config.erase(config.find(line, config.find("[COM2]")), 5);
    }
    WriteBytes(m_recorder.Config(), Cp1250FromUtf8(config));
    const std::string expected =
        ConfigLine(devices, 60) +
        "orvexd: Wejścia bez nazwy (ich pliki danych mają nazwy domyślne WeNN): COM1 3, 16; COM2 "
        "wszystkie\n"
        "orvexd: Brak dostępu do portu szeregowego COM1\n" +
        MissingPortAdvice() +
        "orvexd: Brak dostępu do portu szeregowego COM2\n"
        "orvexd: Nie ma urządzenia " +
        devices[1] +
        ": przejściówka jest odłączona albo COM2-Device w orvexcfg.ini wskazuje złe urządzenie. "
        "Program ponawia próby otwarcia portu.\n";
    m_recorder.Start();
    EXPECT_TRUE(WaitForError(expected));
    EXPECT_EQ(m_recorder.Stop(), 0);
    EXPECT_EQ(ReadBytes(m_recorder.ErrorFile()), expected);
}

// A configuration written by hand in UTF-8 is read as such, said once on standard error and
// in raport.log, and left as it was; a period past the dialog's range is named.
TEST_F(RecorderTest, ReadsAHandWrittenUtf8ConfigurationAndSaysSo) {
    std::string config = Utf8FromCp1250(RecorderConfig(m_strData, {m_folder / "no-such-port"}));
    config.replace(config.find("LogPeriod=10"), 12, "LogPeriod=100000000");
    config.replace(config.find("COM1-03=We03"), 12, "COM1-03=");
    WriteBytes(m_recorder.Config(), config);
    const std::string strNote = "Plik konfiguracji " + m_recorder.Config() +
                                " jest w UTF-8: odczytano go jako UTF-8, a przy zapisie "
                                "zostanie zapisany w stronie kodowej 1250";
    const std::string expected =
        ConfigLine({m_folder / "no-such-port"}, 100000000) +
        "orvexd: Zapis PC praktycznie wyłączony: LogPeriod \"100000000\" w sekcji GLOBAL to "
        "więcej sekund, niż przyjmuje okno Opcje (10 do 99999999); między dwoma rekordami miną "
        "lata\n"
        "orvexd: Wejścia bez nazwy (ich pliki danych mają nazwy domyślne WeNN): COM1 3\n"
        "orvexd: " +
        strNote + "\norvexd: Brak dostępu do portu szeregowego COM1\n" + MissingPortAdvice();
    m_recorder.Start();
    EXPECT_TRUE(WaitForError(expected));
    EXPECT_EQ(m_recorder.Stop(), 0);
    EXPECT_EQ(ReadBytes(m_recorder.ErrorFile()), expected);
    const std::string log = Utf8FromCp1250(ReadBytes(m_strData + "/raport.log"));
    EXPECT_NE(log.find("\t" + strNote + "\t\r\n"), std::string::npos) << log;
    EXPECT_EQ(ReadBytes(m_recorder.Config()), config);
}

// What the system's C library says for an errno value in Polish, or empty when this
// machine has no Polish texts for it.
std::string PolishErrorText(int nError) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("LANGUAGE", "pl", 1);
        std::setlocale(LC_ALL, "");
        const std::string text = std::strerror(nError);
        (void)!write(fds[1], text.data(), text.size());
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return text == std::strerror(nError) ? std::string() : text;
}

// raport.log that cannot be opened ends the recorder with one line: the path, and the
// system's reason in the user's language.
TEST_F(RecorderTest, SaysWhyRaportLogCannotBeOpenedInTheUsersLanguage) {
    const std::string strPolish = PolishErrorText(EISDIR);
    if (strPolish.empty())
        GTEST_SKIP() << "no Polish texts of the C library on this machine";
    ASSERT_EQ(mkdir(m_strData.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((m_strData + "/raport.log").c_str(), 0755), 0);
    WriteBytes(m_recorder.Config(), RecorderConfig(m_strData, {m_folder / "no-such-port"}));
    m_recorder.Start({"LC_ALL=C.UTF-8", "LANGUAGE=pl"});
    const int status = m_recorder.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadBytes(m_recorder.ErrorFile()), "orvexd: Nie można otworzyć pliku rapotru " +
                                                     m_strData + "/raport.log: " + strPolish +
                                                     "\n");
}

// A data file that cannot be written is a warning in raport.log and a line on standard
// error, for whoever watches the recorder's journal.
TEST_F(RecorderTest, EchoesEveryWarningOnStandardError) {
    CSimulator simulator;
    ConcentratorSetup setup;
    setup.strLinkPath = m_folder / "COM1";
    setup.config.nMajor = 1;
    setup.config.nMinor = 16;
    std::string strError;
    ASSERT_NE(simulator.Add(setup, strError), nullptr) << strError;
    WriteBytes(m_recorder.Config(), RecorderConfig(m_strData, {setup.strLinkPath}));
    // A folder where the PC-side file of input 1 should be: it cannot be opened to append.
    const std::string strBlocked = m_strData + "/Chłodnia - We01 (PC).dat";
    ASSERT_TRUE(std::filesystem::create_directories(strBlocked));

    m_recorder.Start();
    const std::string line = "orvexd: Uwaga! Błąd otwarcia pliku do zapisu: " + strBlocked + "\n";
    EXPECT_TRUE(WaitForError(line));
    EXPECT_EQ(m_recorder.Stop(), 0);

    const std::string errors = ReadBytes(m_recorder.ErrorFile());
    const std::string log = Utf8FromCp1250(ReadBytes(m_strData + "/raport.log"));
    std::size_t nEchoed = 0;
    for (std::size_t at = 0; (at = errors.find(line, at)) != std::string::npos; at += line.size())
        ++nEchoed;
    std::size_t nLogged = 0;
    const std::string entry = "Uwaga! Błąd otwarcia pliku do zapisu: " + strBlocked + "\t\r\n";
    for (std::size_t at = 0; (at = log.find(entry, at)) != std::string::npos; at += entry.size())
        ++nLogged;
    EXPECT_GE(nEchoed, 1u);
    EXPECT_EQ(nEchoed, nLogged);
    EXPECT_EQ(errors.find('\r'), std::string::npos);
}

// Names that would put two probes into one file (a hand-edited configuration: an input
// repeating another's name, two concentrators of one name) are told apart for the run, said
// once, and every probe's records land in a file of its own.
TEST_F(RecorderTest, GivesRepeatedNamesFilesOfTheirOwnWithOneWarning) {
    CSimulator simulator;
    ASSERT_NE(AddConcentrator(simulator, 5), nullptr);
    ConcentratorSetup second;
    second.strLinkPath = m_folder / "COM2";
    second.clock = CalendarSeconds({2026, 3, 10, 12, 15, 5});
    second.nFill = 5;
    std::string strError;
    ASSERT_NE(simulator.Add(second, strError), nullptr) << strError;
    std::string config = Utf8FromCp1250(RecorderConfig(m_strData, {Port(), second.strLinkPath}));
    config.replace(config.find("COM1-02=We02"), 12, "COM1-02=We01");
    config.replace(config.find("COM2-Name=K2"), 12, "COM2-Name=Chłodnia");
    WriteBytes(m_recorder.Config(), Cp1250FromUtf8(config));

    m_recorder.Start();
    const std::string files[] = {m_strData + "/Chłodnia - We01.dat",
                                 m_strData + "/Chłodnia - We01 (wejście 2).dat",
                                 m_strData + "/Chłodnia (COM2) - We01.dat"};
    for (const std::string& strFile : files)
        EXPECT_TRUE(WaitForBytes(strFile, 5 * DAT_RECORD_SIZE)) << strFile;
    const std::string strWarning = "Powtórzone nazwy w konfiguracji; pliki danych pod nazwami: "
                                   "COM1 wejście 2 \"We01 (wejście 2)\"; COM2 \"Chłodnia (COM2)\"";
    EXPECT_TRUE(WaitForError(
        "orvexd: COM2 \"Chłodnia (COM2)\": odczyt pamięci koncentratora zakończony, nowych "
        "rekordów: 5\n"));
    EXPECT_TRUE(WaitForError(EventLine("odczyt pamięci koncentratora zakończony, nowych "
                                       "rekordów: 5")));
    EXPECT_EQ(m_recorder.Stop(), 0);

    // Each file holds its own probe's five records, no more.
    for (const std::string& strFile : files)
        EXPECT_EQ(ReadBytes(strFile).size(), 5 * DAT_RECORD_SIZE) << strFile;
    const std::string errors = ReadBytes(m_recorder.ErrorFile());
    // The configuration's names at start; the names of the files after them.
    std::string strConfigLine = ConfigLine({Port(), second.strLinkPath});
    strConfigLine.replace(strConfigLine.find("\"K2\""), 4, "\"Chłodnia\"");
    EXPECT_EQ(errors.rfind(strConfigLine + "orvexd: Uwaga! " + strWarning + "\n", 0), 0u) << errors;
    EXPECT_EQ(errors.find("Powtórzone", errors.find("Powtórzone") + 1), std::string::npos)
        << errors;
    const std::string log = Utf8FromCp1250(ReadBytes(m_strData + "/raport.log"));
    const std::size_t at = log.find("Uwaga! " + strWarning + "\t\r\n");
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("Powtórzone", log.find("Powtórzone") + 1), std::string::npos) << log;
    // The configuration keeps the names as they were written.
    EXPECT_EQ(Utf8FromCp1250(ReadBytes(m_recorder.Config())), config);
}

// One device declared on two ports (here once through a symbolic link of its own): the
// later port is reported once, naming the earlier one, and never opened.
TEST_F(RecorderTest, ReportsAPortOnAnotherPortsDeviceOnceAndLeavesItClosed) {
    CSimulator simulator;
    ASSERT_NE(AddConcentrator(simulator, 5), nullptr);
    const std::string strAlias = m_folder / "alias";
    std::filesystem::create_symlink(Port(), strAlias);
    WriteBytes(m_recorder.Config(), RecorderConfig(m_strData, {Port(), strAlias}));

    m_recorder.Start();
    const std::string report =
        "orvexd: Brak dostępu do portu szeregowego COM2\n"
        "orvexd: Urządzenie " +
        strAlias + " (" + std::filesystem::canonical(Port()).string() +
        ") jest już urządzeniem portu COM1, więc port COM2 nie jest otwierany. Wskaż w "
        "konfiguracji inne urządzenie (COM2-Device w orvexcfg.ini).\n";
    EXPECT_TRUE(WaitForError(report));
    // COM1's lines come from its own thread and may fall before the report or after it.
    EXPECT_TRUE(
        WaitForError(EventLine("odczyt pamięci koncentratora zakończony, nowych rekordów: 5")));
    EXPECT_EQ(m_recorder.Stop(), 0);

    // Said once, beside COM1's own lines; COM2 never held its device.
    std::string errors = ReadBytes(m_recorder.ErrorFile());
    const std::size_t at = errors.find(report);
    ASSERT_NE(at, std::string::npos) << errors;
    errors.erase(at, report.size());
    EXPECT_EQ(errors, ConfigLine({Port(), strAlias}) + StartLines(5));
    EXPECT_FALSE(std::filesystem::exists(m_strData + "/K2 - We01.dat"));
}

// A port that another recorder holds is put down to it, with its process and how to end it.
TEST_F(RecorderTest, NamesTheRecorderThatHoldsThePort) {
    CSimulator simulator;
    ASSERT_NE(AddConcentrator(simulator, 0), nullptr);
    WriteBytes(m_recorder.Config(), RecorderConfig(m_strData, {Port()}));
    m_recorder.Start();
    ASSERT_TRUE(WaitForError(StartLines(0)));

    const std::string strSecond = m_folder / "second";
    CRecorderProcess second(ORVEXD_PATH, strSecond);
    WriteBytes(second.Config(), RecorderConfig(strSecond + "/dane", {Port()}));
    second.Start();
    const std::string strPid = std::to_string(m_recorder.Pid());
    const std::string expected = ConfigLine(second.Config(), strSecond + "/dane", {Port()}) +
                                 "orvexd: Brak dostępu do portu szeregowego COM1\n"
                                 "orvexd: Port " +
                                 Port() + " jest zajęty przez rejestrator orvexd (proces " +
                                 strPid + "): zakończ go poleceniem \"kill " + strPid +
                                 "\". Program ponawia próby otwarcia portu.\n";
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline &&
           ReadBytes(second.ErrorFile()).size() < expected.size())
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(second.Stop(), 0);
    EXPECT_EQ(m_recorder.Stop(), 0);
    EXPECT_EQ(ReadBytes(second.ErrorFile()), expected);
}

} // namespace
