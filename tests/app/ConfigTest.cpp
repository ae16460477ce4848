/*
 * Checks how orvexcfg.ini is located, read, written and diagnosed, and how a data folder path is
 * checked, expanded and created. The reading tests put raw bytes at the fixture's path, open them
 * through OpenConfigStore and compare what the settings functions return. The writing tests go the
 * other way and examine the bytes or read them back through a new store. Strings in memory are
 * UTF-8 while the file is normally code page 1250, so expected text is converted before a byte
 * comparison. The location tests pass the program, XDG and home folders as arguments and so do not
 * depend on the environment.
 */
#include "config/Config.h"

#include "app/AppCore.h"
#include "config/CodePage.h"
#include "config/IniFile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ConfigTest : public ::testing::Test {
protected:
    // Must stay declared before m_strPath, whose initialiser uses it. GoogleTest builds a new
    // fixture for each test, so no test sees a configuration left by another.
    CTempFolder m_folder;
    std::string m_strPath = m_folder / "orvexcfg.ini";
};

// The first start writes the general settings, the port sections and "Valid" in this order;
// the file then holds GLOBAL with its five keys and eight port sections in port order.
TEST_F(ConfigTest, FirstConfigurationFileHasItsExactKeyOrder) {
    {
        // The store lives in its own block because there is no Save call here: the bytes compared
        // below are those on disk once the store has been destroyed.
        CIniFile store;
        ASSERT_TRUE(OpenConfigStore(store, m_strPath));
        EXPECT_FALSE(IsConfigValid(store));
        WriteGeneralSettings(store, FirstRunSettings("/home/anna"));
        PortConfig ports[CFG_PORT_COUNT];
        for (int n = 1; n <= CFG_PORT_COUNT; ++n)
            ports[n - 1] = FirstRunPortConfig(n);
        // Port 1 alone departs from the first-run values, with Polish letters to exercise the
        // encoding. Input names count from 0 in the array and from 1 in the file, so
        // strInputNames[2] comes out as COM1-03.
        ports[0].bDeclared = true;
        ports[0].strName = "Chłodnia";
        ports[0].strInputNames[2] = "Próbka ż";
        WritePortConfigs(store, ports);
        // Called after the ports are written, yet "Valid" is expected as the fifth key of
        // [GLOBAL], ahead of [COM1]: a new key joins the end of its existing section, not the end
        // of the file.
        MarkConfigValid(store);
    }
    std::string expected = "[GLOBAL]\r\n"
                           "Path=/home/anna/orvex\r\n"
                           "Log=0\r\n"
                           "Kamso=0\r\n"
                           "LogPeriod=60\r\n"
                           "Valid=Ok\r\n"
                           "[COM1]\r\n"
                           "COM1=1\r\n"
                           "COM1-Name=Chłodnia\r\n"
                           "COM1-01=We01\r\n"
                           "COM1-02=We02\r\n"
                           "COM1-03=Próbka ż\r\n"
                           "COM1-04=We04\r\n"
                           "COM1-05=We05\r\n"
                           "COM1-06=We06\r\n"
                           "COM1-07=We07\r\n"
                           "COM1-08=We08\r\n"
                           "COM1-09=We09\r\n"
                           "COM1-10=We10\r\n"
                           "COM1-11=We11\r\n"
                           "COM1-12=We12\r\n"
                           "COM1-13=We13\r\n"
                           "COM1-14=We14\r\n"
                           "COM1-15=We15\r\n"
                           "COM1-16=We16\r\n"
                           "COM1-Device=/dev/ttyS0\r\n";
    // Ports 2 to 8 keep their first-run values: undeclared, no name, inputs We01 to We16. Device
    // numbers run one behind port numbers, so COM2 gets /dev/ttyS1 and COM8 gets /dev/ttyS7.
    for (int n = 2; n <= CFG_PORT_COUNT; ++n) {
        char line[64];
        std::snprintf(line, sizeof line, "[COM%d]\r\nCOM%d=0\r\nCOM%d-Name=\r\n", n, n, n);
        expected += line;
        for (int i = 1; i <= 16; ++i) {
            std::snprintf(line, sizeof line, "COM%d-%02d=We%02d\r\n", n, i, i);
            expected += line;
        }
        std::snprintf(line, sizeof line, "COM%d-Device=/dev/ttyS%d\r\n", n, n - 1);
        expected += line;
    }
    const std::string bytes = ReadBytes(m_strPath);
    EXPECT_EQ(bytes, Cp1250FromUtf8(expected));
    // Pins the byte for "ł" as a literal. The comparison above builds its expected text with
    // Cp1250FromUtf8, so a fault shared by that function and the writer could pass there but not
    // here.
    EXPECT_NE(bytes.find("COM1-Name=Ch\xB3odnia\r\n"), std::string::npos);

    // A new store has to find the mark in the file itself, not in the memory of the store that set
    // it.
    CIniFile store;
    ASSERT_TRUE(OpenConfigStore(store, m_strPath));
    EXPECT_TRUE(IsConfigValid(store));
}

TEST_F(ConfigTest, GeneralSettingsReadWithDefaultsAndCLibraryNumbers) {
    // The default period of 60 stands in for a missing key, not for a bad value: without LogPeriod
    // the result is 60, with "abc" it is 0. The [global] case also shows that section and key
    // names match in any letter case, and that LOG=2 counts as on while kamso=yes reads as 0 and
    // so as off.
    struct Case {
        const char* pszFile;
        GeneralSettings expected;
    } cases[] = {
        {"", {"", false, false, 60}},
        {"[GLOBAL]\r\nPath=/data\r\nLog=1\r\nKamso=1\r\nLogPeriod=300\r\n",
         {"/data", true, true, 300}},
        // Hand-edited values: a non-number reads as 0, leading digits count, a short period
        // is kept as it is.
        {"[global]\r\nkamso=yes\r\nLOG=2\r\nLogPeriod=5\r\n", {"", true, false, 5}},
        {"[GLOBAL]\r\nLogPeriod=abc\r\n", {"", false, false, 0}},
        {"[GLOBAL]\r\nLogPeriod=42s ;sekundy\r\n", {"", false, false, 42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszFile);
        WriteBytes(m_strPath, c.pszFile);
        CIniFile store;
        ASSERT_TRUE(OpenConfigStore(store, m_strPath));
        const GeneralSettings settings = ReadGeneralSettings(store);
        EXPECT_EQ(settings.strDataPath, c.expected.strDataPath);
        EXPECT_EQ(settings.bPcLogging, c.expected.bPcLogging);
        EXPECT_EQ(settings.bHidePromo, c.expected.bHidePromo);
        EXPECT_EQ(settings.nLogPeriod, c.expected.nLogPeriod);
    }
}

TEST_F(ConfigTest, ValidIsAnyNonEmptyText) {
    // The text itself is not interpreted, so even "nie" (Polish for "no") counts as valid; a
    // missing key and an empty value are the two ways to be invalid. Spelling out std::pair in the
    // first element fixes the type that the bare braces after it convert to.
    for (const auto& [pszFile, bValid] : {std::pair{"", false},
                                          {"[GLOBAL]\r\nValid=\r\n", false},
                                          {"[GLOBAL]\r\nValid=Ok\r\n", true},
                                          {"[GLOBAL]\r\nValid=nie\r\n", true}}) {
        WriteBytes(m_strPath, pszFile);
        CIniFile store;
        ASSERT_TRUE(OpenConfigStore(store, m_strPath));
        EXPECT_EQ(IsConfigValid(store), bValid) << pszFile;
    }
}

TEST_F(ConfigTest, RecordingPeriodIsKeptAsRead) {
    CAppCore core;
    // Values under the Options dialog's minimum of 10, even zero and negative ones, must pass
    // through unclamped, both in the member and in the settings handed back.
    for (const int nPeriod : {60, 10, 5, 1, 0, -30}) {
        core.ApplyGeneralSettings({"/data", true, false, nPeriod});
        EXPECT_EQ(core.m_nLogPeriod, nPeriod);
        EXPECT_EQ(core.GetGeneralSettings().nLogPeriod, nPeriod);
    }
}

TEST_F(ConfigTest, PortSectionsReadWithDefaultsAndWrittenBackNormalised) {
    // Each section leaves out or spoils something different: COM3 has a number other than 1 and a
    // single input name, COM4 has no names, COM5 has a non-number and an empty device. The other
    // ports have no section at all.
    WriteBytes(m_strPath, "[COM3]\r\n"
                          "COM3=2\r\n"
                          "COM3-Name=\r\n"
                          "COM3-05=Piec\r\n"
                          "[COM4]\r\n"
                          "COM4=1\r\n"
                          "COM4-Device=/dev/ttyUSB0\r\n"
                          "[COM5]\r\n"
                          "COM5=x\r\n"
                          "COM5-Device=\r\n");
    CIniFile store;
    ASSERT_TRUE(OpenConfigStore(store, m_strPath));
    PortConfig ports[CFG_PORT_COUNT];
    for (int n = 1; n <= CFG_PORT_COUNT; ++n)
        ports[n - 1] = ReadPortConfig(store, n);

    EXPECT_FALSE(ports[0].bDeclared);
    EXPECT_EQ(ports[0].strDevice, "/dev/ttyS0");
    // Any number other than 0 declares the port; an empty name stays empty.
    EXPECT_TRUE(ports[2].bDeclared);
    EXPECT_EQ(ports[2].strName, "");
    EXPECT_EQ(ports[2].strInputNames[4], "Piec");
    // A missing input name reads as empty, not as "We01": the We names are filled in by
    // FirstRunPortConfig, not by reading.
    EXPECT_EQ(ports[2].strInputNames[0], "");
    EXPECT_EQ(ports[2].strDevice, "/dev/ttyS2");
    EXPECT_TRUE(ports[3].bDeclared);
    EXPECT_EQ(ports[3].strDevice, "/dev/ttyUSB0");
    EXPECT_FALSE(ports[4].bDeclared);
    // An empty device is treated like a missing one and gives the port's default, unlike an empty
    // name, which stays empty.
    EXPECT_EQ(ports[4].strDevice, "/dev/ttyS4");

    WritePortConfigs(store, ports);
    // The store is still open when the bytes are read, so the changes have to be saved explicitly
    // first.
    store.Save(false);
    const std::string bytes = ReadBytes(m_strPath);
    // Keys already in the file keep their place and missing ones are added after them. That is why
    // COM3-05 stands before COM3-01, and why the old COM3=2 became COM3=1 on the same line.
    EXPECT_NE(bytes.find("[COM3]\r\nCOM3=1\r\nCOM3-Name=\r\nCOM3-05=Piec\r\nCOM3-01=\r\n"),
              std::string::npos);
    // "x" was read as 0 and the empty device as its default; both results are written over the old
    // values in place, so the two lines stay next to each other.
    EXPECT_NE(bytes.find("COM5=0\r\nCOM5-Device=/dev/ttyS4\r\n"), std::string::npos);
    for (int n = 1; n <= CFG_PORT_COUNT; ++n) {
        const PortConfig again = ReadPortConfig(store, n);
        EXPECT_EQ(again.bDeclared, ports[n - 1].bDeclared);
        EXPECT_EQ(again.strDevice, ports[n - 1].strDevice);
    }
}

// A build or an unpacked copy keeps orvexcfg.ini beside it; an installed program never does,
// even where it may write (root may write to /usr/bin).
TEST_F(ConfigTest, ConfigFileLivesBesideTheProgramOnlyForABuildOrAnUnpackedCopy) {
    const std::string strBuild = m_folder / "build/src/program";
    // Named like a system folder, but inside a folder of the user's.
    const std::string strLookalike = m_folder / "usr/bin";
    std::filesystem::create_directories(strBuild);
    std::filesystem::create_directories(strLookalike);
    const std::string strXdg = m_folder / "xdg";
    const std::string strInXdg = strXdg + "/orvex/orvexcfg.ini";
    // The system folders count with and without a subfolder: "/usr" and "/opt" themselves go to
    // the XDG folder too. The lookalike shows that "usr/bin" has to stand at the root of the path,
    // not just somewhere in it.
    const struct {
        std::string strExeFolder;
        std::string strExpected;
    } cases[] = {
        {strBuild, strBuild + "/orvexcfg.ini"},
        {strLookalike, strLookalike + "/orvexcfg.ini"},
        {"/usr/bin", strInXdg},
        {"/usr/local/bin", strInXdg},
        {"/usr", strInXdg},
        {"/opt/orvex/bin", strInXdg},
        {"/opt", strInXdg},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocateConfigFile(c.strExeFolder, strXdg.c_str(), "/nonexistent", false),
                  c.strExpected)
            << c.strExeFolder;
    }
    // The same question with the last argument left at its default, which lets folders be made. As
    // the file goes beside the program, the XDG folder must still not appear.
    EXPECT_EQ(LocateConfigFile(strBuild, strXdg.c_str(), "/nonexistent"),
              strBuild + "/orvexcfg.ini");
    EXPECT_FALSE(Exists(strXdg));
}

TEST_F(ConfigTest, ConfigFileGoesToTheUserConfigFolderOtherwise) {
    const std::string strExe = m_folder / "bin";
    // Mode 0555 takes away write permission. This folder is no system folder, so being unwritable
    // is what sends the file to the user's configuration folder.
    ASSERT_EQ(mkdir(strExe.c_str(), 0555), 0);
    const std::string strXdg = m_folder / "xdg";
    const std::string strHome = m_folder / "home";
    ASSERT_EQ(mkdir(strHome.c_str(), 0755), 0);
    CPermissionsApply permissions;

    EXPECT_EQ(LocateConfigFile(strExe, strXdg.c_str(), strHome.c_str()),
              strXdg + "/orvex/orvexcfg.ini");
    // Neither "xdg" nor "xdg/orvex" existed before the call, so locating the file made both
    // levels.
    EXPECT_TRUE(std::filesystem::is_directory(strXdg + "/orvex"));
    // A relative or empty XDG_CONFIG_HOME is ignored.
    for (const char* pszXdg : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        EXPECT_EQ(LocateConfigFile(strExe, pszXdg, strHome.c_str()),
                  strHome + "/.config/orvex/orvexcfg.ini");
    }
    EXPECT_TRUE(std::filesystem::is_directory(strHome + "/.config/orvex"));
    // With an unwritable program folder and neither XDG nor home folder given, there is no place
    // left, and the answer is an empty path.
    EXPECT_EQ(LocateConfigFile(strExe, nullptr, nullptr), "");
    // An unknown program folder, passed as empty text, is skipped and the search goes on to the
    // home folder.
    EXPECT_EQ(LocateConfigFile("", nullptr, strHome.c_str()),
              strHome + "/.config/orvex/orvexcfg.ini");
}

// A program that only reads the configuration names the file without making its folders.
TEST_F(ConfigTest, LocatingWithoutCreatingMakesNoFolder) {
    const std::string strExe = m_folder / "bin";
    ASSERT_EQ(mkdir(strExe.c_str(), 0555), 0);
    const std::string strXdg = m_folder / "xdg";
    const std::string strHome = m_folder / "home";
    ASSERT_EQ(mkdir(strHome.c_str(), 0755), 0);
    CPermissionsApply permissions;

    EXPECT_EQ(LocateConfigFile(strExe, strXdg.c_str(), strHome.c_str(), false),
              strXdg + "/orvex/orvexcfg.ini");
    EXPECT_EQ(LocateConfigFile(strExe, nullptr, strHome.c_str(), false),
              strHome + "/.config/orvex/orvexcfg.ini");
    EXPECT_FALSE(Exists(strXdg));
    EXPECT_FALSE(Exists(strHome + "/.config"));

    CIniFile store;
    // With the last argument false, a missing file is an error instead of a new configuration.
    // Here its folder is missing as well; in the next call the folder exists and just the file is
    // absent, which must give ENOENT and leave no file behind.
    EXPECT_FALSE(OpenConfigStore(store, strXdg + "/orvex/orvexcfg.ini", false));
    EXPECT_FALSE(OpenConfigStore(store, m_strPath, false));
    EXPECT_EQ(store.GetLastError(), ENOENT);
    EXPECT_FALSE(Exists(m_strPath));
}

TEST_F(ConfigTest, ProblemsOfAHandEditedConfigurationAreNamed) {
    // A valid configuration with port 1 declared and every input named.
    std::string named = "[COM1]\r\nCOM1=1\r\nCOM1-Name=Chłodnia\r\n";
    for (int i = 1; i <= 16; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "COM1-%02d=We%02d\r\n", i, i);
        named += line;
    }
    // A period of 5 is below what the dialog accepts but still works, so it is deliberately part
    // of the configuration that must give no messages.
    const std::string strGood = "[GLOBAL]\r\nPath=/data\r\nLog=1\r\nLogPeriod=5\r\n";
    const std::string strPathEmpty =
        "\"Path\" in section GLOBAL is empty: no data folder, so no data file and no "
        "raport.log can be written";
    const std::string strNoPort = "no port is declared (COM1 to COM8 are all 0 or missing): "
                                  "there is no concentrator to record from";
    // The message quotes the text from the file, not the number read from it. For "co minutę ;x"
    // that is everything before the ";", including the space at its end.
    const auto period = [](const std::string& strText) {
        return "PC-side recording off: LogPeriod \"" + strText +
               "\" is not a number of seconds above 0 (the Options dialog takes 10 to 99999999)";
    };
    // The dialog's upper limit of 99999999 seconds is a little over three years, hence "years
    // between two records". 99999999999 does not fit an int and still has to be quoted in full.
    const auto tooLong = [](const std::string& strText) {
        return "PC-side recording as good as off: LogPeriod \"" + strText +
               "\" is more seconds than the Options dialog takes (10 to 99999999), years "
               "between two records";
    };
    // The whole list is compared, so wording and order both matter: data folder first, then
    // period, then ports. In the last case COM1-07 occurs twice in the section, and the later,
    // empty value is the one that counts. A missing port name, as for COM4, is shown as "" and is
    // no problem of its own.
    struct Case {
        std::string file;
        std::vector<std::string> expected;
    } cases[] = {
        {strGood + named, {}},
        {"[GLOBAL]\r\nPath=\r\nLog=1\r\nLogPeriod=0\r\n[COM1]\r\nCOM1=0\r\n",
         {strPathEmpty, period("0"), strNoPort}},
        {"[GLOBAL]\r\nPath=/data\r\nLog=1\r\nLogPeriod=-30\r\n" + named, {period("-30")}},
        {"[GLOBAL]\r\nPath=/data\r\nLog=1\r\nLogPeriod=co minutę ;x\r\n" + named,
         {period("co minutę ")}},
        // Above the dialog's range, up to numbers beyond int; its top end is fine.
        {"[GLOBAL]\r\nPath=/data\r\nLog=1\r\nLogPeriod=100000000\r\n" + named,
         {tooLong("100000000")}},
        {"[GLOBAL]\r\nPath=/data\r\nLog=1\r\nLogPeriod=99999999999\r\n" + named,
         {tooLong("99999999999")}},
        {"[GLOBAL]\r\nPath=/data\r\nLog=1\r\nLogPeriod=99999999\r\n" + named, {}},
        // With recording off the period does not matter.
        {"[GLOBAL]\r\nPath=/data\r\nLog=0\r\nLogPeriod=0\r\n" + named, {}},
        {"[GLOBAL]\r\nPath=/data\r\nLog=0\r\nLogPeriod=100000000\r\n" + named, {}},
        // Empty input names, one and several, of declared ports only.
        {strGood + "[COM2]\r\nCOM2=0\r\n[COM3]\r\nCOM3=1\r\nCOM3-Name=Piec\r\n" + "COM3-02=a\r\n" +
             "[COM4]\r\nCOM4=1\r\n",
         {"COM3 \"Piec\": inputs 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 and 16 have "
          "empty names; their data files use the default names We01, We03, We04, We05, We06, "
          "We07, We08, We09, We10, We11, We12, We13, We14, We15 and We16",
          "COM4 \"\": inputs 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 and 16 have "
          "empty names; their data files use the default names We01, We02, We03, We04, We05, "
          "We06, We07, We08, We09, We10, We11, We12, We13, We14, We15 and We16"}},
        {strGood + named + "COM1-07=\r\n",
         {"COM1 \"Chłodnia\": input 7 has an empty name; its data files use the default name "
          "We07"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Converted so that the file is in the program's usual code page; the expected messages
        // stay in UTF-8, as the program returns them.
        WriteBytes(m_strPath, Cp1250FromUtf8(c.file));
        CIniFile store;
        ASSERT_TRUE(OpenConfigStore(store, m_strPath));
        EXPECT_EQ(DescribeConfigProblems(store), c.expected);
    }
}

TEST_F(ConfigTest, DataFolderCheckCreatesOneFolderOnly) {
    const std::string strExisting = m_folder / "existing";
    ASSERT_EQ(mkdir(strExisting.c_str(), 0755), 0);
    const std::string strFile = m_folder / "file";
    WriteBytes(strFile, "x");

    EXPECT_TRUE(EnsureDataFolder(strExisting));
    EXPECT_TRUE(EnsureDataFolder(m_folder / "new"));
    EXPECT_TRUE(std::filesystem::is_directory(m_folder / "new"));
    // Just the last level of a path may be made. As "a" does not exist, "a/b" fails, and "a" must
    // not be left behind.
    EXPECT_FALSE(EnsureDataFolder(m_folder / "a/b"));
    EXPECT_FALSE(Exists(m_folder / "a"));
    EXPECT_FALSE(EnsureDataFolder(""));
    // A path that exists but is a plain file is no data folder.
    EXPECT_FALSE(EnsureDataFolder(strFile));
}

TEST_F(ConfigTest, DataPathIsSharedAsAWholeCopy) {
    CAppCore core;
    EXPECT_EQ(core.GetDataPath(), "");
    core.SetDataPath("/home/anna/orvex");
    // Text taken before a change must keep the old folder, so a caller can go on using it while
    // the setting is replaced.
    std::string copy = core.GetDataPath();
    core.SetDataPath("/srv/inne");
    EXPECT_EQ(copy, "/home/anna/orvex");
    EXPECT_EQ(core.GetDataPath(), "/srv/inne");
}

// A data folder with ";" comes back from the file as it was written.
TEST_F(ConfigTest, DataFolderReadsBackAsSaved) {
    // Elsewhere in a value ";" starts a comment, as in "LogPeriod=42s ;sekundy", which reads as
    // 42. A folder must survive it in the middle, at the end and repeated, and must keep a space
    // at its end; the plain "/dane" is the control case.
    for (const char* pszFolder : {"/dane;pomiary", "/dane;", "/a;b;c", "/dane ", "/dane"}) {
        SCOPED_TRACE(pszFolder);
        // Each folder starts from no file, so that a value left by the previous round cannot
        // affect the result.
        std::filesystem::remove(m_strPath);
        {
            // This store is gone before the second one opens the file, so the comparison sees what
            // reached the disk.
            CIniFile store;
            ASSERT_TRUE(OpenConfigStore(store, m_strPath));
            WriteGeneralSettings(store, {pszFolder, true, false, 60});
        }
        CIniFile store;
        ASSERT_TRUE(OpenConfigStore(store, m_strPath));
        EXPECT_EQ(ReadGeneralSettings(store).strDataPath, pszFolder);
    }
}

// The first start proposes "orvex" in the home folder only where the file can store it.
TEST_F(ConfigTest, FirstStartProposesNoFolderTheFileCannotStore) {
    // Code page 1250 has the Polish letters but not "ø" or the three-byte character in the fourth
    // case, and a line break would split the value over two lines. In such cases the proposal is
    // empty rather than a changed path.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/anna", "/home/anna/orvex"},
        {"/home/zofia-łódź", "/home/zofia-łódź/orvex"},
        {"/home/søren", ""},
        {"/home/\xE5\x90\x8D", ""},
        {"/home/a\nb", ""},
    };
    for (const auto& [pszHome, pszProposal] : cases)
        EXPECT_EQ(FirstRunSettings(pszHome).strDataPath, pszProposal) << pszHome;
}

TEST_F(ConfigTest, DataFolderFaults) {
    // An empty path passes, because the check is about what the file can store, not about whether
    // a folder was given. A lone \xC5 is an incomplete UTF-8 sequence and counts as a code page
    // fault. With the CR LF case, "Log=0" would become a line of its own in the file.
    const std::pair<std::string, DataPathFault> cases[] = {
        {"/home/anna/orvex", DATA_PATH_OK},
        {"/srv/Pomiary łódzkie; hala 2", DATA_PATH_OK},
        {"", DATA_PATH_OK},
        {"/home/søren/orvex", DATA_PATH_CODE_PAGE},
        {"/data/Målinger", DATA_PATH_CODE_PAGE},
        {"/dane\xC5", DATA_PATH_CODE_PAGE},
        {"/dane\r\nLog=0", DATA_PATH_CONTROL_CHARS},
        {"/dane\tx", DATA_PATH_CONTROL_CHARS},
        {"/dane\x7F", DATA_PATH_CONTROL_CHARS},
    };
    for (const auto& [strPath, fault] : cases)
        EXPECT_EQ(CheckDataPath(strPath), fault) << strPath;
}

TEST_F(ConfigTest, LeadingTildeBecomesTheHomeFolder) {
    const char* pszOldHome = std::getenv("HOME");
    // Copied before setenv, which may invalidate the text getenv returned. After that, pszOldHome
    // serves just to tell whether HOME was set at all.
    const std::string strOldHome = pszOldHome ? pszOldHome : "";
    setenv("HOME", "/home/anna", 1);
    const passwd* pAccount = getpwuid(getuid());
    ASSERT_NE(pAccount, nullptr);
    // Name and folder are copied because getpwuid returns storage that a later account lookup may
    // overwrite, and expanding "~user" needs such a lookup.
    const std::string strUser = pAccount->pw_name;
    const std::string strAccountHome = pAccount->pw_dir;
    // A bare "~" follows HOME, while "~" with a user name takes the folder from the account
    // database, even for the current user. An unknown user, or a "~" that is not the first
    // character, leaves the text as typed.
    const std::pair<std::string, std::string> cases[] = {
        {"~", "/home/anna"},
        {"~/", "/home/anna/"},
        {"~/orvex/dane", "/home/anna/orvex/dane"},
        {"~" + strUser + "/dane", strAccountHome + "/dane"},
        {"~" + strUser, strAccountHome},
        {"~no-such-user-of-orvex/dane", "~no-such-user-of-orvex/dane"},
        {"/srv/~/dane", "/srv/~/dane"},
        {"dane/~", "dane/~"},
        {"", ""},
    };
    for (const auto& [strTyped, strExpanded] : cases)
        EXPECT_EQ(ExpandHomeFolder(strTyped), strExpanded) << strTyped;
    // With the root as home, simply joining the parts would give "//dane"; a single slash is
    // expected.
    setenv("HOME", "/", 1);
    EXPECT_EQ(ExpandHomeFolder("~/dane"), "/dane");
    // The environment belongs to the whole test process, so HOME goes back to its old value, or to
    // being unset, for the tests that follow.
    if (pszOldHome)
        setenv("HOME", strOldHome.c_str(), 1);
    else
        unsetenv("HOME");
}

// One note for a configuration read as UTF-8, saying how it will be written back.
TEST_F(ConfigTest, ConfigurationInUtf8GetsOneNote) {
    const std::string strFile = "Plik konfiguracji " + m_strPath + " jest w UTF-8";
    // Plain ASCII is the same in both encodings and gets no note. "ł" exists in code page 1250, so
    // that file can be converted when saved; "å" does not, so that file has to stay UTF-8.
    const std::pair<std::string, std::string> cases[] = {
        {Cp1250FromUtf8("[COM1]\r\nCOM1-Name=Chłodnia\r\n"), ""},
        {"[GLOBAL]\r\nPath=/data\r\n", ""},
        {"[COM1]\r\nCOM1-Name=Chłodnia\r\n",
         strFile + ": odczytano go jako UTF-8, a przy zapisie zostanie zapisany w stronie "
                   "kodowej 1250"},
        {"[GLOBAL]\r\nPath=/data/Målinger\r\n",
         strFile + " i zawiera znaki spoza strony kodowej 1250: odczytano go jako UTF-8 i tak "
                   "zostanie zapisany"},
    };
    for (const auto& [file, strNote] : cases) {
        SCOPED_TRACE(file);
        // Written without Cp1250FromUtf8, unlike in the other tests with Polish text, so the UTF-8
        // bytes of the cases reach the file unchanged.
        WriteBytes(m_strPath, file);
        CIniFile store;
        ASSERT_TRUE(OpenConfigStore(store, m_strPath));
        EXPECT_EQ(ConfigEncodingNote(store), strNote);
    }
}

} // namespace
