// The report window: the table of a .dat file, the export through its two dialogs, and
// printing to a PDF file.

#include "RecordingContextFake.h"
#include "report/ExportDlg.h"
#include "report/ReportChildFrame.h"
#include "report/ReportDoc.h"
#include "report/ReportExport.h"
#include "report/ReportModel.h"
#include "report/ReportPages.h"
#include "report/ReportPrinter.h"
#include "ui/Commands.h"
#include "ui/DialogTesting.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPrinter>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

std::string DatFile(int nRecords, std::int32_t firstTime = 1781510400) {
    std::string bytes;
    for (int i = 0; i < nRecords; ++i) {
        DatRecord record{firstTime + 900 * i,
                         static_cast<std::uint8_t>(REC_PRESENT | REC_T_VALID | REC_RH_VALID),
                         812,
                         static_cast<std::int16_t>(200 + i),
                         0,
                         453,
                         0};
        std::uint8_t encoded[DAT_RECORD_SIZE];
        EncodeDatRecord(record, encoded);
        bytes.append(reinterpret_cast<const char*>(encoded), sizeof encoded);
    }
    return bytes;
}

class ReportWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
        m_context.SetDataPath(m_folder.Path());
    }

    CReportChildFrame* Open(const std::string& strBytes) {
        WriteBytes(m_strDat, strBytes);
        return CReportChildFrame::Open(QString::fromStdString(m_strDat), m_services);
    }

    CTestApplication m_app;
    CTempFolder m_folder;
    std::string m_strDat = m_folder / "Hala - We01.dat";
    CRecordingContextFake m_context;
    int m_nShowLog = 0;
    CReportChildFrame::Services m_services{m_context, [this] { ++m_nShowLog; }};
};

TEST_F(ReportWindowTest, ShowsEveryInstantOnceWithTheReportsTexts) {
    std::string bytes = DatFile(3);
    bytes += DatFile(1); // the first instant stored again
    std::unique_ptr<CReportChildFrame> pFrame(Open(bytes));
    ASSERT_NE(pFrame, nullptr);
    EXPECT_EQ(pFrame->GetDocument()->GetTitle(), "Hala - We01.dat");
    EXPECT_EQ(pFrame->MenuId(), IDR_REPORT);
    const CReportModel& model = *pFrame->View()->Model();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "T1 [°C]");
    EXPECT_EQ(model.index(0, 0).data().toString(), "2026.06.15 10:00:00");
    EXPECT_EQ(model.index(1, 3).data().toString(), "20.1");
    EXPECT_EQ(model.index(1, 4).data().toString(), "0.0");
    for (const int nId : {ID_SAVE_REPORT, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW})
        EXPECT_TRUE(pFrame->HandlesCommand(nId)) << nId;
}

TEST_F(ReportWindowTest, AnEmptyFileOpensAnEmptyTableAndAnUnreadableOneNoWindow) {
    std::unique_ptr<CReportChildFrame> pFrame(Open(""));
    ASSERT_NE(pFrame, nullptr);
    EXPECT_EQ(pFrame->View()->Model()->rowCount(), 0);
    EXPECT_EQ(pFrame->View()->horizontalHeader()->count(), 9);

    const QString strMissing = QString::fromStdString(m_folder / "missing.dat");
    EXPECT_EQ(CReportChildFrame::Open(strMissing, m_services), nullptr);
    ASSERT_EQ(m_context.Warnings().size(), 1u);
    EXPECT_NE(m_context.Warnings()[0].find("(odczyt)"), std::string::npos);
    EXPECT_EQ(m_nShowLog, 1);
}

// Runs the export command, answering the export dialog with fnExport and the save dialog with
// the given name and filter.
std::vector<ShownMessage> RunExport(CReportChildFrame& frame,
                                    const std::function<void(CExportDlg*)>& fnExport,
                                    const std::string& strName, int nFilter) {
    CModalDriver driver;
    driver.On<CExportDlg>(fnExport).On<QFileDialog>([&](QFileDialog* pDlg) {
        EXPECT_EQ(pDlg->windowTitle(), "Zapis raportu do pliku");
        pDlg->selectNameFilter(pDlg->nameFilters()[nFilter]);
        // Typed into the name box, as a user does.
        const QFileInfo entered(QString::fromStdString(strName));
        pDlg->setDirectory(entered.path());
        Type(pDlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), entered.fileName());
        static_cast<QDialog*>(pDlg)->accept();
    });
    driver.Run([&] { frame.OnCommand(ID_SAVE_REPORT); });
    EXPECT_TRUE(driver.AllStepsRan());
    return driver.Messages();
}

TEST_F(ReportWindowTest, ExportsAllRowsOrTheSelectedOnes) {
    std::unique_ptr<CReportChildFrame> pFrame(Open(DatFile(3)));
    ASSERT_NE(pFrame, nullptr);
    const std::string strOut = m_folder / "eksport";
    RunExport(
        *pFrame,
        [](CExportDlg* pDlg) {
            // Nothing selected: all rows, and no choice.
            EXPECT_FALSE(Control<QRadioButton>(pDlg, IDC_EXPORT_ALL)->isEnabled());
            EXPECT_FALSE(Control<QRadioButton>(pDlg, IDC_EXPORT_SELECTED)->isEnabled());
            EXPECT_TRUE(Control<QRadioButton>(pDlg, IDC_EXPORT_ALL)->isChecked());
            EXPECT_TRUE(Control<QRadioButton>(pDlg, IDC_EXPORT_COMMA)->isChecked());
            Press(Control<QPushButton>(pDlg, 1));
        },
        strOut, FILTER_TXT);
    std::string strText = ReadBytes(strOut + ".txt");
    EXPECT_EQ(std::count(strText.begin(), strText.end(), '\n'), 4);
    EXPECT_NE(strText.find("\t20,1\t"), std::string::npos);

    QTableView* pView = pFrame->View();
    pView->selectionModel()->select(pView->model()->index(1, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    RunExport(
        *pFrame,
        [](CExportDlg* pDlg) {
            EXPECT_TRUE(Control<QRadioButton>(pDlg, IDC_EXPORT_SELECTED)->isChecked());
            Control<QRadioButton>(pDlg, IDC_EXPORT_POINT)->click();
            Press(Control<QPushButton>(pDlg, 1));
        },
        strOut, FILTER_TXT);
    strText = ReadBytes(strOut + ".txt");
    EXPECT_EQ(std::count(strText.begin(), strText.end(), '\n'), 2);
    EXPECT_NE(strText.find("\t20.1\t"), std::string::npos);
}

TEST_F(ReportWindowTest, AnExportThatCannotBeWrittenIsLoggedShownAndSaid) {
    std::unique_ptr<CReportChildFrame> pFrame(Open(DatFile(1)));
    ASSERT_NE(pFrame, nullptr);
    // A folder that takes no new file.
    const std::string strLocked = m_folder / "zablokowany";
    const std::string strOut = strLocked + "/raport.txt";
    std::filesystem::create_directory(strLocked);
    ASSERT_EQ(chmod(strLocked.c_str(), 0555), 0);
    std::vector<ShownMessage> messages;
    {
        CPermissionsApply permissions;
        messages = RunExport(
            *pFrame, [](CExportDlg* pDlg) { Press(Control<QPushButton>(pDlg, 1)); }, strOut,
            FILTER_TXT);
    }
    chmod(strLocked.c_str(), 0755);
    ASSERT_EQ(m_context.Warnings().size(), 1u);
    EXPECT_EQ(m_context.Warnings()[0], "Błąd otwarcia pliku do zapisu: " + strOut);
    EXPECT_EQ(m_nShowLog, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].strText, "Błąd otwarcia pliku do zapisu");
    EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
}

TEST_F(ReportWindowTest, PrintsToAPdfFileOnAsManyPagesAsTheRowsNeed) {
    std::unique_ptr<CReportChildFrame> pFrame(Open(DatFile(100)));
    ASSERT_NE(pFrame, nullptr);
    const std::string strPdf = m_folder / "raport.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(strPdf));
    CReportPrinter report(*pFrame->View()->Model(), {}, pFrame->GetDocument()->GetTitle());
    const int nPages = report.Begin(printer);
    ASSERT_GT(report.RowsPerPage(), 0);
    EXPECT_EQ(nPages, ReportPageCount(100, report.RowsPerPage()));
    report.Print(printer);
    EXPECT_GT(ReadBytes(strPdf).size(), 1000u);

    // Three selected rows fit one page; an empty report prints its header on one page.
    CReportPrinter selected(*pFrame->View()->Model(), {4, 5, 6}, "x");
    EXPECT_EQ(selected.Begin(printer), 1);
    std::unique_ptr<CReportChildFrame> pEmpty(Open(""));
    CReportPrinter empty(*pEmpty->View()->Model(), {}, "x");
    EXPECT_EQ(empty.Begin(printer), 1);
}

} // namespace
