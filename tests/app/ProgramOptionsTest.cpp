// The command line both programs share, read strictly by the recorder and leniently by the
// desktop program, whose toolkit takes options of its own.
#include "app/ProgramOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Case {
    std::vector<const char*> args; // after the program's name
    bool bStrict;
    ProgramOptions expected;
};

TEST(ProgramOptionsTest, ReadsHelpVersionAndTheConfigurationFile) {
    const std::string strCwd = std::filesystem::current_path();
    const Case cases[] = {
        {{}, true, {}},
        {{"--help"}, true, {true, false, "", ""}},
        {{"--version"}, false, {false, true, "", ""}},
        {{"--config", "/var/lib/orvex/orvexcfg.ini"},
         true,
         {false, false, "/var/lib/orvex/orvexcfg.ini", ""}},
        {{"--config=/etc/../srv/a.ini"}, true, {false, false, "/srv/a.ini", ""}},
        // A relative name is taken from the current folder.
        {{"--config", "sub/a.ini"}, true, {false, false, strCwd + "/sub/a.ini", ""}},
        {{"--config"}, true, {false, false, "", "option '--config' needs a file name"}},
        {{"--config="}, false, {false, false, "", "option '--config' needs a file name"}},
        {{"--config", ""}, true, {false, false, "", "option '--config' needs a file name"}},
        {{"--verbose"}, true, {false, false, "", "unknown option '--verbose'"}},
        // The desktop program leaves the toolkit's options to it.
        {{"-platform", "offscreen", "--config", "/a.ini"}, false, {false, false, "/a.ini", ""}},
        {{"-platform", "offscreen"}, true, {false, false, "", "unknown option '-platform'"}},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"orvexd"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(::testing::PrintToString(argv));
        const ProgramOptions options =
            ParseProgramOptions(static_cast<int>(argv.size()), argv.data(), c.bStrict);
        EXPECT_EQ(options.bHelp, c.expected.bHelp);
        EXPECT_EQ(options.bVersion, c.expected.bVersion);
        EXPECT_EQ(options.strConfig, c.expected.strConfig);
        EXPECT_EQ(options.strError, c.expected.strError);
    }
}

} // namespace
