/*
 * Exercises the writing side of the event log, from formatting one line to keeping the file whole
 * when things go wrong. Opening for writing puts the header into a new file, and each Write
 * appends one stamped line, which the tests read back as raw code page 1250 bytes. Around that
 * they change the world under an open log: the file is renamed or removed, replaced by a FIFO, cut
 * off by a size limit or written by several threads. The CAppCore tests cover the same log as the
 * program drives it, opened at start in the data folder and closed at exit.
 */
#include "eventlog/EventLog.h"

#include "app/AppCore.h"
#include "config/CodePage.h"
#include "eventlog/EventLogReader.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class EventLogTest : public ::testing::Test {
protected:
    // Stamps are in local time, so the zone is fixed to make the expected texts the same on every
    // machine. tzset makes the C library take up the changed variable.
    void SetUp() override {
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
    }

    // Writes one entry and checks that exactly its line, for a time during the call, was
    // appended to the file.
    void ExpectWritten(CEventLog& log, int nKind, std::string_view strText) {
        // Write takes the time from its own clock, which may tick during the call. The line is
        // therefore formatted for each second between the two readings, and one match is enough. A
        // header or a second entry added by the same call would match none of them.
        const std::string before = ReadBytes(m_strPath);
        const std::time_t from = std::time(nullptr);
        ASSERT_TRUE(log.Write(nKind, strText));
        const std::time_t to = std::time(nullptr);
        const std::string added = ReadBytes(m_strPath).substr(before.size());
        bool bMatched = false;
        for (std::time_t t = from; t <= to; ++t)
            bMatched = bMatched || added == Cp1250FromUtf8(FormatEventLogLine(nKind, strText, t));
        EXPECT_TRUE(bMatched) << added;
    }

    CTempFolder m_folder;
    std::string m_strPath = m_folder / "raport.log";
};

TEST_F(EventLogTest, LineFormatsOfEveryKind) {
    // 2024-07-01 10:30:05 UTC is 12:30:05 in Warsaw.
    const std::time_t when = 1719829805;
    EXPECT_EQ(FormatEventLogLine(EL_START, "", when),
              "2024-07-01 12:30:05\tUruchomienie programu\t\r\n");
    // Start and exit entries have a fixed text; the one passed in is dropped.
    EXPECT_EQ(FormatEventLogLine(EL_EXIT, "ignored", when),
              "2024-07-01 12:30:05\tZamknięcie programu\t\r\n");
    EXPECT_EQ(FormatEventLogLine(EL_WARNING,
                                 "Błędna data w systemie - rekord nie zostanie zapisany", when),
              "2024-07-01 12:30:05\tUwaga! Błędna data w systemie - rekord nie zostanie "
              "zapisany\t\r\n");
    EXPECT_EQ(FormatEventLogLine(EL_NOTE, "Wznowiono zapis do pliku: /dane/K1 - We01.dat", when),
              "2024-07-01 12:30:05\tWznowiono zapis do pliku: /dane/K1 - We01.dat\t\r\n");
    // A kind outside the known ones gives an empty string, not a line holding just a stamp.
    EXPECT_EQ(FormatEventLogLine(-1, "x", when), "");
    EXPECT_EQ(FormatEventLogLine(4, "x", when), "");
}

TEST_F(EventLogTest, NewLogGetsTheHeaderAndEntriesInCodePage1250) {
    CEventLog log;
    ASSERT_TRUE(log.Open(m_strPath, false));
    EXPECT_EQ(log.GetPath(), m_strPath);
    // The header is there as soon as the log is opened, before any entry.
    EXPECT_EQ(ReadBytes(m_strPath), "Czas zdarzenia       \tRodzaj zdarzenia\t\r\n");
    ExpectWritten(log, EL_START, "");
    ExpectWritten(log, EL_WARNING, "Błąd otwarcia pliku do zapisu: /dane/Żółw - We01.dat");
    ExpectWritten(log, EL_EXIT, "");
    // An unknown kind writes nothing.
    EXPECT_TRUE(log.Write(7, "x"));
    log.Close();

    const std::string bytes = ReadBytes(m_strPath);
    EXPECT_NE(bytes.find("\tUwaga! B\xB3\xB9\x64 otwarcia pliku do zapisu: /dane/\xAF\xF3\xB3w - "
                         "We01.dat\t\r\n"),
              std::string::npos);
    EXPECT_NE(bytes.find("\tZamkni\xEA\x63ie programu\t\r\n"), std::string::npos);
    // A stamp, a tab, one non-empty text without tabs or line ends, and a closing tab. getline
    // takes off the LF, and the loop checks and removes the CR before matching.
    const std::regex line("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\t[^\t\r\n]+\t");
    std::istringstream lines(bytes.substr(EL_HEADER.size()));
    std::string text;
    int nLines = 0;
    while (std::getline(lines, text)) {
        ASSERT_FALSE(text.empty());
        ASSERT_EQ(text.back(), '\r');
        text.pop_back();
        EXPECT_TRUE(std::regex_match(text, line)) << text;
        ++nLines;
    }
    // Three lines for four Write calls: the unknown kind reported success but left no line.
    EXPECT_EQ(nLines, 3);
}

TEST_F(EventLogTest, ReopenedLogAppendsWithoutASecondHeader) {
    {
        CEventLog log;
        ASSERT_TRUE(log.Open(m_strPath, false));
        log.Write(EL_START, "");
        log.Write(EL_EXIT, "");
    }
    const std::string first = ReadBytes(m_strPath);
    CEventLog log;
    ASSERT_TRUE(log.Open(m_strPath, false));
    ExpectWritten(log, EL_START, "");
    const std::string bytes = ReadBytes(m_strPath);
    EXPECT_EQ(bytes.substr(0, first.size()), first);
    // Searching from offset 1 passes over the header at offset 0, so a hit would be a second one.
    EXPECT_EQ(bytes.find("Czas zdarzenia", 1), std::string::npos);
}

// The log stays open for the whole run, yet every entry reaches the file its path names:
// after logrotate renamed it (with or without making an empty one in its place), after it
// was removed, and after its whole folder was removed. What the renamed file held stays
// there, and no later entry goes to it.
TEST_F(EventLogTest, EntryGoesToTheFileThePathNamesAfterRotationOrRemoval) {
    // The log gets a folder of its own, so that one case can remove the folder whole while the
    // rotated file beside it stays out of the way.
    const std::string strFolder = m_folder / "dane";
    const std::string strPath = strFolder + "/raport.log";
    const std::string strRotated = m_folder / "raport.log.1";
    struct Case {
        const char* pszName;
        // Run between two writes to the open log. An ASSERT failing inside it leaves just the
        // lambda, but the test still counts as failed.
        std::function<void()> fnChange;
    } cases[] = {
        {"renamed", [&] { ASSERT_EQ(rename(strPath.c_str(), strRotated.c_str()), 0); }},
        {"renamed, an empty file made in its place",
         [&] {
             ASSERT_EQ(rename(strPath.c_str(), strRotated.c_str()), 0);
             WriteBytes(strPath, "");
         }},
        {"removed", [&] { ASSERT_EQ(unlink(strPath.c_str()), 0); }},
        {"folder removed", [&] { std::filesystem::remove_all(strFolder); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Both are cleared for each case. A rotated file left by the case before would pass the
        // Exists check at the end and be compared with the wrong content.
        std::filesystem::remove_all(strFolder);
        std::filesystem::remove(strRotated);
        ASSERT_EQ(mkdir(strFolder.c_str(), 0755), 0);
        CEventLog log;
        ASSERT_TRUE(log.Open(strPath, false));
        ASSERT_TRUE(log.Write(EL_START, ""));
        // The header and the start entry, which is all a renamed file may hold from here on.
        const std::string before = ReadBytes(strPath);
        c.fnChange();
        ASSERT_TRUE(log.Write(EL_WARNING, "Błąd otwarcia pliku do zapisu: K1 - We01.dat"));
        ASSERT_TRUE(log.Write(EL_EXIT, ""));
        const std::string now = Utf8FromCp1250(ReadBytes(strPath));
        // A header and the two later entries, without the start entry: the file was begun anew.
        // With the folder gone this also means that Write had to make the folder again.
        const std::regex expected("Czas zdarzenia       \tRodzaj zdarzenia\t\r\n"
                                  "[-0-9: ]{19}\tUwaga! Błąd otwarcia pliku do zapisu: K1 - "
                                  "We01.dat\t\r\n"
                                  "[-0-9: ]{19}\tZamknięcie programu\t\r\n");
        EXPECT_TRUE(std::regex_match(now, expected)) << now;
        EXPECT_EQ(log.GetPath(), strPath);
        if (Exists(strRotated)) {
            EXPECT_EQ(ReadBytes(strRotated), before);
        }
    }
}

// A FIFO under the log's name is refused without waiting for a reader, both when the log is
// opened and when it reappears under the name of a log that was open.
TEST_F(EventLogTest, FifoUnderTheLogsNameIsRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo(m_strPath.c_str(), 0644), 0);
    CEventLog log;
    // Without a reader the open itself fails (ENXIO); with one it is refused as no file.
    EXPECT_FALSE(log.Open(m_strPath, false));
    EXPECT_EQ(log.GetLastError(), ENXIO);
    // A non-blocking open of a FIFO for reading succeeds even with no writer, so here the refusal
    // is for not being a regular file: EINVAL, not ENXIO.
    EXPECT_FALSE(log.Open(m_strPath, true));
    EXPECT_EQ(log.GetLastError(), EINVAL);
    // O_NONBLOCK keeps the test itself from waiting for a writer. The descriptor has to stay open
    // during the next Open, which then finds a reader.
    const int fdReader = open(m_strPath.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fdReader, 0);
    EXPECT_FALSE(log.Open(m_strPath, false));
    EXPECT_EQ(log.GetLastError(), EINVAL);
    close(fdReader);

    const std::string strLog = m_folder / "inny.log";
    ASSERT_TRUE(log.Open(strLog, false));
    // unlink takes away the name alone; the file lives on while the log holds it open, so the
    // entry can still be written there.
    ASSERT_EQ(unlink(strLog.c_str()), 0);
    ASSERT_EQ(mkfifo(strLog.c_str(), 0644), 0);
    EXPECT_TRUE(log.Write(EL_START, "")); // into the removed file: nowhere better to go
}

TEST_F(EventLogTest, ClosedLogWritesNothingAndHasNoPath) {
    CEventLog log;
    EXPECT_FALSE(log.Write(EL_START, ""));
    EXPECT_EQ(log.GetPath(), "");
    ASSERT_TRUE(log.Open(m_strPath, false));
    log.Close();
    EXPECT_FALSE(log.Write(EL_EXIT, ""));
    EXPECT_EQ(log.GetPath(), "");
    // Just the header from Open: the write after Close added nothing.
    EXPECT_EQ(ReadBytes(m_strPath), EL_HEADER);
}

TEST_F(EventLogTest, FailedOpenGivesTheErrorAndItsMessage) {
    CEventLog log;
    EXPECT_FALSE(log.Open(m_strPath, true)); // reading needs an existing file
    EXPECT_EQ(log.GetLastError(), ENOENT);
    EXPECT_EQ(log.GetPath(), "");
    EXPECT_FALSE(Exists(m_strPath));
    // Open does not create a missing folder, unlike a Write whose folder vanished after the log
    // had been opened.
    const std::string strMissingFolder = m_folder / "brak/raport.log";
    EXPECT_FALSE(log.Open(strMissingFolder, false));
    EXPECT_EQ(log.GetLastError(), ENOENT);
    EXPECT_EQ(EventLogOpenMessage(strMissingFolder, ENOENT), "Nie można otworzyć pliku rapotru " +
                                                                 strMissingFolder + ":\r\n" +
                                                                 std::strerror(ENOENT));
}

TEST_F(EventLogTest, WarningRaisesTheUnreadFlagEvenWithoutALog) {
    CAppCore core;
    core.LogWarning("Błędna data w systemie - rekord nie zostanie zapisany");
    EXPECT_TRUE(core.m_bLogWarning);
    // Lowered by hand so that the second check proves the flag is raised with an open log too.
    core.m_bLogWarning = false;
    ASSERT_TRUE(core.m_eventLog.Open(m_strPath, false));
    core.LogWarning("Błędna data w systemie - rekord nie zostanie zapisany");
    EXPECT_TRUE(core.m_bLogWarning);
    EXPECT_NE(ReadBytes(m_strPath).find("\tUwaga! B\xB3\xEA\x64na data"), std::string::npos);
}

TEST_F(EventLogTest, RunOpensTheLogInTheDataFolderAndClosesItAtExit) {
    CAppCore core;
    core.SetDataPath(m_folder.Path());
    ASSERT_TRUE(core.StartEventLog());
    EXPECT_EQ(core.m_eventLog.GetPath(), m_strPath);
    // Changing the data folder during the run leaves the log where it is.
    core.SetDataPath(m_folder / "inny");
    core.LogWarning("x");
    // Writes the exit entry before closing, which is why the last line expected below is there.
    core.StopEventLog();
    EXPECT_FALSE(core.m_eventLog.IsOpen());
    const std::string bytes = ReadBytes(m_strPath);
    const std::regex log("Czas zdarzenia {7}\tRodzaj zdarzenia\t\r\n"
                         "[-0-9: ]{19}\tUruchomienie programu\t\r\n"
                         "[-0-9: ]{19}\tUwaga! x\t\r\n"
                         "[-0-9: ]{19}\tZamkni\xEA\x63ie programu\t\r\n");
    EXPECT_TRUE(std::regex_match(bytes, log)) << bytes;
}

TEST_F(EventLogTest, EmptyDataFolderLeavesTheLogClosed) {
    CAppCore core;
    // The machine may have such a file already, so the test compares before and after instead of
    // expecting none.
    const bool bRootLogBefore = Exists("/raport.log");
    EXPECT_FALSE(core.StartEventLog());
    EXPECT_EQ(core.m_eventLog.GetLastError(), ENOENT);
    EXPECT_EQ(core.EventLogPath(), "/raport.log");
    EXPECT_EQ(Exists("/raport.log"), bRootLogBefore);
    // Stopping must also work when the start failed and no log is open.
    core.StopEventLog();
}

// The disk fills up in the middle of an entry: the entry goes in whole or not at all, so the
// next one starts a line of its own. The same for the header of a new log.
TEST_F(EventLogTest, EntryCutShortByAFullDiskIsTakenBack) {
    CEventLog log;
    ASSERT_TRUE(log.Open(m_strPath, false));
    ASSERT_TRUE(log.Write(EL_START, ""));
    const std::string before = ReadBytes(m_strPath);
    const std::string strNewLog = m_folder / "nowy.log";
    // The size limit holds for a whole process, and a lowered hard limit can't be raised again
    // without privilege, so it is set in a child. Exit code 1 means the cut entry was reported as
    // written, 2 that the new log did not open.
    const int status = RunInChild([&] {
        // By default this signal ends the process at the limit; ignored, it lets the write fail
        // with an error the log can handle.
        signal(SIGXFSZ, SIG_IGN);
        // Room for 20 bytes more: the 19 characters of the stamp and its tab, so the entry is cut
        // just before its text.
        const rlim_t nLimit = before.size() + 20;
        rlimit limit{nLimit, nLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        if (log.Write(EL_WARNING, "Błąd otwarcia pliku do zapisu: /dane/Chłodnia - We04 (PC).dat"))
            return 1;
        // The header is 41 bytes long, so 20 cut it inside the first heading. Open still succeeds,
        // and the file must end up empty rather than with half a header.
        limit = {20, 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        CEventLog newLog;
        return newLog.Open(strNewLog, false) ? 0 : 2;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(m_strPath), before);
    // The parent has no limit, so its entry goes through, and it must begin right after the last
    // whole line.
    ExpectWritten(log, EL_EXIT, "");
    EXPECT_EQ(ReadBytes(strNewLog), "");
}

// Warnings from several acquisition threads at once: every entry is one whole line.
TEST_F(EventLogTest, EntriesFromSeveralThreadsNeverInterleave) {
    CEventLog log;
    ASSERT_TRUE(log.Open(m_strPath, false));
    constexpr int THREADS = 4;
    constexpr int ENTRIES = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // t is captured by value because the loop changes it while threads run. The log is shared
        // by reference, so all threads are joined before it is closed.
        threads.emplace_back([&log, t] {
            // The digit and the repeated letter both come from t (K2 goes with 200 times "c"),
            // which makes a mix of two entries visible.
            const std::string text = "Błąd otwarcia pliku do zapisu: /dane/K" + std::to_string(t) +
                                     " - " + std::string(200, static_cast<char>('a' + t)) + ".dat";
            for (int i = 0; i < ENTRIES; ++i)
                log.Write(EL_WARNING, text);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    log.Close();

    std::istringstream lines(ReadBytes(m_strPath).substr(EL_HEADER.size()));
    // The letter group and 199 repeats of it make up the 200 characters, so one foreign letter
    // breaks the match. The CR is part of the pattern because getline removes just the LF.
    const std::regex line("[-0-9: ]{19}\tUwaga! B\xB3\xB9\x64 otwarcia pliku do zapisu: /dane/"
                          "K([0-3]) - ([a-d])\\2{199}\\.dat\t\r");
    int nLines = 0;
    std::string text;
    while (std::getline(lines, text)) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(text, match, line)) << text;
        // Digit and letter must name the same thread: for K2, 2 equals 'c' - 'a'.
        EXPECT_EQ(match[1].str()[0] - '0', match[2].str()[0] - 'a');
        ++nLines;
    }
    // 4 * 300 = 1200 lines; a lost entry would pass the pattern check but not this count.
    EXPECT_EQ(nLines, THREADS * ENTRIES);
}

} // namespace
