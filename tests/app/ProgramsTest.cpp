// The programs' own command lines, run as a user types them: what each prints and how it
// ends, with and without a display.
#include "support/RecorderProcess.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// No display of any kind: a machine without a screen, an ssh session, a service.
const std::vector<std::string> NO_DISPLAY = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

struct Case {
    std::string strProgram;
    std::vector<std::string> args;
    int nExitCode;
    std::string strOutStart; // what standard output begins with
    std::string strError;    // all of standard error
};

void CheckRuns(const std::vector<Case>& cases) {
    CTempFolder folder;
    for (const Case& c : cases) {
        std::vector<std::string> args = {c.strProgram};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(::testing::PrintToString(args));
        const ProgramRun run = RunProgram(c.strProgram, args, NO_DISPLAY, folder.Path());
        ASSERT_TRUE(WIFEXITED(run.nStatus)) << run.strError;
        EXPECT_EQ(WEXITSTATUS(run.nStatus), c.nExitCode);
        EXPECT_TRUE(run.strOut.starts_with(c.strOutStart)) << run.strOut;
        if (c.strOutStart.empty()) {
            EXPECT_EQ(run.strOut, "");
        }
        EXPECT_EQ(run.strError, c.strError);
    }
}

TEST(ProgramsTest, RecorderHelpVersionAndUnknownOptions) {
    CheckRuns({
        {ORVEXD_PATH, {"--help"}, 0, "Usage: orvexd [OPTION]...\n", ""},
        {ORVEXD_PATH, {"-h"}, 0, "Usage: orvexd [OPTION]...\n", ""},
        {ORVEXD_PATH, {"--version"}, 0, "orvexd " ORVEX_VERSION "\n", ""},
        {ORVEXD_PATH, {"-V"}, 0, "orvexd " ORVEX_VERSION "\n", ""},
        // A wrong command line: one line and where to look, not the whole help.
        {ORVEXD_PATH,
         {"--verbose"},
         2,
         "",
         "orvexd: unknown option '--verbose'\nTry 'orvexd --help' for more information.\n"},
        {ORVEXD_PATH,
         {"data.dat"},
         2,
         "",
         "orvexd: unexpected argument 'data.dat'\nTry 'orvexd --help' for more "
         "information.\n"},
    });
}

// The simulator has a help of its own and no version; a wrong option is one line.
TEST(ProgramsTest, SimulatorHelpAndUnknownOptions) {
    CheckRuns({
        {ORVEX_SIM_PATH, {"--help"}, 0, "Usage: orvex-sim [OPTION]...\n", ""},
        {ORVEX_SIM_PATH, {"-h"}, 0, "Usage: orvex-sim [OPTION]...\n", ""},
        {ORVEX_SIM_PATH,
         {"--version"},
         2,
         "",
         "orvex-sim: unknown option --version (see orvex-sim --help)\n"
         "orvex-sim: no concentrator to play: give --concentrator PATH (see orvex-sim --help)\n"},
    });
}

// Both programs refuse --config without a file before doing anything else.
TEST(ProgramsTest, ConfigOptionWithoutAFileIsRefused) {
    std::vector<std::string> programs = {ORVEXD_PATH};
#ifdef ORVEX_PATH
    programs.push_back(ORVEX_PATH);
#endif
    CTempFolder folder;
    for (const std::string& strProgram : programs) {
        SCOPED_TRACE(strProgram);
        const ProgramRun run = RunProgram(strProgram, {strProgram, "--config"}, {}, folder.Path());
        ASSERT_TRUE(WIFEXITED(run.nStatus));
        EXPECT_EQ(WEXITSTATUS(run.nStatus), 2);
        const std::string strName = strProgram.substr(strProgram.rfind('/') + 1);
        EXPECT_EQ(run.strError, strName + ": option '--config' needs a file name\nTry '" + strName +
                                    " --help' for more information.\n");
    }
}

// The desktop program answers --help and --version without a display, and without one it
// says so in one line instead of aborting.
TEST(ProgramsTest, DesktopProgramHelpVersionAndNoDisplay) {
#ifdef ORVEX_PATH
    CheckRuns({
        {ORVEX_PATH, {"--help"}, 0, "Usage: orvex [OPTION]... [--] [DATA_FILE]...\n", ""},
        {ORVEX_PATH, {"-h"}, 0, "Usage: orvex [OPTION]... [--] [DATA_FILE]...\n", ""},
        {ORVEX_PATH, {"--version"}, 0, "orvex " ORVEX_VERSION "\n", ""},
        {ORVEX_PATH, {"-V"}, 0, "orvex " ORVEX_VERSION "\n", ""},
        {ORVEX_PATH,
         {},
         1,
         "",
         "orvex: no display to open windows on (DISPLAY and WAYLAND_DISPLAY are not set); run "
         "it in a graphical session, or record without a screen with orvexd\n"},
    });
#else
    GTEST_SKIP() << "built without the desktop program";
#endif
}

// What the toolkit does not take as its own is a data file or an option the program does not
// know, which it refuses before it starts.
TEST(ProgramsTest, DesktopProgramRefusesUnknownOptions) {
#ifdef ORVEX_PATH
    CTempFolder folder;
    for (const char* pszOption : {"--verbose", "-x"}) {
        const ProgramRun run =
            RunProgram(ORVEX_PATH, {"orvex", "-platform", "offscreen", "a.dat", pszOption},
                       {"QT_QPA_PLATFORM", "HOME=" + folder / "home"}, folder.Path());
        ASSERT_TRUE(WIFEXITED(run.nStatus));
        EXPECT_EQ(WEXITSTATUS(run.nStatus), 2);
        EXPECT_NE(run.strError.find("orvex: unknown option '" + std::string(pszOption) +
                                    "'\nTry 'orvex --help' for more information.\n"),
                  std::string::npos)
            << run.strError;
    }
#else
    GTEST_SKIP() << "built without the desktop program";
#endif
}

} // namespace
