// The texts of a report's rows and the page arithmetic of its printout.

#include "report/ReportText.h"

#include "RecordingContextFake.h"
#include "data/DatTable.h"
#include "report/ReportPages.h"
#include "support/DatBytes.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

using Texts = std::array<const char*, REPORT_COLUMN_COUNT - 1>; // every column but the date

// One record with the texts expected for it in the columns after the date. pszName becomes part of
// the gtest name, so it has to be unique and hold letters, digits or underscores only.
struct RowCase {
    const char* pszName;
    DatRecord record;
    Texts expected; // serial, mode, T1, T2, RH1, RH2, P1, P2
};

constexpr std::uint8_t HT = REC_PRESENT | REC_T_VALID | REC_RH_VALID;
// With no format bit set a pressure shows two decimals; the cases below add REC_PFMT_A and
// REC_PFMT_B to get the other formats.
constexpr std::uint8_t PRESSURE = REC_PRESENT | REC_PRESSURE | REC_P_VALID;

class ReportRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(ReportRowTest, GivesTheTextsOfEachColumn) {
    const RowCase& c = GetParam();
    // Column 0 is left out because its text depends on the time zone; it has its own test below.
    // That is why expected is read at col - 1.
    for (int col = 1; col < REPORT_COLUMN_COUNT; ++col)
        EXPECT_EQ(ReportCellText(c.record, col), c.expected[col - 1]) << "column " << col;
}

// Values are stored in tenths, so 231 gives "23.1", and -5 must keep its sign although the whole
// part is 0. Pressures sit in the two temperature fields and end in a space. Both format bits mean
// one decimal, A alone three, B alone none: 10132 becomes "1013.2 ", "10.132 " or "10132 ". An
// absent input shows dashes even where its fields hold numbers, and a PC record shows dashes for
// second values.
const RowCase ROW_CASES[] = {
    {"HumidityAndTemperature",
     {0, HT, 812, 231, -5, 453, -3},
     {"812", "SMP", "23.1", "-0.5", "45.3", "-0.3", "----", "----"}},
    {"AbsentInput",
     {0, 0, 812, 231, 0, 453, 0},
     {"----", "----", "----", "----", "----", "----", "----", "----"}},
    {"TemperatureInvalid",
     {0, REC_PRESENT | REC_RH_VALID | REC_MODE_RNG, 7, 1, 2, 300, 310},
     {"7", "RNG", "błąd", "błąd", "30.0", "31.0", "----", "----"}},
    {"HumidityInvalidAverage",
     {0, REC_PRESENT | REC_T_VALID | REC_MODE_AVG, 7, 10, 20, 0, 0},
     {"7", "AVG", "1.0", "2.0", "błąd", "błąd", "----", "----"}},
    {"PcRecordHasNoSecondValues",
     {0, HT | REC_MODE_PC, 65535, 215, 0, 400, 0},
     {"65535", "PC", "21.5", "----", "40.0", "----", "----", "----"}},
    {"PressureOneDecimal",
     {0, PRESSURE | REC_PFMT_A | REC_PFMT_B, 9, 10132, 10133, 0, 0},
     {"9", "SMP", "----", "----", "----", "----", "1013.2 ", "1013.3 "}},
    {"PressureThreeDecimals",
     {0, PRESSURE | REC_PFMT_A, 9, 10132, -1, 0, 0},
     {"9", "SMP", "----", "----", "----", "----", "10.132 ", "-0.001 "}},
    {"PressureWhole",
     {0, PRESSURE | REC_PFMT_B, 9, 10132, -7, 0, 0},
     {"9", "SMP", "----", "----", "----", "----", "10132 ", "-7 "}},
    {"PressureTwoDecimals",
     {0, PRESSURE, 9, -1234, 5, 0, 0},
     {"9", "SMP", "----", "----", "----", "----", "-12.34 ", "0.05 "}},
    {"PressureInvalid",
     {0, REC_PRESENT | REC_PRESSURE, 9, 10132, 10133, 0, 0},
     {"9", "SMP", "----", "----", "----", "----", "błąd", "błąd"}},
    {"PressurePcRecord",
     {0, PRESSURE | REC_MODE_PC, 9, 500, 0, 0, 0},
     {"9", "PC", "----", "----", "----", "----", "5.00 ", "----"}},
};

INSTANTIATE_TEST_SUITE_P(Columns, ReportRowTest, ::testing::ValuesIn(ROW_CASES),
                         [](const auto& info) { return std::string(info.param.pszName); });

TEST(ReportText, TimeInLocalTimeAndTheDecimalComma) {
    setenv("TZ", "Europe/Warsaw", 1);
    // The C library is told to read TZ again; June in Warsaw is UTC+2, so 08:00 UTC must show as
    // 10:00.
    tzset();
    DatRecord record{1781510400, HT, 1, 0, 0, 0, 0}; // 2026-06-15 08:00:00 UTC
    EXPECT_EQ(ReportCellText(record, 0), "2026.06.15 10:00:00");
    // The trailing space of a pressure text survives the change of the decimal sign.
    EXPECT_EQ(WithDecimalComma("1013.2 "), "1013,2 ");
}

TEST(ReportText, RowsAreTheVisibleRecordsInTimeOrder) {
    CTempFolder folder;
    std::string bytes;
    // Stored out of order and with 200 twice, so both the sorting and the dropping of a repeated
    // instant are exercised.
    for (const std::int32_t time : {300, 100, 200, 200}) {
        DatRecord record{time, HT, 1, 0, 0, 0, 0};
        AppendDatRecord(bytes, record);
    }
    WriteBytes(folder / "a.dat", bytes);
    CRecordingContextFake context;
    CDatTable table;
    ASSERT_TRUE(table.Load(folder / "a.dat", context, [] {}));
    // The result holds record indices into the table, not records, so each one goes through
    // GetRecord.
    const std::vector<int> rows = ReportRows(table);
    ASSERT_EQ(rows.size(), 3u); // the instant stored twice is listed once
    EXPECT_EQ(table.GetRecord(rows[0]).time, 100);
    EXPECT_EQ(table.GetRecord(rows[1]).time, 200);
    EXPECT_EQ(table.GetRecord(rows[2]).time, 300);
}

TEST(ReportPages, RowsPerPageAndPageCount) {
    // (29700 - 5 * 400 - 1000 - 1000) / 400 = 64 rows on an A4 page with 4 mm lines.
    EXPECT_EQ(ReportRowsPerPage(29700, 400, REPORT_MARGIN, REPORT_MARGIN), 64);
    // (4000 - 5 * 400 - 1000 - 1000) / 400 leaves no height for a row.
    EXPECT_EQ(ReportRowsPerPage(4000, 400, REPORT_MARGIN, REPORT_MARGIN), 0); // too low
    // A line height of 0 has to give 0 rows instead of a division by zero.
    EXPECT_EQ(ReportRowsPerPage(4000, 0, REPORT_MARGIN, REPORT_MARGIN), 0);
    // Page counts round up: 100 rows at 45 need a third page, while 90 fill exactly two. No rows,
    // or no room for rows, gives 0 pages.
    EXPECT_EQ(ReportPageCount(100, 45), 3);
    EXPECT_EQ(ReportPageCount(90, 45), 2);
    EXPECT_EQ(ReportPageCount(3, 45), 1);
    EXPECT_EQ(ReportPageCount(0, 45), 0);
    EXPECT_EQ(ReportPageCount(10, 0), 0);
}

TEST(ReportPages, EachColumnStandsOneAndAHalfTextsAfterTheOneBefore) {
    // Each step is one and a half times the text width with the fraction dropped at once, not
    // carried on: 3001 gives 4501, so 1000 becomes 5501, and 701 gives 1051. The fourth width
    // serves two columns in a row, hence 1050 twice, from 8052 to 9102 and 10152.
    const ReportColumnX columns = ReportColumns(1000, {3001, 1000, 701, 700, 701});
    const int expected[7] = {1000, 5501, 7001, 8052, 9102, 10152, 11203};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(columns.x[i], expected[i]) << i;
}

} // namespace
