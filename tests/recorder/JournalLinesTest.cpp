// orvexd's lines: their priorities and fields as the journal receives them, and the forms
// they take on standard error.
#include "recorder/JournalLines.h"

#include "ServiceTesting.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using namespace std::chrono_literals;

std::string DeviceInode(int fd) {
    struct stat st {};
    fstat(fd, &st);
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

TEST(JournalLinesTest, TellsTheJournalStreamByDeviceAndInode) {
    CTempFolder folder;
    WriteBytes(folder / "err", "");
    WriteBytes(folder / "other", "");
    const int fd = open((folder / "err").c_str(), O_WRONLY | O_CLOEXEC);
    const int other = open((folder / "other").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_GE(other, 0);
    const std::string strStream = DeviceInode(fd);
    const struct Case {
        const char* name;
        std::optional<std::string> value;
        bool bJournal;
    } cases[] = {
        {"no JOURNAL_STREAM", std::nullopt, false},
        {"this stream", strStream, true},
        {"another stream", DeviceInode(other), false},
        {"junk after the inode", strStream + "x", false},
        {"no inode", strStream.substr(0, strStream.find(':')), false},
        {"empty", std::string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsJournalStream(c.value ? c.value->c_str() : nullptr, fd), c.bJournal);
    }
    close(fd);
    close(other);
}

// On standard error, a terminal gets the program's name before each line, the journal's
// stream the priority instead; a text made for a message box becomes lines of its own.
TEST(JournalLinesTest, WritesEachLineWithTheNameOrThePriority) {
    const struct Case {
        CJournalLines::Mode mode;
        LinePriority priority;
        const char* text;
        const char* expected;
    } cases[] = {
        {CJournalLines::TERMINAL, LINE_WARNING, "Brak dostępu do portu szeregowego COM1\r\nNie ma",
         "orvexd: Brak dostępu do portu szeregowego COM1\norvexd: Nie ma\n"},
        {CJournalLines::JOURNAL_STREAM, LINE_WARNING, "Brak dostępu\r\nNie ma\r\n",
         "<4>Brak dostępu\n<4>Nie ma\n"},
        {CJournalLines::JOURNAL_STREAM, LINE_ERROR, "a\n\nb", "<3>a\n<3>b\n"},
        {CJournalLines::JOURNAL_STREAM, LINE_INFO, "port otwarty", "<6>port otwarty\n"},
        {CJournalLines::JOURNAL_STREAM, LINE_NOTICE, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CTempFolder folder;
        const int fd = open((folder / "err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        CJournalLines lines(c.mode, fd);
        lines.Write(c.priority, c.text, {"COM1", "/dev/ttyUSB0", "K1", 5001});
        close(fd);
        EXPECT_EQ(ReadBytes(folder / "err"), c.expected);
    }
}

TEST(JournalLinesTest, JoinsAMessageBoxTextIntoOneLine) {
    EXPECT_EQ(CJournalLines::OneLine("Nie można otworzyć pliku rapotru /d/raport.log:\r\nIs a "
                                     "directory"),
              "Nie można otworzyć pliku rapotru /d/raport.log: Is a directory");
    EXPECT_EQ(CJournalLines::OneLine("one"), "one");
}

// What a child wrote with CJournalLines in a /run of its own, whose journal socket is the
// test's, listening or not: the datagrams the journal got and what went to standard error.
struct JournalRun {
    bool bRefused = false;
    std::vector<std::string> entries;
    std::string strError;
};

JournalRun WriteInPrivateRun(bool bListening, LinePriority priority, const std::string& strText,
                             const LineSource& source) {
    CTempFolder folder;
    CDatagramSocket journal;
    const std::string strErrorFile = folder / "err";
    const pid_t pid = fork();
    if (pid == 0) {
        // Not listening: a socket of the child's own takes the journal's address and is
        // closed, so that the journal refuses every entry.
        const int nSocket =
            bListening ? journal.Fd() : socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (!EnterPrivateRun(nSocket))
            _exit(PRIVATE_RUN_REFUSED);
        if (!bListening)
            close(nSocket);
        const int fd = open(strErrorFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        CJournalLines lines(CJournalLines::JOURNAL_NATIVE, fd);
        lines.Write(priority, strText, source);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    JournalRun run;
    run.bRefused = WIFEXITED(status) && WEXITSTATUS(status) == PRIVATE_RUN_REFUSED;
    run.entries = journal.Drain();
    run.strError = ReadBytes(strErrorFile);
    return run;
}

// Each line an entry of its own, with the priority, the program, and the port and the
// concentrator as fields, so that one concentrator's history can be picked out.
TEST(JournalLinesTest, SendsEachLineToTheJournalWithItsPriorityAndFields) {
    const JournalRun run =
        WriteInPrivateRun(true, LINE_WARNING, "Brak dostępu do portu szeregowego COM3\r\nNie ma",
                          {"COM3", "/dev/ttyUSB0", "Chłodnia", 5001});
    if (run.bRefused)
        GTEST_SKIP() << "no mount namespace of the test's own on this system";
    using Fields = std::vector<std::pair<std::string, std::string>>;
    const auto entry = [](const std::string& strMessage) {
        return Fields{{"MESSAGE", strMessage},          {"PRIORITY", "4"},
                      {"SYSLOG_IDENTIFIER", "orvexd"},  {"ORVEX_PORT", "COM3"},
                      {"ORVEX_DEVICE", "/dev/ttyUSB0"}, {"ORVEX_CONCENTRATOR", "Chłodnia"},
                      {"ORVEX_SERIAL", "5001"}};
    };
    ASSERT_EQ(run.entries.size(), 2u);
    EXPECT_EQ(JournalFields(run.entries[0]), entry("Brak dostępu do portu szeregowego COM3"));
    EXPECT_EQ(JournalFields(run.entries[1]), entry("Nie ma"));
    EXPECT_EQ(run.strError, "");

    // The program's own lines have no port; a concentrator without a serial number no
    // serial field.
    const JournalRun own = WriteInPrivateRun(true, LINE_NOTICE, "Konfiguracja", {});
    ASSERT_EQ(own.entries.size(), 1u);
    EXPECT_EQ(
        JournalFields(own.entries[0]),
        (Fields{{"MESSAGE", "Konfiguracja"}, {"PRIORITY", "5"}, {"SYSLOG_IDENTIFIER", "orvexd"}}));
    const JournalRun unnumbered = WriteInPrivateRun(true, LINE_INFO, "x", {"COM1", "", "K1", 0});
    ASSERT_EQ(unnumbered.entries.size(), 1u);
    EXPECT_EQ(JournalFields(unnumbered.entries[0]), (Fields{{"MESSAGE", "x"},
                                                            {"PRIORITY", "6"},
                                                            {"SYSLOG_IDENTIFIER", "orvexd"},
                                                            {"ORVEX_PORT", "COM1"},
                                                            {"ORVEX_CONCENTRATOR", "K1"}}));
}

// A journal that refuses the entry loses no line: it goes to standard error with its
// priority.
TEST(JournalLinesTest, AJournalThatRefusesTheEntryLeavesTheLineOnStandardError) {
    const JournalRun run = WriteInPrivateRun(false, LINE_ERROR, "a\r\nb", {"COM1", "", "K1", 0});
    if (run.bRefused)
        GTEST_SKIP() << "no mount namespace of the test's own on this system";
    EXPECT_TRUE(run.entries.empty());
    EXPECT_EQ(run.strError, "<3>a\n<3>b\n");
}

} // namespace
