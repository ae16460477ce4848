#include "data/DataFileWriter.h"

#include "config/CodePage.h"
#include "data/DatRecord.h"
#include "support/RecordingContextFake.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace std::string_literals;

// 2024-07-01 12:30:00 in Warsaw (summer time) is 10:30:00 UTC, 1719829800.
constexpr std::string_view TIME_BYTES = "\x28\x85\x82\x66";

LogRecord MemoryRecord() {
    LogRecord record;
    record.number = 5;
    record.valid = 1;
    record.year = 2024;
    record.month = 7;
    record.day = 1;
    record.hour = 12;
    record.minute = 30;
    record.second = 0;
    LogEntry* e = record.entries;
    e[0] = {.present = 1,
            .kind = KIND_HUMIDITY,
            .tValid = 1,
            .rhValid = 1,
            .serial = 0x12345,
            .t1 = 231,
            .t2 = -5,
            .rh1 = 456,
            .rh2 = 1000,
            .mode = MODE_SMP};
    e[1] = {.present = 1,
            .kind = KIND_HUMIDITY,
            .tValid = 1,
            .rhValid = 0,
            .serial = 7,
            .t1 = -300,
            .rh1 = 999,
            .mode = MODE_RNG};
    e[2] = {.present = 1,
            .kind = KIND_PRESSURE,
            .pValid = 1,
            .serial = 512,
            .p1 = 10132,
            .p2 = -10132,
            .formatA = 1,
            .formatB = 1,
            .mode = MODE_AVG};
    // Absent inputs keep their kind and mode; their values are written as they come.
    e[3] = {
        .present = 0, .kind = KIND_PRESSURE, .pValid = 1, .p1 = 5, .formatA = 1, .mode = MODE_RNG};
    e[4] = {.present = 0, .kind = KIND_HUMIDITY, .t1 = 12, .mode = MODE_SMP};
    e[5] = {.present = 1,
            .kind = KIND_PRESSURE,
            .pValid = 0,
            .serial = 65536 + 3,
            .p1 = 7,
            .formatA = 0,
            .formatB = 1,
            .mode = MODE_SMP};
    return record;
}

class DataFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
        m_context.SetDataPath(m_folder.Path());
        for (int i = 0; i < INPUT_COUNT; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "We%02d", i + 1);
            m_names[i] = name;
        }
        m_writer.Connect(m_context, "K1", m_names);
    }

    std::string FilePath(int nInput, bool bPcSide, const char* pszExt) const {
        return m_folder / ("K1 - " + m_names[nInput] + (bPcSide ? " (PC)" : "") + pszExt);
    }
    // The logged entries as raport.log lines show them, so that expectations read like the log.
    int CountInLog(std::string_view text) const {
        std::string log;
        for (const std::string& warning : m_context.Warnings())
            log += "\tUwaga! " + warning + "\t\r\n";
        for (const std::string& note : m_context.Notes())
            log += "\t" + note + "\t\r\n";
        int n = 0;
        for (auto pos = log.find(text); pos != std::string::npos; pos = log.find(text, pos + 1))
            ++n;
        return n;
    }

    CTempFolder m_folder;
    CRecordingContextFake m_context;
    std::string m_names[INPUT_COUNT];
    CDataFileWriter m_writer;
};

TEST_F(DataFileWriterTest, FileNamesJoinFolderConcentratorInputAndSuffix) {
    EXPECT_EQ(DataFileName("/home/anna/orvex", "K1", "T3", true, ".dat"),
              "/home/anna/orvex/K1 - T3 (PC).dat");
    EXPECT_EQ(DataFileName("/home/anna/orvex", "Chłodnia", "Próbka", false, ".txt"),
              "/home/anna/orvex/Chłodnia - Próbka.txt");
    for (const auto& [pszName, bSafe] : {std::pair{"K1", true},
                                         {"..", true},
                                         {"Hala ;A", true},
                                         {"../poza", false},
                                         {"a/b", false}})
        EXPECT_EQ(IsSafeFileNamePart(pszName), bSafe) << pszName;
    EXPECT_FALSE(IsSafeFileNamePart("a\0b"s));
}

TEST_F(DataFileWriterTest, MemoryRecordGoesToSixteenDatFilesByteForByte) {
    const LinkStatus status = m_writer.WriteDat(MemoryRecord(), false);
    EXPECT_EQ(status.code, LS_OK);
    EXPECT_EQ(status.extra, 0);
    const std::string t(TIME_BYTES);
    const std::string expected[] = {
        t + "\x07\x45\x23\xe7\x00\xfb\xff\xc8\x01\xe8\x03"s,
        t + "\x0d\x07\x00\xd4\xfe\x00\x00\xe7\x03\x00\x00"s,
        t + "\xb7\x00\x02\x94\x27\x6c\xd8\x00\x00\x00\x00"s,
        t + "\x88\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00"s,
        t + "\x00\x00\x00\x0c\x00\x00\x00\x00\x00\x00\x00"s,
        t + "\xa1\x03\x00\x07\x00\x00\x00\x00\x00\x00\x00"s,
        t + "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"s,
    };
    for (int i = 0; i < INPUT_COUNT; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ReadBytes(FilePath(i, false, ".dat")), expected[std::min(i, 6)]);
        EXPECT_FALSE(Exists(FilePath(i, true, ".dat")));
    }
    // A record of another instant is appended and rewrites nothing.
    LogRecord later = MemoryRecord();
    later.minute = 45;
    ASSERT_EQ(m_writer.WriteDat(later, false).code, LS_OK);
    EXPECT_EQ(ReadBytes(FilePath(0, false, ".dat")).substr(0, DAT_RECORD_SIZE), expected[0]);
    EXPECT_EQ(ReadBytes(FilePath(0, false, ".dat")).size(), 2 * DAT_RECORD_SIZE);
    EXPECT_TRUE(m_context.Warnings().empty());
}

// Every start reads the whole logging memory again, and a manual read meets what the
// background download wrote: a .dat file takes no second record of an instant it holds,
// whoever wrote the first (this writer, or another in an earlier run). A record it lacks is
// appended even when it is older than the file's last (a concentrator clock set back).
TEST_F(DataFileWriterTest, DatFileTakesNoSecondRecordOfAnInstantItHolds) {
    const auto At = [](int nHour, int nMinute) {
        LogRecord record = MemoryRecord();
        record.hour = nHour;
        record.minute = nMinute;
        return record;
    };
    {
        CDataFileWriter earlierRun;
        earlierRun.Connect(m_context, "K1", m_names);
        for (const int nMinute : {0, 15, 30})
            ASSERT_EQ(earlierRun.WriteDat(At(12, nMinute), false).code, LS_OK);
    }
    struct Case {
        const char* pszName;
        int nHour;
        int nMinute;
        bool bAppended;
    } cases[] = {
        {"the file's last instant", 12, 30, false},  {"an older instant it holds", 12, 0, false},
        {"an older instant it lacks", 11, 45, true}, {"a later instant", 12, 45, true},
        {"the later one again", 12, 45, false},      {"the older one again", 11, 45, false},
    };
    std::size_t nRecords = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const DatWriteResult result = m_writer.WriteDat(At(c.nHour, c.nMinute), false, ALL_INPUTS);
        EXPECT_EQ(result.status.code, LS_OK);
        EXPECT_EQ(result.written, c.bAppended ? ALL_INPUTS : 0);
        EXPECT_EQ(result.held, c.bAppended ? 0 : ALL_INPUTS);
        nRecords += c.bAppended;
        EXPECT_EQ(ReadBytes(FilePath(0, false, ".dat")).size(), nRecords * DAT_RECORD_SIZE);
        EXPECT_EQ(ReadBytes(FilePath(15, false, ".dat")).size(), nRecords * DAT_RECORD_SIZE);
    }
    // Memory and PC-side records live in files of their own.
    EXPECT_EQ(m_writer.WriteDat(At(12, 0), true, ALL_INPUTS).written, ALL_INPUTS);
    EXPECT_TRUE(m_context.Warnings().empty());
}

// What the writer knows of a file follows the file: removed, cut short, or appended to by
// another program (a second recorder on the same folder), it is read again.
TEST_F(DataFileWriterTest, FileChangedBehindTheWritersBackIsReadAgain) {
    LogRecord record = MemoryRecord();
    ASSERT_EQ(m_writer.WriteDat(record, false).code, LS_OK);
    ASSERT_EQ(unlink(FilePath(0, false, ".dat").c_str()), 0);
    ASSERT_EQ(truncate(FilePath(1, false, ".dat").c_str(), 0), 0);
    EXPECT_EQ(m_writer.WriteDat(record, false, ALL_INPUTS).written, 0b11);
    EXPECT_EQ(ReadBytes(FilePath(0, false, ".dat")).size(), DAT_RECORD_SIZE);
    EXPECT_EQ(ReadBytes(FilePath(1, false, ".dat")).size(), DAT_RECORD_SIZE);

    record.minute = 45;
    CDataFileWriter other;
    other.Connect(m_context, "K1", m_names);
    ASSERT_EQ(other.WriteDat(record, false, 0b100).written, 0b100);
    EXPECT_EQ(m_writer.WriteDat(record, false, ALL_INPUTS).held, 0b100);
    EXPECT_EQ(ReadBytes(FilePath(2, false, ".dat")).size(), 2 * DAT_RECORD_SIZE);
}

// A FIFO that has taken a data file's name would hold the acquisition thread in open() for
// as long as nobody reads it: it is refused at once, like a file that cannot be opened.
TEST_F(DataFileWriterTest, FifoInPlaceOfADataFileIsRefusedAtOnce) {
    const std::string strDat = FilePath(2, false, ".dat");
    const std::string strTxt = FilePath(3, true, ".txt");
    ASSERT_EQ(mkfifo(strDat.c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(strTxt.c_str(), 0644), 0);
    const DatWriteResult result = m_writer.WriteDat(MemoryRecord(), false, ALL_INPUTS);
    EXPECT_EQ(result.status, (LinkStatus{LS_SYSTEM, EINVAL}));
    EXPECT_EQ(result.failed, 0b100);
    EXPECT_EQ(m_writer.WriteTxt(MemoryRecord(), true).code, LS_SYSTEM);
    EXPECT_EQ(CountInLog("\tUwaga! Błąd otwarcia pliku do zapisu: " + strDat + "\t\r\n"), 1);
    EXPECT_EQ(CountInLog("\tUwaga! Błąd otwarcia pliku do zapisu: " + strTxt + "\t\r\n"), 1);
    EXPECT_EQ(ReadBytes(FilePath(4, true, ".txt")).size(),
              TXT_HEADER.size() + FormatTxtLine(MemoryRecord(), 4).size());
}

TEST_F(DataFileWriterTest, PcRecordGoesToPcDatAndTxtFiles) {
    InputReading inputs[INPUT_COUNT] = {};
    inputs[0] = {.input = 0,
                 .kind = KIND_HUMIDITY,
                 .present = 1,
                 .serial = 74565,
                 .rh = 456,
                 .t = -5,
                 .dewPoint = -100};
    inputs[1] = {.input = 1,
                 .kind = KIND_PRESSURE,
                 .present = 1,
                 .formatA = 1,
                 .formatB = 0,
                 .serial = 9,
                 .pressure = 10132};
    inputs[2] = {.input = 2, .kind = KIND_PRESSURE, .present = 0};
    const LogRecord record = BuildPcRecord(inputs, 1719829800);

    EXPECT_EQ(m_writer.WriteDat(record, true).code, LS_OK);
    EXPECT_EQ(m_writer.WriteTxt(record, true).code, LS_OK);
    const std::string t(TIME_BYTES);
    EXPECT_EQ(ReadBytes(FilePath(0, true, ".dat")),
              t + "\x47\x45\x23\xfb\xff\x00\x00\xc8\x01\x00\x00"s);
    EXPECT_EQ(ReadBytes(FilePath(1, true, ".dat")),
              t + "\xc7\x09\x00\x94\x27\x00\x00\x00\x00\x00\x00"s);
    EXPECT_EQ(ReadBytes(FilePath(2, true, ".dat")),
              t + "\xc0\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"s);
    EXPECT_EQ(ReadBytes(FilePath(15, true, ".dat")),
              t + "\x40\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"s);

    const std::string header = "Data i czas\tNr seryjny\tTyp\tT1\tT2\tRH1\tRH2\tP1\tP2\r\n";
    const std::string humidity =
        "2024.07.01 12:30:00\t74565\tPC\t-0,5\t----\t45,6\t----\t----\t----\r\n";
    const std::string pressure =
        "2024.07.01 12:30:00\t9\tPC\t----\t----\t----\t----\t10,132 \t----\r\n";
    const std::string absent =
        "2024.07.01 12:30:00\t----\t----\t----\t----\t----\t----\t----\t----\r\n";
    EXPECT_EQ(ReadBytes(FilePath(0, true, ".txt")), header + humidity);
    EXPECT_EQ(ReadBytes(FilePath(1, true, ".txt")), header + pressure);
    EXPECT_EQ(ReadBytes(FilePath(2, true, ".txt")), header + absent);
    // The header goes only into a file that did not exist; an existing empty file gets none.
    WriteBytes(FilePath(3, true, ".txt"), "");
    m_writer.WriteTxt(record, true);
    EXPECT_EQ(ReadBytes(FilePath(0, true, ".txt")), header + humidity + humidity);
    EXPECT_EQ(ReadBytes(FilePath(3, true, ".txt")), absent);
}

TEST_F(DataFileWriterTest, TxtLinesOfEveryKindFormatAndMode) {
    const std::string date = "2024.07.01 12:30:00\t";
    const auto pressure = [](std::int32_t a, std::int32_t b, std::int32_t p1, std::int32_t p2) {
        return LogEntry{.present = 1,
                        .kind = KIND_PRESSURE,
                        .pValid = 1,
                        .serial = 512,
                        .p1 = p1,
                        .p2 = p2,
                        .formatA = a,
                        .formatB = b,
                        .mode = MODE_SMP};
    };
    struct Case {
        const char* pszName;
        LogEntry entry;
        const char* pszLine;
    } cases[] = {
        {"flags A and B: tenths", pressure(1, 1, 10132, -10132),
         "512\tSMP\t----\t----\t----\t----\t1013,2 \t-1013,2 \r\n"},
        {"flag A: thousandths", pressure(1, 0, 10132, -10132),
         "512\tSMP\t----\t----\t----\t----\t10,132 \t-10,132 \r\n"},
        {"flag B: whole numbers", pressure(0, 1, 10132, -10132),
         "512\tSMP\t----\t----\t----\t----\t10132 \t-10132 \r\n"},
        {"no flag: hundredths", pressure(0, 0, 10132, -5),
         "512\tSMP\t----\t----\t----\t----\t101,32 \t-0,05 \r\n"},
        {"pressure not valid",
         {.present = 1, .kind = KIND_PRESSURE, .pValid = 0, .serial = 1, .p1 = 5, .mode = 1},
         "1\tRNG\t----\t----\t----\t----\t----\t----\r\n"},
        {"PC pressure has no second value",
         {.present = 1,
          .kind = KIND_PRESSURE,
          .pValid = 1,
          .serial = 2,
          .p1 = 5,
          .p2 = 6,
          .formatA = 1,
          .formatB = 1,
          .mode = MODE_PC},
         "2\tPC\t----\t----\t----\t----\t0,5 \t----\r\n"},
        {"humidity and temperature, validity flags not looked at",
         {.present = 1,
          .kind = KIND_HUMIDITY,
          .serial = 70000,
          .t1 = 231,
          .t2 = -5,
          .rh1 = 0,
          .rh2 = 1000,
          .mode = MODE_AVG},
         "70000\tAVG\t23,1\t-0,5\t0,0\t100,0\t----\t----\r\n"},
        {"unknown mode",
         {.present = 1, .kind = KIND_HUMIDITY, .serial = 3, .t1 = -231, .mode = 7},
         "3\t----\t-23,1\t0,0\t0,0\t0,0\t----\t----\r\n"},
        {"absent input",
         {.present = 0, .kind = KIND_HUMIDITY, .serial = 4, .t1 = 1},
         "----\t----\t----\t----\t----\t----\t----\t----\r\n"},
    };
    LogRecord record = MemoryRecord();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        record.entries[9] = c.entry;
        EXPECT_EQ(FormatTxtLine(record, 9), date + c.pszLine);
    }
}

// A user made a data file read-only: that append fails and is logged, the permission is
// given back, and the next append succeeds.
TEST_F(DataFileWriterTest, ReadOnlyDataFileFailsOnceIsLoggedAndRecovers) {
    for (const char* pszExt : {".dat", ".txt"}) {
        SCOPED_TRACE(pszExt);
        const bool bDat = std::string_view(pszExt) == ".dat";
        const std::string strPath = FilePath(4, bDat ? false : true, pszExt);
        WriteBytes(strPath, "");
        ASSERT_EQ(chmod(strPath.c_str(), 0444), 0);
        m_context.ClearLog();
        LinkStatus status;
        {
            CPermissionsApply permissions;
            status = bDat ? m_writer.WriteDat(MemoryRecord(), false)
                          : m_writer.WriteTxt(MemoryRecord(), true);
        }
        EXPECT_EQ(status.code, LS_SYSTEM);
        EXPECT_EQ(status.extra, EACCES);
        EXPECT_FALSE(m_context.Warnings().empty());
        EXPECT_EQ(CountInLog("\tUwaga! Błąd otwarcia pliku do zapisu: " + strPath + "\t\r\n"), 1);
        struct stat st {};
        ASSERT_EQ(stat(strPath.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0600, 0600u);
        EXPECT_EQ(ReadBytes(strPath), "");
        EXPECT_FALSE(ReadBytes(FilePath(5, !bDat, pszExt)).empty());

        CPermissionsApply permissions;
        EXPECT_EQ((bDat ? m_writer.WriteDat(MemoryRecord(), false)
                        : m_writer.WriteTxt(MemoryRecord(), true))
                      .code,
                  LS_OK);
        EXPECT_FALSE(ReadBytes(strPath).empty());
    }
}

// A file stays unwritable (a folder has taken its name) through many appends: it is warned
// about once, the caller learns which input failed and can retry that one alone, and when
// the file works again a plain entry says so. Failing again starts a new episode.
TEST_F(DataFileWriterTest, FileThatStaysUnwritableIsReportedOncePerEpisode) {
    constexpr int ATTEMPTS = 10;
    constexpr InputSet INPUT_5 = 1u << 4;
    for (const char* pszExt : {".dat", ".txt"}) {
        SCOPED_TRACE(pszExt);
        const bool bDat = std::string_view(pszExt) == ".dat";
        const std::string strPath = FilePath(4, !bDat, pszExt);
        // The status, and the inputs whose file did not take the record (.dat only).
        const auto append = [&](InputSet inputs) {
            if (!bDat)
                return std::pair{m_writer.WriteTxt(MemoryRecord(), true, inputs), inputs};
            const DatWriteResult result = m_writer.WriteDat(MemoryRecord(), false, inputs);
            return std::pair{result.status, result.failed};
        };
        const std::string strWarning =
            "\tUwaga! Błąd otwarcia pliku do zapisu: " + strPath + "\t\r\n";
        const std::string strNote = "\tWznowiono zapis do pliku: " + strPath + "\t\r\n";
        const int nWarningsBefore = CountInLog("\tUwaga! ");
        ASSERT_EQ(mkdir(strPath.c_str(), 0755), 0);
        for (int i = 0; i < ATTEMPTS; ++i) {
            const auto [status, failed] = append(i == 0 ? ALL_INPUTS : INPUT_5);
            EXPECT_EQ(status.code, LS_SYSTEM);
            EXPECT_EQ(status.extra, EISDIR);
            EXPECT_EQ(failed, bDat ? INPUT_5 : failed);
        }
        EXPECT_EQ(CountInLog(strWarning), 1);
        EXPECT_EQ(CountInLog("\tUwaga! "), nWarningsBefore + 1);
        if (bDat) {
            EXPECT_EQ(ReadBytes(FilePath(0, false, pszExt)).size(), DAT_RECORD_SIZE);
        }

        ASSERT_EQ(rmdir(strPath.c_str()), 0);
        const auto [status, failed] = append(INPUT_5);
        EXPECT_EQ(status.code, LS_OK);
        EXPECT_EQ(failed, bDat ? 0 : INPUT_5);
        append(INPUT_5);
        EXPECT_EQ(CountInLog(strNote), 1);
        // The .dat file takes the record once; the .txt writer appends what it is given.
        EXPECT_EQ(ReadBytes(strPath).size(),
                  bDat ? DAT_RECORD_SIZE
                       : TXT_HEADER.size() + 2 * FormatTxtLine(MemoryRecord(), 4).size());

        ASSERT_EQ(unlink(strPath.c_str()), 0);
        ASSERT_EQ(mkdir(strPath.c_str(), 0755), 0);
        append(ALL_INPUTS);
        append(ALL_INPUTS);
        EXPECT_EQ(CountInLog(strWarning), 2);
        ASSERT_EQ(rmdir(strPath.c_str()), 0);
    }
}

TEST_F(DataFileWriterTest, UnwritableFolderFailsEveryInput) {
    ASSERT_EQ(chmod(m_folder.Path().c_str(), 0555), 0);
    CPermissionsApply permissions;
    const LinkStatus dat = m_writer.WriteDat(MemoryRecord(), false);
    const LinkStatus txt = m_writer.WriteTxt(MemoryRecord(), true);
    EXPECT_EQ(dat.code, LS_SYSTEM);
    EXPECT_EQ(dat.extra, EACCES);
    EXPECT_EQ(txt.code, LS_SYSTEM);
    EXPECT_EQ(txt.extra, EACCES);
    EXPECT_EQ(CountInLog("\tUwaga! Błąd otwarcia pliku do zapisu: "), 32);
    EXPECT_EQ(CountInLog("K1 - We16.dat\t\r\n"), 1);
    EXPECT_EQ(CountInLog("K1 - We16 (PC).txt\t\r\n"), 1);
}

// A "/" in a name would put the file outside the data folder: that input fails like a
// file that cannot be opened, the others are written.
TEST_F(DataFileWriterTest, NameLeadingOutOfTheDataFolderIsAFailedOpen) {
    const std::string strInside = m_folder / "dane";
    ASSERT_EQ(mkdir(strInside.c_str(), 0755), 0);
    m_context.SetDataPath(strInside);
    std::string names[INPUT_COUNT];
    std::copy(std::begin(m_names), std::end(m_names), names);
    names[3] = "../poza";
    m_writer.Connect(m_context, "K1", names);

    const LinkStatus status = m_writer.WriteDat(MemoryRecord(), false);
    EXPECT_EQ(status.code, LS_SYSTEM);
    EXPECT_EQ(status.extra, EINVAL);
    EXPECT_FALSE(Exists(m_folder / "poza.dat"));
    EXPECT_EQ(
        CountInLog("Uwaga! Błąd otwarcia pliku do zapisu: " + strInside + "/K1 - ../poza.dat\t"),
        1);
    EXPECT_TRUE(Exists(strInside + "/K1 - We05.dat"));

    m_writer.Connect(m_context, "../K1", m_names);
    EXPECT_EQ(m_writer.WriteTxt(MemoryRecord(), true).extra, EINVAL);
    EXPECT_EQ(CountInLog("Uwaga! Błąd otwarcia pliku do zapisu: " + strInside + "/../K1 - "), 16);
    EXPECT_FALSE(Exists(m_folder / "K1 - We01 (PC).txt"));
}

// Input names left empty in a hand-edited configuration would all meet in one file; each
// such input keeps a file of its own under its default name.
TEST_F(DataFileWriterTest, EmptyInputNameBecomesTheDefaultName) {
    const std::string names[INPUT_COUNT] = {"", "Hala", ""};
    m_writer.Connect(m_context, "Chłodnia", names);
    ASSERT_EQ(m_writer.WriteDat(MemoryRecord(), false).code, LS_OK);
    ASSERT_EQ(m_writer.WriteTxt(MemoryRecord(), true).code, LS_OK);
    EXPECT_FALSE(Exists(m_folder / "Chłodnia - .dat"));
    EXPECT_FALSE(Exists(m_folder / "Chłodnia -  (PC).txt"));
    EXPECT_EQ(ReadBytes(m_folder / "Chłodnia - Hala.dat").size(), DAT_RECORD_SIZE);
    for (const int nInput : {1, 3, 4, 16}) {
        char name[8];
        std::snprintf(name, sizeof name, "We%02d", nInput);
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadBytes(m_folder / ("Chłodnia - "s + name + ".dat")).size(), DAT_RECORD_SIZE);
        EXPECT_EQ(ReadBytes(m_folder / ("Chłodnia - "s + name + " (PC).txt")),
                  std::string(TXT_HEADER) + FormatTxtLine(MemoryRecord(), nInput - 1));
    }
}

TEST_F(DataFileWriterTest, EmptyDataFolderFailsInsteadOfWritingToTheRoot) {
    m_context.SetDataPath("");
    const LinkStatus status = m_writer.WriteDat(MemoryRecord(), false);
    EXPECT_EQ(status.code, LS_SYSTEM);
    EXPECT_EQ(status.extra, ENOENT);
    EXPECT_FALSE(Exists("/K1 - We01.dat"));
    EXPECT_EQ(CountInLog("Uwaga! Błąd otwarcia pliku do zapisu: /K1 - We01.dat"), 1);
}

// A concentrator clock that ran ahead to 2040, or was reset to 1950, gives records that the
// 32-bit time of a .dat file cannot hold. Each is refused before any file is touched, the
// caller learns that retrying is of no use, and the log gets one warning when it starts (and
// when its cause changes), not one per record, and one entry when records fit again. Memory
// and PC-side records are told apart.
TEST_F(DataFileWriterTest, DatesAFileCannotHoldAreRefusedWithOneWarningPerEpisode) {
    const auto At = [](int nYear, int nMinute) {
        LogRecord record = MemoryRecord();
        record.year = nYear;
        record.minute = nMinute;
        return record;
    };
    const std::string strFirst = FilePath(0, false, ".dat");
    const std::string strNote =
        "\tData rekordu znów poprawna, wznowiono zapis do pliku: " + strFirst + "\t\r\n";
    struct Step {
        int nYear;
        bool bPcSide;
        int nWarnings; // in the log after the step
        int nNotes;
    } steps[] = {
        {2040, false, 1, 0}, {2040, false, 1, 0},
        {2041, false, 1, 0}, {1950, false, 2, 0}, // another cause
        {1960, false, 2, 0}, {2024, false, 2, 1}, // fits again
        {2024, false, 2, 1}, {2040, false, 3, 1}, // a new episode
        {2040, true, 4, 1},                       // the PC clock is another matter
    };
    int nMinute = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.nYear) + (step.bPcSide ? " PC" : ""));
        const DatWriteResult result =
            m_writer.WriteDat(At(step.nYear, nMinute++), step.bPcSide, ALL_INPUTS);
        const bool bFits = step.nYear == 2024;
        EXPECT_EQ(result.bDateRefused, !bFits);
        EXPECT_EQ(result.status.code, bFits ? LS_OK : LS_SYSTEM);
        EXPECT_EQ(result.written, bFits ? ALL_INPUTS : 0);
        EXPECT_EQ(result.failed, 0);
        EXPECT_EQ(CountInLog("\tUwaga! Błąd konwersji daty"), step.nWarnings);
        EXPECT_EQ(CountInLog(strNote), step.nNotes);
    }
    // Nothing but the records that fit reached a file, and no file was made for the others.
    EXPECT_EQ(
        CountInLog("\tUwaga! Błąd konwersji daty przy zapisie do pliku: " + strFirst + "\t\r\n"),
        3);
    EXPECT_EQ(ReadBytes(strFirst).size(), 2 * DAT_RECORD_SIZE);
    EXPECT_FALSE(Exists(FilePath(0, true, ".dat")));
}

// The disk fills up in the middle of a record: the torn part is taken back so the records
// after it still line up, and the failure is reported.
TEST_F(DataFileWriterTest, FullDiskLeavesNoTornRecord) {
    ASSERT_EQ(m_writer.WriteDat(MemoryRecord(), false).code, LS_OK);
    const int status = RunInChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{20, 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        m_context.ClearLog();
        LogRecord later = MemoryRecord();
        later.minute = 45;
        const LinkStatus result = m_writer.WriteDat(later, false);
        if (result.code != LS_SYSTEM || m_context.Warnings().empty())
            return 1;
        for (int i = 0; i < INPUT_COUNT; ++i) {
            if (ReadBytes(FilePath(i, false, ".dat")).size() != DAT_RECORD_SIZE)
                return 2;
        }
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The disk is full at the first append to a new .txt file: the file is not left behind
// empty, so the first append that succeeds still begins it with the header.
TEST_F(DataFileWriterTest, NewTxtFileCutShortIsRemovedAndLaterGetsItsHeader) {
    const int status = RunInChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{20, 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        if (m_writer.WriteTxt(MemoryRecord(), true).code != LS_SYSTEM)
            return 1;
        for (int i = 0; i < INPUT_COUNT; ++i) {
            if (Exists(FilePath(i, true, ".txt")))
                return 2;
        }
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    ASSERT_EQ(m_writer.WriteTxt(MemoryRecord(), true).code, LS_OK);
    EXPECT_EQ(ReadBytes(FilePath(0, true, ".txt")),
              std::string(TXT_HEADER) + FormatTxtLine(MemoryRecord(), 0));
}

TEST_F(DataFileWriterTest, UnconnectedWriterWritesNothing) {
    CDataFileWriter writer;
    EXPECT_EQ(writer.WriteDat(MemoryRecord(), false).code, LS_INTERNAL);
    EXPECT_EQ(writer.WriteTxt(MemoryRecord(), true).code, LS_INTERNAL);
}

// The acquisition thread and a memory download append the same records to the same files at
// once: every .dat file gets each instant once and whole, every .txt line stays whole, and a
// new .txt file gets exactly one header.
TEST_F(DataFileWriterTest, AppendsFromTwoThreadsStayWholeAndTakeEachInstantOnce) {
    constexpr int RECORDS = 150;
    const auto Nth = [](int n) {
        LogRecord record = MemoryRecord();
        record.minute = 30 + n / 60;
        record.second = n % 60;
        return record;
    };
    const auto append = [&] {
        for (int n = 0; n < RECORDS; ++n) {
            m_writer.WriteDat(Nth(n), false);
            m_writer.WriteTxt(Nth(n), false);
        }
    };
    std::thread acquisition(append);
    std::thread download(append);
    acquisition.join();
    download.join();

    std::uint8_t bytes[DAT_RECORD_SIZE];
    for (int i = 0; i < INPUT_COUNT; ++i) {
        SCOPED_TRACE(i);
        const std::string dat = ReadBytes(FilePath(i, false, ".dat"));
        ASSERT_EQ(dat.size(), RECORDS * DAT_RECORD_SIZE);
        std::vector<std::int32_t> times;
        for (std::size_t pos = 0; pos < dat.size(); pos += DAT_RECORD_SIZE) {
            const std::int32_t time =
                DecodeDatRecord(reinterpret_cast<const std::uint8_t*>(dat.data() + pos)).time;
            times.push_back(time);
            EncodeDatRecord(MakeDatRecord(time, MemoryRecord().entries[i]), bytes);
            ASSERT_EQ(dat.compare(pos, DAT_RECORD_SIZE, reinterpret_cast<const char*>(bytes),
                                  DAT_RECORD_SIZE),
                      0);
        }
        std::sort(times.begin(), times.end());
        for (int n = 0; n < RECORDS; ++n)
            ASSERT_EQ(times[static_cast<std::size_t>(n)], 1719829800 + n);

        std::vector<std::string> expected;
        for (int n = 0; n < 2 * RECORDS; ++n)
            expected.push_back(FormatTxtLine(Nth(n / 2), i));
        const std::string txt = ReadBytes(FilePath(i, false, ".txt"));
        ASSERT_TRUE(txt.starts_with(TXT_HEADER));
        std::vector<std::string> lines;
        for (std::size_t pos = TXT_HEADER.size(); pos < txt.size();) {
            const std::size_t end = txt.find("\r\n", pos) + 2;
            lines.push_back(txt.substr(pos, end - pos));
            pos = end;
        }
        std::sort(lines.begin(), lines.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(lines, expected);
    }
}

} // namespace
