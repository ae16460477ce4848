#include "config/IniFile.h"

#include "config/CodePage.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// A hand-kept file: lines before the first header, comments, blank lines, a duplicate key
// in two letter cases, spaces around "=", a header directly followed by another, a lone LF,
// a line without "=", a line starting with "=", a repeated section, Polish names.
constexpr std::string_view HAND_KEPT_UTF8 = "; ustawienia programu\r\n"
                                            "\r\n"
                                            "[GLOBAL]\r\n"
                                            "Path=/home/anna/orvex ;dane\r\n"
                                            "path=/home/anna/pomiary\r\n"
                                            "Log=1\r\n"
                                            "LogPeriod = 60\r\n"
                                            "LogPeriod=120\r\n"
                                            "Kamso=tak\r\n"
                                            "Valid=Ok\r\n"
                                            "[PUSTA]\r\n"
                                            "[COM1]\n"
                                            "COM1=2\r\n"
                                            "COM1-Name=Hala główna;stara nazwa\r\n"
                                            "COM1-01=Wejście żółte\r\n"
                                            "notatka bez znaku równości\r\n"
                                            "=początek od znaku równości\r\n"
                                            "\r\n"
                                            "[COM1]\r\n"
                                            "COM1=0\r\n"
                                            "[Łódź]\r\n"
                                            "X=a;b;c\r\n";

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override { WriteBytes(m_strPath, Cp1250FromUtf8(HAND_KEPT_UTF8)); }

    bool OpenStore(CIniFile& store, bool bIgnoreCase = true) {
        return store.Open(m_strPath, true, true, bIgnoreCase, false);
    }

    CTempFolder m_folder;
    std::string m_strPath = m_folder / "orvexcfg.ini";
};

TEST_F(IniFileTest, FileHoldsCodePage1250) {
    const std::string bytes = ReadBytes(m_strPath);
    EXPECT_NE(bytes.find("COM1-Name=Hala g\xB3\xF3wna"), std::string::npos);
    EXPECT_NE(bytes.find("[\xA3\xF3\x64\x9F]"), std::string::npos);
}

TEST_F(IniFileTest, LookupsFollowTheFileRules) {
    CIniFile store;
    ASSERT_TRUE(OpenStore(store));
    struct Case {
        const char* pszSection;
        const char* pszKey;
        const char* pszExpected;
    } cases[] = {
        // The later of two entries wins; letter case of A-Z does not count.
        {"GLOBAL", "Path", "/home/anna/pomiary"},
        {"global", "LOGPERIOD", "120"},
        // Nothing is trimmed: the key with a space is a key of its own.
        {"GLOBAL", "LogPeriod ", " 60"},
        {"GLOBAL", "Kamso", "tak"},
        // The first of two sections of one name is the one read.
        {"COM1", "COM1", "2"},
        // Everything from the last ";" on is a comment.
        {"COM1", "COM1-Name", "Hala główna"},
        {"Łódź", "X", "a;b"},
        {"COM1", "COM1-01", "Wejście żółte"},
        // A line without "=" is a key with an empty value; one starting with "=" has an
        // empty key.
        {"COM1", "notatka bez znaku równości", ""},
        {"COM1", "", ""},
        // Lines before the first header belong to the section without a name.
        {"", "; ustawienia programu", ""},
        // Letters beyond A-Z are compared exactly.
        {"łÓDŹ", "X", "(default;x)"},
        // A header followed by another header names no section.
        {"PUSTA", "", "(default;x)"},
        {"GLOBAL", "Missing", "(default;x)"},
        {"NoSuchSection", "Path", "(default;x)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pszSection) + " / " + c.pszKey);
        EXPECT_EQ(store.GetString(c.pszSection, c.pszKey, "(default;x)"), c.pszExpected);
    }
}

TEST_F(IniFileTest, PathWithTrailingCommentKeepsTheSpaceBeforeIt) {
    WriteBytes(m_strPath, "[GLOBAL]\r\nPath=/home/anna/orvex ;dane\r\n");
    CIniFile store;
    ASSERT_TRUE(OpenStore(store));
    EXPECT_EQ(store.GetString("GLOBAL", "Path", ""), "/home/anna/orvex ");
}

TEST_F(IniFileTest, WithoutIgnoreCaseNamesMustMatchExactly) {
    CIniFile store;
    ASSERT_TRUE(OpenStore(store, false));
    EXPECT_EQ(store.GetString("global", "Log", "-"), "-");
    EXPECT_EQ(store.GetString("GLOBAL", "Path", "-"), "/home/anna/orvex ");
    EXPECT_EQ(store.GetString("GLOBAL", "path", "-"), "/home/anna/pomiary");
}

TEST_F(IniFileTest, RunWithoutChangesLeavesTheFileByteForByte) {
    const std::string before = ReadBytes(m_strPath);
    {
        CIniFile store;
        ASSERT_TRUE(OpenStore(store));
        store.GetString("GLOBAL", "Path", "");
        store.SetString("GLOBAL", "Log", "1"); // the same value
        store.SetString("COM1", "COM1-01", "Wejście żółte");
        EXPECT_FALSE(store.IsModified());
        EXPECT_EQ(store.Save(false), "");
    }
    EXPECT_EQ(ReadBytes(m_strPath), before);
}

TEST_F(IniFileTest, SaveChangesOnlyWhatTheFileRulesChange) {
    {
        CIniFile store;
        ASSERT_TRUE(OpenStore(store));
        store.SetString("GLOBAL", "PATH", "/srv/orvex"); // replaces the later entry
        store.SetString("GLOBAL", "Valid", "OK");        // a change of letter case only
        store.SetString("COM1", "COM1", "1");            // the first COM1 section
        store.SetString("PUSTA", "Klucz", "wartość");    // the vanished section comes back
        store.SetString("COM1", "COM1-Device", "/dev/ttyUSB0");
        EXPECT_TRUE(store.IsModified());
    }
    // Line ends become CR LF, lines without "=" gain one, the header without entries is
    // gone; the rest is as it was.
    constexpr std::string_view expected = "; ustawienia programu=\r\n"
                                          "\r\n"
                                          "[GLOBAL]\r\n"
                                          "Path=/home/anna/orvex ;dane\r\n"
                                          "path=/srv/orvex\r\n"
                                          "Log=1\r\n"
                                          "LogPeriod = 60\r\n"
                                          "LogPeriod=120\r\n"
                                          "Kamso=tak\r\n"
                                          "Valid=OK\r\n"
                                          "[COM1]\r\n"
                                          "COM1=1\r\n"
                                          "COM1-Name=Hala główna;stara nazwa\r\n"
                                          "COM1-01=Wejście żółte\r\n"
                                          "notatka bez znaku równości=\r\n"
                                          "=początek od znaku równości\r\n"
                                          "\r\n"
                                          "COM1-Device=/dev/ttyUSB0\r\n"
                                          "[COM1]\r\n"
                                          "COM1=0\r\n"
                                          "[Łódź]\r\n"
                                          "X=a;b;c\r\n"
                                          "[PUSTA]\r\n"
                                          "Klucz=wartość\r\n";
    EXPECT_EQ(ReadBytes(m_strPath), Cp1250FromUtf8(expected));
}

TEST_F(IniFileTest, NameWithSemicolonIsWrittenWholeAndReadCut) {
    CIniFile store;
    ASSERT_TRUE(OpenStore(store));
    store.SetString("COM2", "COM2-Name", "Hala;A");
    EXPECT_EQ(store.GetString("COM2", "COM2-Name", ""), "Hala");
    store.Save(false);
    EXPECT_NE(ReadBytes(m_strPath).find("[COM2]\r\nCOM2-Name=Hala;A\r\n"), std::string::npos);
}

// A value that holds ";" set to be read back whole keeps the file's format: the one ";"
// more at its end is what the reading drops.
TEST_F(IniFileTest, WholeValueReadsBackAsSet) {
    const std::pair<const char*, const char*> cases[] = {
        {"/dane;pomiary", "/dane;pomiary;"},
        {"/dane;", "/dane;;"},
        {";", ";;"},
        {"a;b;c", "a;b;c;"},
        {"/dane", "/dane"},
        {"", ""},
    };
    for (const auto& [pszValue, pszStored] : cases) {
        SCOPED_TRACE(pszValue);
        {
            CIniFile store;
            ASSERT_TRUE(OpenStore(store));
            store.SetWholeString("GLOBAL", "Path", pszValue);
            EXPECT_EQ(store.GetString("GLOBAL", "Path", "-"), pszValue);
        }
        EXPECT_NE(ReadBytes(m_strPath).find("path=" + std::string(pszStored) + "\r\n"),
                  std::string::npos);
        CIniFile store;
        ASSERT_TRUE(OpenStore(store));
        EXPECT_EQ(store.GetString("GLOBAL", "Path", "-"), pszValue);
    }
}

// A file written by hand in UTF-8 is read as UTF-8 (a byte-order mark dropped), is left as
// it is while nothing changes, and is written back in code page 1250.
TEST_F(IniFileTest, FileInUtf8IsReadAsUtf8AndWrittenBackInCodePage1250) {
    for (const std::string strMark : {"", "\xEF\xBB\xBF"}) {
        SCOPED_TRACE(strMark.empty() ? "without a byte-order mark" : "with a byte-order mark");
        const std::string file = strMark + std::string(HAND_KEPT_UTF8);
        WriteBytes(m_strPath, file);
        {
            CIniFile store;
            ASSERT_TRUE(OpenStore(store));
            EXPECT_TRUE(store.WasReadAsUtf8());
            EXPECT_FALSE(store.SavesAsUtf8());
            EXPECT_EQ(store.GetString("COM1", "COM1-Name", ""), "Hala główna");
            EXPECT_EQ(store.GetString("Łódź", "X", ""), "a;b");
            EXPECT_EQ(store.GetString("GLOBAL", "Log", ""), "1");
        }
        EXPECT_EQ(ReadBytes(m_strPath), file);
        {
            CIniFile store;
            ASSERT_TRUE(OpenStore(store));
            store.SetString("GLOBAL", "Log", "0");
        }
        const std::string saved = ReadBytes(m_strPath);
        EXPECT_FALSE(saved.starts_with("\xEF\xBB\xBF"));
        EXPECT_NE(saved.find("COM1-Name=Hala g\xB3\xF3wna;stara nazwa\r\n"), std::string::npos);
        CIniFile store;
        ASSERT_TRUE(OpenStore(store));
        EXPECT_FALSE(store.WasReadAsUtf8());
        EXPECT_EQ(store.GetString("COM1", "COM1-01", ""), "Wejście żółte");
    }
}

struct EncodingCase {
    const char* pszWhat;
    const char* pszValue;
    bool bUtf8; // the file is written in UTF-8
};

// Whatever is set reads back as set after a save: text that code page 1250 cannot hold, or
// whose code page bytes would be read as UTF-8, is written in UTF-8, never with "?".
TEST_F(IniFileTest, SavedTextReadsBackAsSet) {
    const EncodingCase cases[] = {
        {"Polish letters", "/home/zofia/Łódź", false},
        {"letters outside code page 1250", "/home/søren/Målinger", true},
        {"code page bytes that pass for UTF-8", "ChĹ‚odnia", true},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        WriteBytes(m_strPath, "[GLOBAL]\r\nLog=1\r\n");
        {
            CIniFile store;
            ASSERT_TRUE(OpenStore(store));
            store.SetString("GLOBAL", "Path", c.pszValue);
            EXPECT_EQ(store.SavesAsUtf8(), c.bUtf8);
        }
        const std::string saved = ReadBytes(m_strPath);
        EXPECT_EQ(saved.find('?'), std::string::npos);
        EXPECT_EQ(IsUtf8Text(saved), c.bUtf8);
        CIniFile store;
        ASSERT_TRUE(OpenStore(store));
        EXPECT_EQ(store.GetString("GLOBAL", "Path", ""), c.pszValue);
    }
}

TEST_F(IniFileTest, MissingFileWithoutCreateLeavesTheStoreEmptyAndClosed) {
    const std::string strMissing = m_folder / "missing.ini";
    CIniFile store;
    EXPECT_FALSE(store.Open(strMissing, true, false, true, false));
    EXPECT_EQ(store.GetPath(), "");
    EXPECT_EQ(store.GetString("GLOBAL", "Valid", "none"), "none");
    store.SetString("GLOBAL", "Valid", "Ok");
    EXPECT_EQ(store.GetString("GLOBAL", "Valid", "none"), "Ok");
    EXPECT_EQ(store.Save(false), "");
    EXPECT_FALSE(Exists(strMissing));
}

TEST_F(IniFileTest, MissingFileWithCreateIsCreatedEmptyAtOnce) {
    const std::string strNew = m_folder / "new.ini";
    CIniFile store;
    ASSERT_TRUE(store.Open(strNew, true, true, true, false));
    EXPECT_TRUE(Exists(strNew));
    EXPECT_EQ(ReadBytes(strNew), "");
    EXPECT_EQ(store.GetString("GLOBAL", "Valid", ""), "");
}

TEST_F(IniFileTest, SecondOpenSavesTheFirstFile) {
    const std::string strOther = m_folder / "other.ini";
    WriteBytes(strOther, "[A]\r\nb=c\r\n");
    CIniFile store;
    ASSERT_TRUE(OpenStore(store));
    store.SetString("GLOBAL", "Log", "0");
    ASSERT_TRUE(store.Open(strOther, true, true, true, false));
    EXPECT_NE(ReadBytes(m_strPath).find("Log=0\r\n"), std::string::npos);
    EXPECT_FALSE(store.IsModified());
    EXPECT_EQ(store.GetString("A", "b", ""), "c");
    EXPECT_EQ(store.GetString("GLOBAL", "Log", "-"), "-");
}

TEST_F(IniFileTest, BackupNumberFollowsTheLargestNumberEndingARelatedName) {
    struct Case {
        std::vector<const char*> existing;
        const char* pszBackup;
    } cases[] = {
        {{}, "orvexcfg.ini.001"},
        {{"orvexcfg.ini.001", "orvexcfg.ini.007"}, "orvexcfg.ini.008"},
        {{"orvexcfg.bak"}, "orvexcfg.ini.001"},
        {{"orvexcfg.ini.1000"}, "orvexcfg.ini.001"},
        {{"orvexcfg.old.041", "other.ini.099"}, "orvexcfg.ini.042"},
    };
    for (const Case& c : cases) {
        CTempFolder folder;
        const std::string strPath = folder / "orvexcfg.ini";
        WriteBytes(strPath, "[A]\r\nk=1\r\n");
        for (const char* pszName : c.existing)
            WriteBytes(folder / pszName, "x");
        CIniFile store;
        ASSERT_TRUE(store.Open(strPath, false, true, true, true));
        store.SetString("A", "k", "2");
        EXPECT_EQ(store.Save(true), folder / c.pszBackup);
        EXPECT_EQ(ReadBytes(folder / c.pszBackup), "[A]\r\nk=1\r\n");
    }
}

TEST_F(IniFileTest, OneBackupPerRunRefreshedBeforeEachSave) {
    const std::string strBackup = m_strPath + ".001";
    WriteBytes(m_strPath, "[A]\r\nk=1\r\n");
    {
        CIniFile store;
        ASSERT_TRUE(store.Open(m_strPath, true, true, true, true));
        store.SetString("A", "k", "2");
        EXPECT_EQ(store.Save(true), strBackup);
        store.SetString("A", "k", "3");
        EXPECT_EQ(store.Save(true), strBackup);
        EXPECT_EQ(ReadBytes(strBackup), "[A]\r\nk=2\r\n");
        // The name stays chosen for the object's life, across Clear and Open.
        store.Clear();
        ASSERT_TRUE(store.Open(m_strPath, true, true, true, true));
        store.SetString("A", "k", "4");
    } // saved with backup at destruction
    EXPECT_EQ(ReadBytes(strBackup), "[A]\r\nk=3\r\n");
    EXPECT_EQ(ReadBytes(m_strPath), "[A]\r\nk=4\r\n");
    EXPECT_FALSE(Exists(m_strPath + ".002"));
}

TEST_F(IniFileTest, SaveKeepsPermissionsAndLeavesNoTemporaryFile) {
    ASSERT_EQ(chmod(m_strPath.c_str(), 0640), 0);
    {
        CIniFile store;
        ASSERT_TRUE(OpenStore(store));
        store.SetString("GLOBAL", "Log", "0");
    }
    struct stat st {};
    ASSERT_EQ(stat(m_strPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(ReadBytes(m_strPath).find("Log=0\r\n"), std::string::npos);
    int nEntries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
        ++nEntries;
    EXPECT_EQ(nEntries, 1);
}

TEST_F(IniFileTest, SaveThroughSymbolicLinkReplacesTheFileNotTheLink) {
    const std::string strLink = m_folder / "link.ini";
    ASSERT_EQ(symlink(m_strPath.c_str(), strLink.c_str()), 0);
    {
        CIniFile store;
        ASSERT_TRUE(store.Open(strLink, true, true, true, false));
        store.SetString("GLOBAL", "Log", "0");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(strLink));
    EXPECT_NE(ReadBytes(m_strPath).find("Log=0\r\n"), std::string::npos);
}

// The process dies of a full file-size limit part-way through writing the new content:
// the old file must be there, whole.
TEST_F(IniFileTest, CrashDuringSaveLeavesTheOldFile) {
    const std::string before = ReadBytes(m_strPath);
    CIniFile store;
    ASSERT_TRUE(store.Open(m_strPath, false, true, true, false));
    store.SetString("GLOBAL", "Path", std::string(4000, 'x'));
    const int status = RunInChild([&] {
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        rlimit small{64, 64};
        setrlimit(RLIMIT_FSIZE, &small);
        store.Save(false);
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(ReadBytes(m_strPath), before);
    // The next opening clears away the temporary file the dead save left.
    CIniFile next;
    ASSERT_TRUE(OpenStore(next));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

// The disk fills up during the save: nothing is written, the store keeps its changes, and
// a later save goes through.
TEST_F(IniFileTest, FullDiskDuringSaveKeepsTheOldFileAndTheChanges) {
    const std::string before = ReadBytes(m_strPath);
    CIniFile store;
    ASSERT_TRUE(store.Open(m_strPath, false, true, true, false));
    store.SetString("GLOBAL", "Path", std::string(4000, 'x'));
    const int status = RunInChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit small{64, 64};
        setrlimit(RLIMIT_FSIZE, &small);
        if (!store.Save(false).empty())
            return 1;
        if (ReadBytes(m_strPath) != before)
            return 2;
        int nEntries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(m_folder.Path()))
            ++nEntries;
        return nEntries == 1 && store.IsModified() ? 0 : 3;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    store.Save(false);
    EXPECT_EQ(store.GetString("GLOBAL", "Path", ""), std::string(4000, 'x'));
    EXPECT_NE(ReadBytes(m_strPath).find(std::string(4000, 'x')), std::string::npos);
}

// A read-only folder (a shared one, a locked-down ~/.config/orvex) holding a writable file:
// no temporary file can be made there, so the file itself is rewritten, longer or shorter,
// keeping its permissions.
TEST_F(IniFileTest, WritableFileInUnwritableFolderIsRewrittenInPlace) {
    ASSERT_EQ(chmod(m_strPath.c_str(), 0640), 0);
    CIniFile store;
    ASSERT_TRUE(store.Open(m_strPath, false, true, true, false));
    ASSERT_EQ(chmod(m_folder.Path().c_str(), 0555), 0);
    CPermissionsApply permissions;
    for (const std::string& strPath : {std::string(3000, 'x'), std::string("/srv")}) {
        store.SetString("GLOBAL", "PATH", strPath);
        store.Save(false);
        EXPECT_EQ(store.GetLastError(), 0);
        CIniFile again;
        ASSERT_TRUE(again.Open(m_strPath, false, false, true, false));
        EXPECT_EQ(again.GetString("GLOBAL", "Path", ""), strPath);
        EXPECT_EQ(again.GetString("Łódź", "X", ""), "a;b");
    }
    struct stat st {};
    ASSERT_EQ(stat(m_strPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

// Neither a temporary file nor the file itself can be written: the save says so, the file
// keeps its bytes and the store its changes, and the next save that can write clears it.
TEST_F(IniFileTest, SaveThatCannotWriteReportsWhyAndKeepsTheChanges) {
    const std::string before = ReadBytes(m_strPath);
    CIniFile store;
    ASSERT_TRUE(store.Open(m_strPath, false, true, true, false));
    EXPECT_EQ(store.GetLastError(), 0);
    store.SetString("GLOBAL", "Log", "0");
    ASSERT_EQ(chmod(m_strPath.c_str(), 0444), 0);
    ASSERT_EQ(chmod(m_folder.Path().c_str(), 0555), 0);
    {
        CPermissionsApply permissions;
        EXPECT_EQ(store.Save(false), "");
    }
    EXPECT_EQ(store.GetLastError(), EACCES);
    EXPECT_TRUE(store.IsModified());
    EXPECT_EQ(ReadBytes(m_strPath), before);

    ASSERT_EQ(chmod(m_folder.Path().c_str(), 0755), 0);
    store.Save(false);
    EXPECT_EQ(store.GetLastError(), 0);
    EXPECT_NE(ReadBytes(m_strPath).find("Log=0\r\n"), std::string::npos);
}

TEST_F(IniFileTest, ReadOnlyFileCannotBeOpened) {
    ASSERT_EQ(chmod(m_strPath.c_str(), 0444), 0);
    CPermissionsApply permissions;
    CIniFile store;
    EXPECT_FALSE(OpenStore(store));
    EXPECT_EQ(store.GetString("GLOBAL", "Valid", ""), "");
}

// Whatever a file holds, saving what was read and saving that again give the same bytes.
TEST_F(IniFileTest, LoadAndSaveReachesAFixedPointAtOnce) {
    const std::string cases[] = {
        "\xff\n\n\n=\xc3",
        "=\r\n=\r\n",
        "=[x]\r\nk=v\r\n",
        "[]\r\nk=v\r\n",
        "[A]\r\na=1\r\n[]\r\nb=2\r\n",
        "[A]\r\n[B]\r\n=\r\n[C]",
        "a\r",
        "x=y\r\r\n\r\n",
        "\r\n\r\n=;\r\n[;]\r\n==\r\n=]\r\n[=\r\n",
        std::string("\0=\x81\x98\n", 5),
        Cp1250FromUtf8(HAND_KEPT_UTF8),
        std::string(HAND_KEPT_UTF8),
        "\xEF\xBB\xBF[GLOBAL]\r\nPath=/data\r\n",
        // Only the first mark is one; the second is text of the first key.
        "\xEF\xBB\xBF\xEF\xBB\xBF"
        "E",
        // UTF-8 of text whose code page bytes are again UTF-8 ("Ĺ‚" is "ł" read wrongly).
        "[A]\r\nx=Ch\xC4\xB9\xE2\x80\x9Aodnia\r\n",
        "[A]\r\nx=M\xC3\xA5linger\r\n",
    };
    for (const std::string& file : cases) {
        SCOPED_TRACE(::testing::PrintToString(file));
        WriteBytes(m_strPath, file);
        {
            CIniFile store;
            ASSERT_TRUE(OpenStore(store));
            store.SetString("ZZ", "k", "1");
        }
        const std::string first = ReadBytes(m_strPath);
        {
            CIniFile store;
            ASSERT_TRUE(OpenStore(store));
            store.SetString("ZZ", "k", "2");
            store.SetString("ZZ", "k", "1");
        }
        EXPECT_EQ(ReadBytes(m_strPath), first);
    }
}

// A line "=[x]" is an entry, and a "[]" header starts a section of its own: neither may come
// back from a save as something else and take over the entries added after it.
TEST_F(IniFileTest, BracketedLinesKeepTheirMeaningAcrossASave) {
    for (const char* pszFile : {"[A]\r\n=[x]\r\n", "[A]\r\na=1\r\n[]\r\nk=old\r\n"}) {
        SCOPED_TRACE(pszFile);
        WriteBytes(m_strPath, pszFile);
        {
            CIniFile store;
            ASSERT_TRUE(OpenStore(store));
            store.SetString("A", "k", "new");
        }
        CIniFile store;
        ASSERT_TRUE(OpenStore(store));
        EXPECT_EQ(store.GetString("A", "k", ""), "new");
    }
}

pid_t EndedProcessId() {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// Temporary files of saves that were killed are removed when the store is next opened or
// saved: only names of exactly that pattern, in that folder, of processes no longer running.
TEST_F(IniFileTest, LeftoversOfKilledSavesAreRemovedAtOpenAndSave) {
    const std::string strDead = std::to_string(EndedProcessId());
    const std::string strLive = std::to_string(getpid());
    const std::string strPrefix = ".orvexcfg.ini.";
    const std::string removed[] = {strPrefix + strDead + ".0.tmp",
                                   strPrefix + strDead + ".4294967295.tmp"};
    const std::string kept[] = {
        strPrefix + strLive + ".5.tmp", // a save of this process may be under way
        "orvexcfg.ini." + strDead + ".0.tmp",
        strPrefix + strDead + ".0.tmp~",
        strPrefix + strDead + ".0.TMP",
        strPrefix + strDead + ".x.tmp",
        strPrefix + strDead + "..tmp",
        strPrefix + ".0.tmp",
        strPrefix + strDead + ".0.1.tmp",
        strPrefix + "-" + strDead + ".0.tmp",
        strPrefix + "99999999999999999999.0.tmp",
        ".other.ini." + strDead + ".0.tmp",
    };
    for (const auto& name : removed)
        WriteBytes(m_folder / name, "x");
    for (const auto& name : kept)
        WriteBytes(m_folder / name, "x");
    ASSERT_EQ(mkdir((m_folder / "sub").c_str(), 0755), 0);
    WriteBytes(m_folder / ("sub/" + removed[0]), "x");

    CIniFile store;
    ASSERT_TRUE(OpenStore(store));
    for (const auto& name : removed)
        EXPECT_FALSE(Exists(m_folder / name)) << name;
    for (const auto& name : kept)
        EXPECT_TRUE(Exists(m_folder / name)) << name;
    EXPECT_TRUE(Exists(m_folder / ("sub/" + removed[0])));

    WriteBytes(m_folder / removed[1], "x");
    store.SetString("GLOBAL", "Log", "0");
    store.Save(false);
    EXPECT_FALSE(Exists(m_folder / removed[1]));
    EXPECT_TRUE(Exists(m_folder / kept[0]));
}

} // namespace
