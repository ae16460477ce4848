/*
 * Builds small .dat files in a temporary folder, loads them through CDatTable and compares the
 * resulting order, visibility, return values and log messages with expected ones. The fixture
 * tests share one table, so a later load in the same test also shows that nothing of the earlier
 * one remains. One test takes its file from CDataFileWriter instead, to check that writer and
 * loader agree on the format. The last test keeps a single table up to date with Follow() and
 * measures it after each change against a table loaded from scratch.
 */
#include "data/DatTable.h"

#include "data/DatRecord.h"
#include "data/DataFileWriter.h"
#include "support/DatBytes.h"
#include "support/RecordingContextFake.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// Holds only the two fields that decide order and visibility; FileOf() leaves the rest of the
// record zero.
struct Stored {
    std::int32_t time;
    std::uint16_t serial;
};

// Records are encoded in the order given, not sorted, so a case sets the file order independently
// of the time order.
std::string FileOf(const std::vector<Stored>& records) {
    std::string bytes;
    for (const Stored& r : records) {
        DatRecord record{};
        record.time = r.time;
        record.serial = r.serial;
        AppendDatRecord(bytes, record);
    }
    return bytes;
}

class DatTableTest : public ::testing::Test {
protected:
    // Each call rewrites the same path and reuses m_table, so a test with several calls depends on
    // Load() dropping the records of the call before.
    bool Load(std::string_view bytes) {
        WriteBytes(m_strPath, bytes);
        return m_table.Load(m_strPath, m_context, [this] { ++m_nShowLog; });
    }

    // Must stay above m_strPath, whose initialiser uses it: members are initialised in order of
    // declaration.
    CTempFolder m_folder;
    std::string m_strPath = m_folder / "K1 - We01.dat";
    CRecordingContextFake m_context;
    CDatTable m_table;
    int m_nShowLog = 0;
};

// Records in time order, equal times in file order; of every run of equal times one record
// is visible: the first with a serial number, or the last when none has one.
TEST_F(DatTableTest, OrderAndVisibilityOfRepeatedInstants) {
    using Shown = std::tuple<std::int32_t, std::uint16_t, bool>;
    // In the overlapping case the file's times 100, 200, 50, 100, 200, 100 come out as 50, then
    // 100 with serials 1, 2, 3, then 200 with serials 1, 0. The first record of each run has a
    // serial number, so it is the visible one.
    struct Case {
        const char* pszName;
        std::vector<Stored> file;
        std::vector<Shown> loaded;
    } cases[] = {
        {"serials 0, 512, 77",
         {{100, 0}, {100, 512}, {100, 77}},
         {{100, 0, false}, {100, 512, true}, {100, 77, false}}},
        {"both serial 0", {{100, 0}, {100, 0}}, {{100, 0, false}, {100, 0, true}}},
        {"three serial 0",
         {{100, 0}, {100, 0}, {100, 0}},
         {{100, 0, false}, {100, 0, false}, {100, 0, true}}},
        {"a serial first",
         {{100, 512}, {100, 0}, {100, 77}},
         {{100, 512, true}, {100, 0, false}, {100, 77, false}}},
        {"zeros before a serial",
         {{100, 0}, {100, 0}, {100, 5}},
         {{100, 0, false}, {100, 0, false}, {100, 5, true}}},
        {"appended out of order",
         {{300, 3}, {100, 1}, {200, 2}},
         {{100, 1, true}, {200, 2, true}, {300, 3, true}}},
        {"overlapping downloads keep file order within an instant",
         {{100, 1}, {200, 1}, {50, 9}, {100, 2}, {200, 0}, {100, 3}},
         {{50, 9, true},
          {100, 1, true},
          {100, 2, false},
          {100, 3, false},
          {200, 1, true},
          {200, 0, false}}},
        {"times before 1970 stored by older files sort first",
         {{5, 1}, {-5, 2}},
         {{-5, 2, true}, {5, 1, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        ASSERT_TRUE(Load(FileOf(c.file)));
        std::vector<Shown> loaded;
        for (int i = 0; i < m_table.GetCount(); ++i)
            loaded.emplace_back(m_table.GetRecord(i).time, m_table.GetRecord(i).serial,
                                m_table.IsVisible(i));
        EXPECT_EQ(loaded, c.loaded);
    }
    // Checked once after all the cases: a load that succeeds neither logs a warning nor calls the
    // callback.
    EXPECT_EQ(m_nShowLog, 0);
    EXPECT_TRUE(m_context.Warnings().empty());
}

TEST_F(DatTableTest, TrailingPartialRecordIsIgnored) {
    // A record takes 15 bytes, so these 37 bytes are two whole records and a tail of 7.
    ASSERT_TRUE(Load(FileOf({{200, 2}, {100, 1}}) + "partial"));
    ASSERT_EQ(m_table.GetCount(), 2);
    EXPECT_EQ(m_table.GetRecord(0).time, 100);
    EXPECT_EQ(m_table.GetRecord(1).time, 200);
}

TEST_F(DatTableTest, EmptyOrShortFileLoadsNoRecord) {
    // The second text is 14 bytes, one short of a record. Both loads succeed: having no records is
    // not an error.
    for (const char* pszBytes : {"", "fourteen bytes"}) {
        ASSERT_TRUE(Load(pszBytes));
        EXPECT_EQ(m_table.GetCount(), 0);
    }
}

TEST_F(DatTableTest, LoadingAgainReplacesTheRecords) {
    ASSERT_TRUE(Load(FileOf({{1, 1}, {2, 2}, {3, 3}})));
    ASSERT_TRUE(Load(FileOf({{7, 7}})));
    ASSERT_EQ(m_table.GetCount(), 1);
    EXPECT_EQ(m_table.GetRecord(0).time, 7);
}

TEST_F(DatTableTest, UnreadableFileIsLoggedAndShown) {
    // Gives the table a record first, so that the count of 0 below proves a failed load empties
    // it.
    ASSERT_TRUE(Load(FileOf({{1, 1}})));
    const std::string strMissing = m_folder / "Chłodnia - brak.dat";
    // Calls the table directly, because the fixture's Load() would create the file.
    EXPECT_FALSE(m_table.Load(strMissing, m_context, [this] { ++m_nShowLog; }));
    EXPECT_EQ(m_table.GetCount(), 0);
    EXPECT_EQ(m_nShowLog, 1);
    EXPECT_EQ(m_context.Warnings(),
              std::vector<std::string>{"Błąd otwarcia pliku: " + strMissing + " (odczyt)"});
}

// A name that is not a regular file is refused without waiting on it (a FIFO would hold the
// window in open() until some program wrote to it), and a file with more records than a
// table can hold gets a message rather than silence.
TEST_F(DatTableTest, WhatCannotBeLoadedIsRefusedAtOnceWithAMessage) {
    const std::string strFifo = m_folder / "K1 - fifo.dat";
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0644), 0);
    const std::string strLarge = m_folder / "K1 - duzy.dat";
    // truncate() does not create a file, so it has to exist first.
    WriteBytes(strLarge, "");
    // Sparse: more whole records than an int counts, without taking the disk space.
    ASSERT_EQ(truncate(strLarge.c_str(), static_cast<off_t>(DAT_RECORD_SIZE) * (1ll << 31)), 0);
    struct Case {
        std::string strPath;
        std::string strWarning;
    } cases[] = {
        {strFifo, "Błąd otwarcia pliku: " + strFifo + " (to nie jest plik)"},
        {m_folder.Path(), "Błąd otwarcia pliku: " + m_folder.Path() + " (to nie jest plik)"},
        {strLarge, "Plik za duży, brak pamięci na jego odczyt: " + strLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strPath);
        // Refills the table before each refusal and then clears the log and the counter, so every
        // case shows on its own that the old records go and exactly one message comes.
        ASSERT_TRUE(Load(FileOf({{1, 1}})));
        m_context.ClearLog();
        m_nShowLog = 0;
        EXPECT_FALSE(m_table.Load(c.strPath, m_context, [this] { ++m_nShowLog; }));
        EXPECT_EQ(m_table.GetCount(), 0);
        EXPECT_EQ(m_nShowLog, 1);
        EXPECT_EQ(m_context.Warnings(), std::vector<std::string>{c.strWarning});
    }
}

// What the writer appends, the loader reads back: every field of the record.
TEST_F(DatTableTest, WrittenRecordsLoadWithEveryField) {
    // Record fields are local time, so the UTC seconds expected below hold only in this zone;
    // tzset() makes the C library take up the new value.
    setenv("TZ", "Europe/Warsaw", 1);
    tzset();
    m_context.SetDataPath(m_folder.Path());
    std::string names[INPUT_COUNT];
    for (int i = 0; i < INPUT_COUNT; ++i)
        names[i] = "We" + std::to_string(i + 1);
    CDataFileWriter writer;
    writer.Connect(m_context, "K1", names);

    LogRecord record;
    record.valid = 1;
    record.year = 2024;
    record.month = 1;
    record.day = 15;
    record.hour = 8;
    // The values sit at the limits of a signed 16-bit field, and 40000 would come back as -25536
    // if the serial were read as signed.
    record.entries[0] = {.present = 1,
                         .kind = KIND_PRESSURE,
                         .pValid = 1,
                         .serial = 40000,
                         .p1 = -32768,
                         .p2 = 32767,
                         .formatA = 1,
                         .formatB = 0,
                         .mode = MODE_RNG};
    ASSERT_EQ(writer.WriteDat(record, false).code, LS_OK);
    // The earlier hour is written second, so the loader has to reorder: record 0 below is the
    // second one written.
    record.hour = 7;
    ASSERT_EQ(writer.WriteDat(record, false).code, LS_OK);

    ASSERT_TRUE(m_table.Load(m_folder / "K1 - We1.dat", m_context, {}));
    ASSERT_EQ(m_table.GetCount(), 2);
    const DatRecord& first = m_table.GetRecord(0);
    // 2024-01-15 07:00 in Warsaw (winter time) is 06:00 UTC.
    EXPECT_EQ(first.time, 1705298400);
    EXPECT_EQ(first.flags, REC_PRESENT | REC_P_VALID | REC_PFMT_A | REC_MODE_RNG | REC_PRESSURE);
    EXPECT_EQ(first.serial, 40000);
    EXPECT_EQ(first.value1, -32768);
    EXPECT_EQ(first.value2, 32767);
    EXPECT_EQ(first.value3, 0);
    EXPECT_EQ(first.value4, 0);
    EXPECT_EQ(m_table.GetRecord(1).time, 1705298400 + 3600);
    EXPECT_STREQ(DatModeLabel(first.flags), "RNG");
    EXPECT_EQ(DatPressureDecimals(first.flags), 3);
}

TEST(DatRecord, ReadersInterpretFlagsInOrderOfPrecedence) {
    // RNG wins over AVG and AVG over PC, with SMP when no mode bit is set. Format A alone gives 3
    // decimals, B alone 0, both 1 and neither 2.
    struct Case {
        std::uint8_t flags;
        const char* pszMode;
        int nDecimals;
    } cases[] = {
        {0x00, "SMP", 2},
        {REC_MODE_RNG | REC_MODE_AVG | REC_MODE_PC, "RNG", 2},
        {REC_MODE_AVG | REC_MODE_PC | REC_PFMT_A, "AVG", 3},
        {REC_MODE_PC | REC_PFMT_A | REC_PFMT_B, "PC", 1},
        {REC_PFMT_B, "SMP", 0},
    };
    for (const Case& c : cases) {
        // The cast makes a failure print the flags as a number; a std::uint8_t would be streamed
        // as a character.
        EXPECT_STREQ(DatModeLabel(c.flags), c.pszMode) << int(c.flags);
        EXPECT_EQ(DatPressureDecimals(c.flags), c.nDecimals) << int(c.flags);
    }
}

} // namespace

// A followed file gives, at every step, what loading it again gives: appended records in
// and out of time order, a torn last record completed later, a file replaced by another, one
// shortened, and one rewritten in place; a file that is gone keeps the records held.
TEST(DatTableFollow, EveryStepEqualsLoadingTheFileAgain) {
    CTempFolder folder;
    const std::string strPath = folder / "K1 - We01.dat";
    const auto append = [&](std::string_view bytes) {
        WriteBytes(strPath, ReadBytes(strPath) + std::string(bytes));
    };
    // The rename puts a different file under the same name in one step, unlike the steps that
    // write to the path directly.
    const auto replace = [&](std::string_view bytes) {
        WriteBytes(strPath + ".new", bytes);
        std::rename((strPath + ".new").c_str(), strPath.c_str());
    };
    // The two parts meet at 220. Its only record, serial 0, is visible until the one with serial 7
    // arrives and takes over, so an append must also correct the visibility of a record already
    // held.
    const std::string first = FileOf({{100, 0}, {160, 5}, {220, 0}});
    const std::string later = FileOf({{220, 7}, {280, 0}, {340, 0}});
    // Steps build on the file left by the one before, so moving or removing one changes what the
    // later ones should return.
    struct Step {
        const char* pszName;
        std::function<void()> fnChange;
        DatFollowResult expected;
    } steps[] = {
        {"nothing new", [] {}, DAT_UNCHANGED},
        {"in order, sharing the last instant", [&] { append(later); }, DAT_APPENDED},
        {"half a record",
         [&] {
             // Only 7 of the 15 bytes arrive, so there is no new record yet; the next step adds
             // the other 8.
             append(FileOf({{400, 3}}).substr(0, 7));
         },
         DAT_UNCHANGED},
        {"its other half",
         [&] {
             append(FileOf({{400, 3}}).substr(7));
         },
         DAT_APPENDED},
        {"earlier than those held",
         [&] {
             // None of these is later than the last held time, 400: 50 goes to the front, while
             // 160 and 400 join existing runs behind records with a serial and stay hidden.
             append(FileOf({{160, 0}, {50, 2}, {400, 0}}));
         },
         DAT_APPENDED_MERGED},
        {"replaced",
         [&] {
             replace(FileOf({{10, 1}, {20, 0}}));
         },
         DAT_RELOADED},
        {"shortened",
         [&] {
             // The remaining record equals the first one held, so only the shorter length tells
             // that the file changed.
             WriteBytes(strPath, FileOf({{10, 1}}));
         },
         DAT_RELOADED},
        {"rewritten in place, longer",
         [&] {
             // The file grows from one record to three, which by length alone would pass for an
             // append; its first record is now 30 instead of 10.
             WriteBytes(strPath, FileOf({{30, 1}, {40, 0}, {50, 0}}));
         },
         DAT_RELOADED},
        {"gone", [&] { std::remove(strPath.c_str()); }, DAT_UNCHANGED},
        {"back", [&] { WriteBytes(strPath, first); }, DAT_RELOADED},
    };
    WriteBytes(strPath, first);
    CRecordingContextFake context;
    CDatTable followed;
    ASSERT_TRUE(followed.Load(strPath, context, {}));
    std::vector<std::tuple<std::int32_t, std::uint16_t, bool>> kept;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pszName);
        step.fnChange();
        EXPECT_EQ(followed.Follow(strPath), step.expected);
        std::vector<std::tuple<std::int32_t, std::uint16_t, bool>> shown;
        for (int i = 0; i < followed.GetCount(); ++i)
            shown.emplace_back(followed.GetRecord(i).time, followed.GetRecord(i).serial,
                               followed.IsVisible(i));
        // A fresh table for every step, so the reference carries nothing over from earlier ones.
        CDatTable loaded;
        // The load fails in the step where the file is gone. The followed table must then still
        // show what it held after the step before, here 30, 40 and 50.
        if (!loaded.Load(strPath, context, {})) {
            EXPECT_EQ(shown, kept);
            continue;
        }
        std::vector<std::tuple<std::int32_t, std::uint16_t, bool>> expected;
        for (int i = 0; i < loaded.GetCount(); ++i)
            expected.emplace_back(loaded.GetRecord(i).time, loaded.GetRecord(i).serial,
                                  loaded.IsVisible(i));
        EXPECT_EQ(shown, expected);
        kept = shown;
    }
}
