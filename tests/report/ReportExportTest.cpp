// Exporting a report: where the file goes and with which separators, and what it holds.

#include "report/ReportExport.h"

#include "RecordingContextFake.h"
#include "config/CodePage.h"
#include "data/DatTable.h"
#include "report/ReportExportJob.h"
#include "report/ReportText.h"
#include "support/DatBytes.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <sys/stat.h>

namespace {

struct TargetCase {
    const char* pszEntered;
    ReportFilter filter;
    bool bDialogComma;
    char cLocaleDecimal;
    const char* pszPath;
    char cSeparator;
    bool bComma;
};

class ExportTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ExportTargetTest, FollowsTheNameAndTheFilter) {
    const TargetCase& c = GetParam();
    const ExportTarget target =
        MakeExportTarget(c.pszEntered, c.filter, c.bDialogComma, ListSeparatorFor(c.cLocaleDecimal),
                         c.cLocaleDecimal);
    EXPECT_EQ(target.strPath, c.pszPath);
    EXPECT_EQ(target.cFieldSeparator, c.cSeparator);
    EXPECT_EQ(target.bDecimalComma, c.bComma);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ExportTargetTest,
    ::testing::Values(
        // No extension: the filter's, with its separators.
        TargetCase{"/d/raport", FILTER_TXT, true, ',', "/d/raport.txt", '\t', true},
        TargetCase{"/d/raport", FILTER_TXT, false, ',', "/d/raport.txt", '\t', false},
        TargetCase{"/d/raport", FILTER_CSV, false, ',', "/d/raport.csv", ';', true},
        TargetCase{"/d/raport", FILTER_CSV, true, '.', "/d/raport.csv", ',', false},
        TargetCase{"/d/raport", FILTER_ALL, true, ',', "/d/raport", '\t', true},
        // A dot in a folder's name is not an extension.
        TargetCase{"/d/v1.2/raport", FILTER_TXT, true, ',', "/d/v1.2/raport.txt", '\t', true},
        // .csv in any letter case takes the locale's separators, whatever the dialog said.
        TargetCase{"/d/raport.CSV", FILTER_TXT, true, '.', "/d/raport.CSV", ',', false},
        TargetCase{"/d/raport.Csv", FILTER_ALL, false, ',', "/d/raport.Csv", ';', true},
        // Another extension stays, with TAB and the dialog's choice.
        TargetCase{"/d/raport.txt", FILTER_CSV, false, ',', "/d/raport.txt", '\t', false},
        TargetCase{"/d/raport.dat", FILTER_CSV, true, '.', "/d/raport.dat", '\t', true}));

// Exports of records loaded from a .dat file, in Warsaw's time.
class ReportExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
    }

    // Loads the records as a report's table, with every record a row.
    void Load(const std::vector<DatRecord>& records) {
        WriteBytes(m_folder / "a.dat", DatFileBytes(records));
        ASSERT_TRUE(m_table.Load(m_folder / "a.dat", m_context, [] {}));
        m_rows = ReportRows(m_table);
    }

    CTempFolder m_folder;
    CRecordingContextFake m_context;
    CDatTable m_table;
    std::vector<int> m_rows;
};

constexpr std::int32_t DEC_15_0800 = 1797318000; // 2026.12.15 08:00:00 in Warsaw

// A record whose humidities the probe flagged invalid, and a PC-side pressure in tenths.
TEST_F(ReportExportTest, WritesTheHeaderAndTheRowsInCodePage1250WithCrLf) {
    Load({{DEC_15_0800, REC_PRESENT | REC_T_VALID, 812, 231, -5, 453, 460},
          {DEC_15_0800 + 900,
           REC_PRESENT | REC_PRESSURE | REC_P_VALID | REC_PFMT_A | REC_PFMT_B | REC_MODE_PC, 9,
           10132, 10133, 0, 0}});
    const std::string strPath = m_folder / "raport.txt";
    ASSERT_EQ(WriteReportExport({strPath, '\t', true}, m_table, {0, 1}), 0);
    EXPECT_EQ(ReadBytes(strPath),
              "Data i czas\tNr seryjny\tTyp\tT1\tT2\tRH1\tRH2\tP1\tP2\r\n"
              "2026.12.15 08:00:00\t812\tSMP\t23,1\t-0,5\tb\xb3\xb9"
              "d\tb\xb3\xb9"
              "d\t----\t----\r\n"
              "2026.12.15 08:15:00\t9\tPC\t----\t----\t----\t----\t1013,2 \t----\r\n");

    ASSERT_EQ(WriteReportExport({strPath, ';', false}, m_table, {1}), 0);
    EXPECT_EQ(ReadBytes(strPath), "Data i czas;Nr seryjny;Typ;T1;T2;RH1;RH2;P1;P2\r\n"
                                  "2026.12.15 08:15:00;9;PC;----;----;----;----;1013.2 ;----\r\n");
    // Only the file itself (and the data) is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path()),
                            std::filesystem::directory_iterator()),
              2);
}

// The export's lines are the report's texts, whatever the flags, values and times: each line
// is the row's nine cell texts joined, with decimal commas where asked, also across the
// changes of daylight-saving time, before 1970 and with records far apart.
TEST_F(ReportExportTest, LinesAreTheRowsTextsJoined) {
    std::mt19937 random(20);
    std::vector<DatRecord> records;
    std::int64_t t = -86400LL * 400; // 1968
    for (int i = 0; i < 60000; ++i) {
        // Now and then a repeated instant, mostly minutes, once in a while days.
        const unsigned nStep = random() % 100;
        t += nStep < 3 ? 0 : nStep < 98 ? random() % 1800 : random() % (86400 * 10);
        const auto value = [&random] { return static_cast<std::int16_t>(random()); };
        records.push_back({static_cast<std::int32_t>(t), static_cast<std::uint8_t>(random()),
                           static_cast<std::uint16_t>(random()), value(), value(), value(),
                           value()});
    }
    Load(records);
    ASSERT_GT(m_rows.size(), 50000u);
    for (const bool bComma : {false, true}) {
        CReportLineWriter file(';', bComma, true);
        CReportLineWriter clipboard('\t', bComma, false);
        for (const int nRecord : m_rows) {
            const DatRecord& r = m_table.GetRecord(nRecord);
            std::string strExpected;
            for (int c = 0; c < REPORT_COLUMN_COUNT; ++c) {
                const std::string strText = ReportCellText(r, c);
                strExpected += (c > 0 ? "\t" : "") + (bComma && c >= REPORT_FIRST_VALUE_COLUMN
                                                          ? WithDecimalComma(strText)
                                                          : strText);
            }
            std::string strFile;
            std::string strClipboard;
            file.Append(strFile, r);
            clipboard.Append(strClipboard, r);
            ASSERT_EQ(strClipboard, strExpected) << r.time << " " << int(r.flags);
            std::replace(strExpected.begin(), strExpected.end(), '\t', ';');
            ASSERT_EQ(strFile, Cp1250FromUtf8(strExpected)) << r.time;
        }
    }
}

TEST_F(ReportExportTest, AFailedOrCancelledExportLeavesTheOldFileAsItWas) {
    Load({{DEC_15_0800, REC_PRESENT | REC_T_VALID, 812, 231, -5, 453, 460}});
    EXPECT_EQ(WriteReportExport({m_folder / "no-such-folder/raport.txt", '\t', true}, m_table, {0}),
              ENOENT);

    const std::string strPath = m_folder / "raport.txt";
    WriteBytes(strPath, "old");
    ReportExportProgress progress;
    progress.bCancel = true;
    EXPECT_EQ(WriteReportExport({strPath, '\t', true}, m_table, {0, 0, 0}, &progress), ECANCELED);
    EXPECT_EQ(ReadBytes(strPath), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path()),
                            std::filesystem::directory_iterator()),
              2);

    ASSERT_EQ(chmod(m_folder.Path().c_str(), 0555), 0);
    {
        CPermissionsApply permissions;
        EXPECT_NE(WriteReportExport({strPath, '\t', true}, m_table, {0}), 0);
    }
    ASSERT_EQ(chmod(m_folder.Path().c_str(), 0755), 0);
    EXPECT_EQ(ReadBytes(strPath), "old");
}

// The export on its own thread: it counts its rows and hands its result over at its end.
TEST_F(ReportExportTest, AJobExportsOnItsOwnThread) {
    std::vector<DatRecord> records;
    for (int i = 0; i < 20000; ++i)
        records.push_back({DEC_15_0800 + 60 * i, REC_PRESENT | REC_T_VALID, 812, 231, 0, 0, 0});
    Load(records);
    const std::string strPath = m_folder / "raport.txt";
    CReportExportJob job({strPath, '\t', true}, m_table, m_rows);
    EXPECT_EQ(job.RowCount(), 20000);
    EXPECT_EQ(job.Wait(), 0);
    EXPECT_TRUE(job.IsDone());
    EXPECT_EQ(job.RowsWritten(), 20000);
    const std::string strText = ReadBytes(strPath);
    EXPECT_EQ(std::count(strText.begin(), strText.end(), '\n'), 20001);
}

} // namespace
