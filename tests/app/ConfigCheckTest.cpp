// "orvexd --check-config" as the service's unit runs it before a start: each problem of a
// configuration on a line with its key, exit status 1 for what would keep the recorder from
// running, and nothing changed on disk.
#include "PseudoTerminal.h"
#include "RecorderProcess.h"
#include "TestFiles.h"
#include "app/StatusMessages.h"
#include "config/CodePage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

// Runs the recorder program itself on a configuration in a temporary folder and compares its exit
// status and printed lines. One pseudo-terminal stands for a usable serial device, the other for
// one that exists but may not be opened.
class ConfigCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_pty.Open(), 0);
        ASSERT_EQ(m_closedPty.Open(), 0);
        // A device this user may not open, even as root.
        ASSERT_EQ(chmod(m_closedPty.SlavePath().c_str(), 0), 0);
        m_recorder.ApplyFilePermissions();
    }

    // The configuration with the concentrators on devices, changed by edit (UTF-8 text in,
    // code page 1250 out).
    std::string Config(const std::vector<std::string>& devices,
                       const std::function<void(std::string&)>& edit = {}) {
        // Edited as UTF-8 because the replacement texts are literals of this source file;
        // searching the code page's bytes for "ł" would find nothing.
        std::string text = Utf8FromCp1250(RecorderConfig(m_strData, devices));
        if (edit)
            edit(text);
        return Cp1250FromUtf8(text);
    }

    // Runs the check on the file; its exit status and what it printed.
    std::pair<int, std::string> Check() {
        // The C locale keeps the system's error texts in the program the same as those
        // std::strerror gives in this test.
        m_recorder.Start({"LC_ALL=C", "LANGUAGE"}, {"--check-config", "--config", m_strConfig});
        const int status = m_recorder.Wait();
        // A process ended by a signal has no exit status. EXPECT is used because ASSERT cannot
        // stand in a function that returns a value.
        EXPECT_TRUE(WIFEXITED(status));
        return {WEXITSTATUS(status), ReadBytes(m_recorder.ErrorFile())};
    }

    // Ends with a line break, so the expected output of a case is its lines joined in the order
    // they are printed.
    std::string Line(const std::string& strKeyAndText) {
        return "orvexd: " + m_strConfig + ": " + strKeyAndText + "\n";
    }

    // Must stay the first member: members are built in the order of declaration, and the paths and
    // the recorder below take their values from it.
    CTempFolder m_folder;
    std::string m_strData = m_folder / "dane";
    std::string m_strConfig = m_folder / "orvexcfg.ini";
    CPseudoTerminal m_pty;
    CPseudoTerminal m_closedPty;
    CRecorderProcess m_recorder{ORVEXD_PATH, m_folder / "run"};
};

// One table covers both outcomes: a case with at least one "błąd" line expects exit status 1, a
// case with nothing but "uwaga" lines expects 0. The order of the lines is checked too, since the
// whole output is compared as one string.
TEST_F(ConfigCheckTest, NamesEachProblemByItsKeyAndFailsOnlyWhenTheRecorderCouldNotRun) {
    const std::string strDevice = m_pty.SlavePath();
    const std::string strAlias = m_folder / "alias";
    // A second path to the same device. COM2 gets it, so the check has to look past the differing
    // names to see that COM1 has the device already.
    std::filesystem::create_symlink(strDevice, strAlias);
    const std::string strMissing = m_folder / "no-such-port";
    const std::string strClosed = m_closedPty.SlavePath();
    const std::string strFile = m_folder / "file";
    WriteBytes(strFile, "");

    // The configurations and expected lines are worked out here, before the first case runs; only
    // prepare runs later, inside the loop. A prepare must create the data folder, because the last
    // check of the loop takes its presence as the sign that the folder should exist.
    const struct Case {
        const char* name;
        std::function<void()> prepare; // besides the file, when given
        std::string config;            // empty: no file at all
        int nExit;
        std::string lines;
    } cases[] = {
        {"a configuration the recorder runs with", {}, Config({strDevice}), 0, ""},
        {"no file",
         {},
         "",
         1,
         "orvexd: " + m_strConfig +
             ": błąd: nie istnieje; zrób pierwszą konfigurację programem orvex\n"},
        {"unfinished, without a data folder, a period or a port",
         {},
         "[GLOBAL]\r\nPath=\r\nLog=1\r\nLogPeriod=0\r\n",
         1,
         Line("[GLOBAL] Valid: błąd: brak: pierwszej konfiguracji jeszcze nie zrobiono; zrób ją "
              "programem orvex") +
             Line("[GLOBAL] Path: błąd: pusty: nie ma katalogu danych, więc nie powstanie żaden "
                  "plik danych ani raport.log") +
             Line("[GLOBAL] LogPeriod: uwaga: \"0\" nie jest liczbą sekund większą od 0: zapis "
                  "na PC nie zapisze nic (okno Opcje przyjmuje 10 do 99999999)") +
             Line("[COMn] COMn: błąd: żaden z portów COM1 do COM8 nie jest zadeklarowany "
                  "(wszystkie mają 0 albo ich brak): nie ma z czego zapisywać")},
        {"a data folder under a missing folder",
         {},
         Config({strDevice},
                [&](std::string& text) { Replace(text, m_strData, m_folder / "x/dane"); }),
         1,
         Line("[GLOBAL] Path: błąd: katalog danych " + m_folder / "x/dane" +
              " nie istnieje i rejestrator nie może go utworzyć: nie ma katalogu " +
              m_folder / "x" +
              " (rejestrator tworzy tylko sam katalog danych, bez katalogów nad nim)")},
        {"a data folder that is a file",
         {},
         Config({strDevice}, [&](std::string& text) { Replace(text, m_strData, strFile); }),
         1,
         Line("[GLOBAL] Path: błąd: " + strFile + " nie jest katalogiem")},
        {"a read-only data folder", [&] { ASSERT_EQ(mkdir(m_strData.c_str(), 0555), 0); },
         Config({strDevice}), 1,
         Line("[GLOBAL] Path: błąd: nie można zapisywać w katalogu danych " + m_strData + ": " +
              std::strerror(EACCES))},
        {"a read-only raport.log",
         [&] {
             // The folder stays writable and only the file in it is read-only, so the expected
             // complaint names raport.log and not the folder.
             ASSERT_EQ(mkdir(m_strData.c_str(), 0755), 0);
             WriteBytes(m_strData + "/raport.log", "");
             ASSERT_EQ(chmod((m_strData + "/raport.log").c_str(), 0444), 0);
         },
         Config({strDevice}), 1,
         Line("[GLOBAL] Path: błąd: nie można dopisywać do " + m_strData +
              "/raport.log: " + std::strerror(EACCES))},
        {"raport.log that is a folder",
         [&] { std::filesystem::create_directories(m_strData + "/raport.log"); },
         Config({strDevice}), 1,
         Line("[GLOBAL] Path: błąd: " + m_strData + "/raport.log nie jest zwykłym plikiem")},
        {"devices shared, missing and out of reach, names repeated and empty, an odd period",
         {},
         Config({strDevice, strAlias, strMissing, strClosed},
                [&](std::string& text) {
                    // The text begins with a usable number, so it is read as 60 and earns a
                    // warning, not an error.
                    Replace(text, "LogPeriod=10", "LogPeriod=60s");
                    Replace(text, "COM1-02=We02", "COM1-02=We01");
                    // Eight characters keep the key and its equals sign, as in "COM1-05=", and
                    // drop the name. Input 8 keeps its name, so the expected line joins 5 to 7
                    // into a range and lists 9 apart.
                    for (const char* key :
                         {"COM1-05=We05", "COM1-06=We06", "COM1-07=We07", "COM1-09=We09"})
                        Replace(text, key, std::string(key).substr(0, 8));
                    Replace(text, "COM3-Name=K3", "COM3-Name=Chłodnia");
                }),
         0,
         Line("[GLOBAL] LogPeriod: uwaga: \"60s\" nie jest samą liczbą; odczytano ją jako 60 s") +
             Line("[COM1] COM1-05 do COM1-07, COM1-09: uwaga: puste nazwy wejść: ich pliki "
                  "danych dostaną nazwy We05 do We07, We09") +
             Line("[COM1] COM1-02: uwaga: nazwa \"We01\" powtarza się: pliki danych tego "
                  "wejścia dostaną nazwę \"We01 (wejście 2)\"") +
             Line("[COM2] COM2-Device: uwaga: urządzenie " + strAlias + " (" + strDevice +
                  ") jest już urządzeniem portu COM1: port COM2 nie będzie otwierany") +
             Line("[COM3] COM3-Name: uwaga: nazwa \"Chłodnia\" powtarza się: pliki danych tego "
                  "koncentratora dostaną nazwę \"Chłodnia (COM3)\"") +
             Line("[COM3] COM3-Device: uwaga: " +
                  PortOpenAdvice(ENOENT, "COM3", strMissing, LookUpPortAccess(strMissing))) +
             Line("[COM4] COM4-Device: uwaga: " +
                  PortOpenAdvice(EACCES, "COM4", strClosed, LookUpPortAccess(strClosed)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so what the previous one left has to go first; otherwise the
        // case with no file would find an old configuration.
        std::filesystem::remove(m_strConfig);
        std::filesystem::permissions(m_folder.Path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
        if (Exists(m_strData)) {
            // The read-only case leaves the folder with mode 0555, in which entries cannot be
            // removed, so it is made writable before it is deleted.
            chmod(m_strData.c_str(), 0755);
            std::filesystem::remove_all(m_strData);
        }
        // Runs after the cleaning, which would delete what it makes. A failed ASSERT inside it
        // leaves only the lambda: the test is marked as failed, but the case still runs.
        if (c.prepare)
            c.prepare();
        if (!c.config.empty())
            WriteBytes(m_strConfig, c.config);

        const auto [nExit, lines] = Check();
        EXPECT_EQ(nExit, c.nExit);
        EXPECT_EQ(lines, c.lines);
        // Nothing made, nothing changed.
        if (!c.config.empty()) {
            // Compared byte for byte with what was written, so a check that rewrote the file, even
            // just its line ends, would fail here.
            EXPECT_EQ(ReadBytes(m_strConfig), c.config);
        }
        // Without a prepare the data folder must still be missing, also after the first case,
        // where the configuration is good and the recorder could have made the folder.
        EXPECT_EQ(Exists(m_strData), c.prepare != nullptr);
    }
}

} // namespace
