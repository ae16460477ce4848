// The command line both programs share, read strictly by the recorder and in two passes by the
// desktop program: leniently before its toolkit takes options of its own, then for data files.
#include "app/ProgramOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Case {
    std::vector<const char*> args; // after the program's name
    OtherArguments others;
    ProgramOptions expected;
};

TEST(ProgramOptionsTest, ReadsHelpVersionAndTheConfigurationFile) {
    const std::string strCwd = std::filesystem::current_path();
    constexpr OtherArguments STRICT = OtherArguments::Refused;
    constexpr OtherArguments TOOLKIT = OtherArguments::LeftToToolkit;
    constexpr OtherArguments FILES = OtherArguments::DataFiles;
    const Case cases[] = {
        {{}, STRICT, {}},
        {{"--help"}, STRICT, {true, false, "", "", {}, false}},
        {{"--version"}, TOOLKIT, {false, true, "", "", {}, false}},
        {{"--config", "/var/lib/orvex/orvexcfg.ini"},
         STRICT,
         {false, false, "/var/lib/orvex/orvexcfg.ini", "", {}, false}},
        {{"--config=/etc/../srv/a.ini"}, STRICT, {false, false, "/srv/a.ini", "", {}, false}},
        // A relative name is taken from the current folder.
        {{"--config", "sub/a.ini"}, STRICT, {false, false, strCwd + "/sub/a.ini", "", {}, false}},
        {{"--config"},
         STRICT,
         {false, false, "", "option '--config' needs a file name", {}, false}},
        {{"--config="},
         TOOLKIT,
         {false, false, "", "option '--config' needs a file name", {}, false}},
        {{"--config", ""},
         STRICT,
         {false, false, "", "option '--config' needs a file name", {}, false}},
        {{"--verbose"}, STRICT, {false, false, "", "unknown option '--verbose'", {}, false}},
        // The desktop program leaves the toolkit's options to it.
        {{"-platform", "offscreen", "--config", "/a.ini"},
         TOOLKIT,
         {false, false, "/a.ini", "", {}, false}},
        // Read as other programs read their options: "-platform" is "-p -l -a ...".
        {{"-platform", "offscreen"}, STRICT, {false, false, "", "unknown option '-p'", {}, false}},
        // The toolkit's words that look like bundles of this program's letters are left to it
        // ("-stylesheet" holds an h, "-widgetcount" a c).
        {{"-stylesheet", "a.qss", "-widgetcount"}, TOOLKIT, {}},
        {{"-reverse", "-hV"}, TOOLKIT, {true, true, "", "", {}, false}},
        {{"Hala.dat"}, STRICT, {false, false, "", "unexpected argument 'Hala.dat'", {}, false}},
        // What the toolkit left: data files, made absolute, and options this program knows.
        {{"Hala - We01.dat", "--config", "a.ini", "/d/b.dat"},
         FILES,
         {false, false, strCwd + "/a.ini", "", {strCwd + "/Hala - We01.dat", "/d/b.dat"}, false}},
        {{"a.dat", "--verbose", "b.dat"},
         FILES,
         {false, false, "", "unknown option '--verbose'", {strCwd + "/a.dat"}, false}},
        {{"-x"}, FILES, {false, false, "", "unknown option '-x'", {}, false}},
        // "--" ends the options; a lone "-" is a name.
        {{"--", "-x.dat", "--help"},
         FILES,
         {false, false, "", "", {strCwd + "/-x.dat", strCwd + "/--help"}, false}},
        {{"-"}, FILES, {false, false, "", "", {strCwd + "/-"}, false}},
        {{"--"}, STRICT, {}},
        {{"--", "-h"}, STRICT, {false, false, "", "unexpected argument '-h'", {}, false}},
        // Short forms, bundled or not, with the value attached or not; long ones shortened.
        {{"-h"}, STRICT, {true, false, "", "", {}, false}},
        {{"-Vh"}, FILES, {true, true, "", "", {}, false}},
        {{"-c", "/a.ini"}, STRICT, {false, false, "/a.ini", "", {}, false}},
        {{"-hc/a.ini"}, FILES, {true, false, "/a.ini", "", {}, false}},
        {{"--conf", "/a.ini", "--vers"}, STRICT, {false, true, "/a.ini", "", {}, false}},
        {{"-c"}, STRICT, {false, false, "", "option '--config' needs a file name", {}, false}},
        {{"-hx"}, STRICT, {true, false, "", "unknown option '-x'", {}, false}},
        {{"--x=5"}, FILES, {false, false, "", "unknown option '--x'", {}, false}},
        {{"--help=all"}, STRICT, {false, false, "", "option '--help' takes no value", {}, false}},
        {{"--check=1"},
         STRICT,
         {false, false, "", "option '--check-config' takes no value", {}, false}},
        // Only the recorder checks its configuration and ends.
        {{"--check-config", "--config", "/a.ini"}, STRICT, {false, false, "/a.ini", "", {}, true}},
        {{"--check-config"},
         FILES,
         {false, false, "", "unknown option '--check-config'", {}, false}},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"orvexd"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(::testing::PrintToString(argv));
        const ProgramOptions options =
            ParseProgramOptions(static_cast<int>(argv.size()), argv.data(), c.others);
        EXPECT_EQ(options.bHelp, c.expected.bHelp);
        EXPECT_EQ(options.bVersion, c.expected.bVersion);
        EXPECT_EQ(options.strConfig, c.expected.strConfig);
        EXPECT_EQ(options.strError, c.expected.strError);
        EXPECT_EQ(options.dataFiles, c.expected.dataFiles);
        EXPECT_EQ(options.bCheckConfig, c.expected.bCheckConfig);
    }
}

} // namespace
