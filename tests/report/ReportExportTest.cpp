// Exporting a report: where the file goes and with which separators, and what it holds.

#include "report/ReportExport.h"

#include "report/ReportText.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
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

// Two rows of texts as the report shows them.
const char* const ROWS[2][REPORT_COLUMN_COUNT] = {
    {"2026.12.15 08:00:00", "812", "SMP", "23.1", "-0.5", "45.3", "błąd", "----", "----"},
    {"2026.12.15 08:15:00", "9", "SMP", "----", "----", "----", "----", "1013.2 ", "----"}};

int Export(const ExportTarget& target, std::vector<int> rows) {
    std::size_t nNext = 0;
    return WriteReportExport(
        target,
        [&](int& nRow) {
            if (nNext >= rows.size())
                return false;
            nRow = rows[nNext++];
            return true;
        },
        [](int nRow, int nColumn) { return std::string(ROWS[nRow][nColumn]); });
}

TEST(ReportExport, WritesTheHeaderAndTheRowsInCodePage1250WithCrLf) {
    CTempFolder folder;
    const std::string strPath = folder / "raport.txt";
    ASSERT_EQ(Export({strPath, '\t', true}, {0, 1}), 0);
    EXPECT_EQ(ReadBytes(strPath),
              "Data i czas\tNr seryjny\tTyp\tT1\tT2\tRH1\tRH2\tP1\tP2\r\n"
              "2026.12.15 08:00:00\t812\tSMP\t23,1\t-0,5\t45,3\tb\xb3\xb9"
              "d\t----\t----\r\n"
              "2026.12.15 08:15:00\t9\tSMP\t----\t----\t----\t----\t1013,2 \t----\r\n");

    ASSERT_EQ(Export({strPath, ';', false}, {1}), 0);
    EXPECT_EQ(ReadBytes(strPath), "Data i czas;Nr seryjny;Typ;T1;T2;RH1;RH2;P1;P2\r\n"
                                  "2026.12.15 08:15:00;9;SMP;----;----;----;----;1013.2 ;----\r\n");
    // Only the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(ReportExport, AFailedExportLeavesTheOldFileAsItWas) {
    CTempFolder folder;
    EXPECT_EQ(Export({folder / "no-such-folder/raport.txt", '\t', true}, {0}), ENOENT);

    const std::string strPath = folder / "raport.txt";
    WriteBytes(strPath, "old");
    ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
    {
        CPermissionsApply permissions;
        EXPECT_NE(Export({strPath, '\t', true}, {0, 1}), 0);
    }
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    EXPECT_EQ(ReadBytes(strPath), "old");
}

} // namespace
