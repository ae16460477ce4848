// The desktop program run as a user runs it (offscreen), ended by SIGTERM or SIGHUP at each
// point of its start where it waits for someone: it ends, and writes nothing half-made.
#include "config/CodePage.h"
#include "support/GraphDatFile.h"
#include "support/RecorderProcess.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

#ifdef ORVEX_PATH

// The program started in the background, its standard error into a file.
class CDesktopProcess {
public:
    CDesktopProcess(const std::vector<std::string>& args,
                    const std::vector<std::string>& environment, const std::string& strErrorFile) {
        std::vector<std::string> argTexts = {"orvex"};
        argTexts.insert(argTexts.end(), args.begin(), args.end());
        std::vector<std::string> variables = ChangedEnvironment(environment);
        const std::vector<char*> argv = ArgumentArray(argTexts);
        const std::vector<char*> envp = ArgumentArray(variables);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(open(strErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
            execve(ORVEX_PATH, argv.data(), envp.data());
            _exit(127);
        }
    }
    ~CDesktopProcess() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // Waits until the program watches its termination signals and its window thread sleeps
    // in an event loop: it waits for someone. False when it ended first or took too long.
    bool WaitUntilWaiting() const {
        const std::string strProc = "/proc/" + std::to_string(m_pid);
        for (int i = 0; i < 3000; ++i) {
            if (IsTermBlocked(strProc + "/status") && IsInPoll(strProc + "/wchan"))
                return true;
            usleep(10000);
        }
        return false;
    }

    // Sends the signal and waits for the end, generously bounded; the wait status, or -1
    // when the program is still running then.
    int SignalAndWait(int nSignal) {
        const int fd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
        kill(m_pid, nSignal);
        pollfd pfd{fd, POLLIN, 0};
        const bool bEnded = poll(&pfd, 1, 30000) == 1;
        close(fd);
        if (!bEnded)
            return -1;
        int nStatus = 0;
        waitpid(m_pid, &nStatus, 0);
        m_pid = -1;
        return nStatus;
    }

private:
    static bool IsTermBlocked(const std::string& strStatus) {
        std::ifstream in(strStatus);
        std::string strLine;
        while (std::getline(in, strLine)) {
            if (strLine.starts_with("SigBlk:"))
                return (std::stoull(strLine.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
        }
        return false;
    }
    // Where the kernel does not tell, the signals being watched is enough: the program then
    // takes a signal in its first event loop, which is the one it waits in.
    static bool IsInPoll(const std::string& strWchan) {
        const std::string strWhere = ReadBytes(strWchan);
        return strWhere.empty() || strWhere == "0" || strWhere.find("poll") != std::string::npos;
    }

    pid_t m_pid = -1;
};

// A configuration made before, the data in strData, the promotion window on or off, and
// with or without COM1 declared on a device that is not there.
std::string Configuration(const std::string& strFolder, const std::string& strData, bool bPromo,
                          bool bPort) {
    std::string strIni = "[GLOBAL]\r\nPath=" + strData +
                         "\r\nLog=0\r\nKamso=" + (bPromo ? "0" : "1") +
                         "\r\nLogPeriod=60\r\nValid=Ok\r\n";
    if (bPort)
        strIni += "[COM1]\r\nCOM1=1\r\nCOM1-Name=Hala\r\nCOM1-Device=" + strFolder +
                  "/no-such-adapter\r\n";
    return strIni;
}

class DesktopSignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(DesktopSignalsTest, EndsTheProgramAtEachPointOfItsStart) {
    const int nSignal = GetParam();
    enum Point {
        FIRST_START,
        CONFIG_UNREADABLE,
        PROMOTION,
        NO_DATA_FOLDER,
        PORT_MESSAGE,
        GRAPH_SETTINGS,
        RUNNING
    };
    const struct {
        Point point;
        const char* pszName;
    } points[] = {
        {FIRST_START, "the first start's options dialog"},
        {CONFIG_UNREADABLE, "the message that the configuration cannot be read"},
        {PROMOTION, "the promotion window"},
        {NO_DATA_FOLDER, "the message that the data folder cannot be made"},
        {PORT_MESSAGE, "a port's message box"},
        {GRAPH_SETTINGS, "the settings of a graph named on the command line"},
        {RUNNING, "the main window, started"},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(p.pszName);
        CTempFolder folder;
        const std::string strIni = folder / "orvexcfg.ini";
        std::string strData = folder / "data";
        std::vector<std::string> args = {"-platform", "offscreen", "--config", strIni};
        switch (p.point) {
        case FIRST_START:
            break;
        case CONFIG_UNREADABLE:
            std::filesystem::create_directory(strIni);
            break;
        case NO_DATA_FOLDER:
            WriteBytes(folder / "plik", "");
            strData = folder / "plik/data";
            WriteBytes(strIni, Configuration(folder.Path(), strData, false, false));
            break;
        case GRAPH_SETTINGS:
            std::filesystem::create_directory(strData);
            WriteBytes(strData + "/Hala - We01.dat", GraphDatBytes(600, 1781510400, 60));
            args.push_back(strData + "/Hala - We01.dat");
            [[fallthrough]];
        default:
            WriteBytes(strIni, Configuration(folder.Path(), strData, p.point == PROMOTION,
                                             p.point == PORT_MESSAGE));
            break;
        }
        const std::string strIniBefore = p.point == CONFIG_UNREADABLE ? "" : ReadBytes(strIni);

        CDesktopProcess program(args, {"HOME=" + folder / "home", "QT_QPA_PLATFORM"},
                                folder / "stderr.txt");
        ASSERT_TRUE(program.WaitUntilWaiting()) << ReadBytes(folder / "stderr.txt");
        const int nStatus = program.SignalAndWait(nSignal);
        if (nStatus == -1 || !WIFEXITED(nStatus)) {
            ADD_FAILURE() << (nStatus == -1 ? "still running" : "killed by the signal");
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(nStatus), 0);

        // Nothing of an unfinished first start is written; a configuration made before stays
        // as it was (a graph adds its settings when it first uses them).
        if (p.point == GRAPH_SETTINGS) {
            EXPECT_TRUE(ReadBytes(strIni).starts_with(strIniBefore));
        } else if (p.point != CONFIG_UNREADABLE) {
            EXPECT_EQ(ReadBytes(strIni), strIniBefore);
        }
        EXPECT_FALSE(Exists(folder / "home/orvex"));
        // The event log, once opened, gets its exit entry.
        const std::string strLog = ReadBytes(strData + "/raport.log");
        const bool bLogOpened =
            p.point == PORT_MESSAGE || p.point == GRAPH_SETTINGS || p.point == RUNNING;
        EXPECT_EQ(strLog.find(Cp1250FromUtf8("Zamknięcie programu")) != std::string::npos,
                  bLogOpened)
            << strLog;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, DesktopSignalsTest, ::testing::Values(SIGTERM, SIGHUP));

#endif

} // namespace
