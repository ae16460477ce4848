// orvexd as a user runs it: a copy of the program in a folder of its own with its
// orvexcfg.ini beside it, a simulated concentrator, and SIGTERM to end it.
#include "RecorderProcess.h"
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
    EXPECT_EQ(ReadBytes(m_recorder.ErrorFile()), "");
    // Every record is whole: nothing was torn by the end.
    EXPECT_EQ(ReadBytes(memoryFile).size() % DAT_RECORD_SIZE, 0u);
}

TEST_F(RecorderTest, ReportsAPortThatCannotBeOpenedAndGoesOn) {
    WriteBytes(m_recorder.Config(), RecorderConfig(m_strData, {m_folder / "no-such-port"}));
    m_recorder.Start();
    ASSERT_TRUE(WaitForBytes(m_recorder.ErrorFile(), 1));
    EXPECT_EQ(m_recorder.Stop(), 0);
    EXPECT_EQ(ReadBytes(m_recorder.ErrorFile()),
              "orvexd: Brak dostępu do portu szeregowego COM1\n");
}

TEST_F(RecorderTest, RefusesToRunBeforeTheFirstConfiguration) {
    m_recorder.Start();
    const int status = m_recorder.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ReadBytes(m_recorder.ErrorFile()).find("first configuration"), std::string::npos);
    EXPECT_FALSE(Exists(m_strData));
}

} // namespace
