// orvexd as a user runs it: a copy of the program in a folder of its own with its
// orvexcfg.ini beside it, a simulated concentrator, and SIGTERM to end it.
#include "Simulator.h"
#include "TestFiles.h"
#include "app/CodePage.h"
#include "data/DatRecord.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(m_folder / "bin");
        std::filesystem::copy_file(ORVEXD_PATH, Recorder());
        m_strData = m_folder / "dane";
    }

    void TearDown() override {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    std::string Recorder() const { return m_folder / "bin/orvexd"; }
    std::string Config() const { return m_folder / "bin/orvexcfg.ini"; }

    // A configuration as a first start writes it, recording every 10 s, one declared port.
    void WriteConfig(const std::string& strDevice) {
        std::string text = "[GLOBAL]\r\nPath=" + m_strData +
                           "\r\nLog=1\r\nKamso=1\r\nLogPeriod=10\r\nValid=Ok\r\n"
                           "[COM1]\r\nCOM1=1\r\nCOM1-Name=Chłodnia\r\n";
        for (int i = 1; i <= 16; ++i) {
            char line[32];
            std::snprintf(line, sizeof line, "COM1-%02d=We%02d\r\n", i, i);
            text += line;
        }
        text += "COM1-Device=" + strDevice + "\r\n";
        WriteBytes(Config(), Cp1250FromUtf8(text));
    }

    void StartRecorder() {
        m_pid = fork();
        if (m_pid == 0) {
            const int fd = open((m_folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT, 0600);
            dup2(fd, STDERR_FILENO);
            execl(Recorder().c_str(), "orvexd", static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    int StopRecorder() {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

    // Waits, within a bound, until the file holds at least nBytes.
    static bool WaitForBytes(const std::string& strPath, std::size_t nBytes) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code error;
            if (std::filesystem::file_size(strPath, error) >= nBytes && !error)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    CTempFolder m_folder;
    std::string m_strData;
    pid_t m_pid = -1;
};

TEST_F(RecorderTest, RecordsFromStartToSigtermAndLeavesTheConfigurationAsItWas) {
    CSimulator simulator;
    ConcentratorSetup setup;
    setup.strLinkPath = m_folder / "COM1";
    setup.config.nMajor = 1;
    setup.config.nMinor = 16;
    setup.nFill = 30;
    std::string strError;
    ASSERT_NE(simulator.Add(setup, strError), nullptr) << strError;
    WriteConfig(setup.strLinkPath);
    const std::string config = ReadBytes(Config());

    StartRecorder();
    // Thirty memory records and at least one PC-side record for input 1.
    const std::string memoryFile = m_strData + "/Chłodnia - We01.dat";
    const std::string pcFile = m_strData + "/Chłodnia - We01 (PC).dat";
    EXPECT_TRUE(WaitForBytes(memoryFile, 30 * DAT_RECORD_SIZE));
    EXPECT_TRUE(WaitForBytes(pcFile, DAT_RECORD_SIZE));
    EXPECT_TRUE(WaitForBytes(m_strData + "/Chłodnia - We16 (PC).txt", 1));

    const int status = StopRecorder();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(ReadBytes(Config()), config);
    const std::string log = Utf8FromCp1250(ReadBytes(m_strData + "/raport.log"));
    const std::size_t start = log.find("\tUruchomienie programu\t\r\n");
    const std::size_t exit = log.find("\tZamknięcie programu\t\r\n");
    EXPECT_NE(start, std::string::npos);
    EXPECT_NE(exit, std::string::npos);
    EXPECT_LT(start, exit);
    EXPECT_EQ(ReadBytes(m_folder / "stderr.txt"), "");
    // Every record is whole: nothing was torn by the end.
    EXPECT_EQ(ReadBytes(memoryFile).size() % DAT_RECORD_SIZE, 0u);
}

TEST_F(RecorderTest, ReportsAPortThatCannotBeOpenedAndGoesOn) {
    WriteConfig(m_folder / "no-such-port");
    StartRecorder();
    ASSERT_TRUE(WaitForBytes(m_folder / "stderr.txt", 1));
    EXPECT_EQ(StopRecorder(), 0);
    EXPECT_EQ(ReadBytes(m_folder / "stderr.txt"),
              "orvexd: Brak dostępu do portu szeregowego COM1\n");
}

TEST_F(RecorderTest, RefusesToRunBeforeTheFirstConfiguration) {
    StartRecorder();
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ReadBytes(m_folder / "stderr.txt").find("first configuration"), std::string::npos);
    EXPECT_FALSE(Exists(m_strData));
}

} // namespace
