// The report window: the table of a .dat file, the export through its two dialogs, and
// printing to a PDF file.

#include "DatBytes.h"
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

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

// A paint device that keeps the texts drawn on it, in order.
class CTextRecorder : public QPaintDevice {
public:
    // Filled by the engine below, one entry for each text item it is handed.
    std::vector<QString> m_texts;

    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    // Logical and physical resolution are the same 1200 dpi, so a font given in points gets one
    // definite pixel size on this device.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 10000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 1200;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt divides this metric by the same scale to get the device pixel ratio, so returning
            // the scale itself means a ratio of 1.
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 1;
        }
    }

private:
    // The engine behind the recorder: it accepts whatever QPainter sends and keeps nothing but
    // text.
    class CEngine : public QPaintEngine {
    public:
        explicit CEngine(CTextRecorder& owner) : m_owner(owner) {}
        // QPainter becomes active only if this returns true; with false nothing would be drawn and
        // the recorder would stay empty.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        // Lines and shapes are of no interest here.
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        // The tests compare entries with whole cell texts, so they rely on a cell reaching the
        // engine as a single item.
        void drawTextItem(const QPointF&, const QTextItem& item) override {
            m_owner.m_texts.push_back(item.text());
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        CTextRecorder& m_owner;
    };
    // Mutable because paintEngine() is const but has to return a pointer to a non-const engine.
    // The engine merely stores the reference to its owner while the owner is being built.
    mutable CEngine m_engine{*this};
};

// The texts of one printed page.
std::vector<QString> PageTexts(CReportPrinter& report, int nPage) {
    // Declared before the painter, so the painter is destroyed, and its drawing ended, while the
    // device still exists. Callers run Begin() on a QPrinter first; pages count from 1.
    CTextRecorder recorder;
    QPainter painter(&recorder);
    report.PaintPage(painter, nPage);
    return recorder.m_texts;
}

// Compares complete texts, not parts of them: "20,1" is not found in "20,15".
bool Contains(const std::vector<QString>& texts, const QString& strText) {
    return std::find(texts.begin(), texts.end(), strText) != texts.end();
}

// Builds the bytes of a file with records 15 minutes apart. Record i has a T1 of 200 + i tenths,
// so its temperature (20.0, 20.1, 20.2 and so on) tells which row a text came from. Times are
// 32-bit: from the default start there is room for about 406,000 records, and a longer file needs
// an earlier firstTime.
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
        AppendDatRecord(bytes, record);
    }
    return bytes;
}

class ReportWindowTest : public ::testing::Test {
protected:
    // The zone is fixed before a window is opened, since the expected date texts are in Warsaw
    // time.
    void SetUp() override {
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
        m_context.SetDataPath(m_folder.Path());
    }

    // Writes the bytes to the fixture's one .dat path, replacing what an earlier call put there,
    // and opens a window on it. The caller has to dispose of the returned window, and must check
    // for null.
    CReportChildFrame* Open(const std::string& strBytes) {
        WriteBytes(m_strDat, strBytes);
        return CReportChildFrame::Open(QString::fromStdString(m_strDat), m_services);
    }

    // The member order matters. Qt needs its application object before the first widget, so it is
    // built first and destroyed last; the .dat path is made from m_folder, and the services from
    // m_context.
    CTestApplication m_app;
    CTempFolder m_folder;
    std::string m_strDat = m_folder / "Hala - We01.dat";
    CRecordingContextFake m_context;
    // Counts the calls of the show-log callback, so a test can tell that a failure also brought up
    // the log.
    int m_nShowLog = 0;
    CReportChildFrame::Services m_services{m_context, [this] { ++m_nShowLog; }};
};

TEST_F(ReportWindowTest, ShowsEveryInstantOnceWithTheReportsTexts) {
    std::string bytes = DatFile(3);
    // Four records are stored but two share an instant, so three rows are expected.
    bytes += DatFile(1); // the first instant stored again
    std::unique_ptr<CReportChildFrame> pFrame(Open(bytes));
    ASSERT_NE(pFrame, nullptr);
    EXPECT_EQ(pFrame->GetDocument()->GetTitle(), "Hala - We01.dat");
    EXPECT_EQ(pFrame->MenuId(), IDR_REPORT);
    const CReportModel& model = *pFrame->View()->Model();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "T1 [°C]");
    EXPECT_EQ(model.index(0, 0).data().toString(), "2026.06.15 10:00:00");
    // The table shows a decimal point; the comma is a matter of the export and the printout.
    EXPECT_EQ(model.index(1, 3).data().toString(), "20.1");
    // A second value of 0 in a sample record is a real reading and shows as a number, not as
    // dashes.
    EXPECT_EQ(model.index(1, 4).data().toString(), "0.0");
    for (const int nId : {ID_SAVE_REPORT, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW})
        EXPECT_TRUE(pFrame->HandlesCommand(nId)) << nId;
}

TEST_F(ReportWindowTest, AnEmptyFileOpensAnEmptyTableAndAnUnreadableOneNoWindow) {
    std::unique_ptr<CReportChildFrame> pFrame(Open(""));
    ASSERT_NE(pFrame, nullptr);
    EXPECT_EQ(pFrame->View()->Model()->rowCount(), 0);
    // The nine columns stay even when there are no rows.
    EXPECT_EQ(pFrame->View()->horizontalHeader()->count(), 9);

    const QString strMissing = QString::fromStdString(m_folder / "missing.dat");
    // A file that cannot be read gives no window, one warning in the log and one request to show
    // the log.
    EXPECT_EQ(CReportChildFrame::Open(strMissing, m_services), nullptr);
    ASSERT_EQ(m_context.Warnings().size(), 1u);
    EXPECT_NE(m_context.Warnings()[0].find("(odczyt)"), std::string::npos);
    EXPECT_EQ(m_nShowLog, 1);
}

// Runs the export command, answering the export dialog with fnExport and the save dialog with
// the given name and filter, and waits for the export's end (and its message, if any).
std::vector<ShownMessage> RunExport(CReportChildFrame& frame,
                                    const std::function<void(CExportDlg*)>& fnExport,
                                    const std::string& strName, int nFilter) {
    // The dialogs are modal and block OnCommand, so their answers are registered before the
    // command runs.
    CModalDriver driver;
    driver.On<CExportDlg>(fnExport).On<QFileDialog>([&](QFileDialog* pDlg) {
        EXPECT_EQ(pDlg->windowTitle(), "Zapis raportu do pliku");
        pDlg->selectNameFilter(pDlg->nameFilters()[nFilter]);
        // Typed into the name box, as a user does.
        const QFileInfo entered(QString::fromStdString(strName));
        // The folder is set apart from the name because only the bare file name is typed into the
        // box.
        pDlg->setDirectory(entered.path());
        // This is the object name of the name box in Qt's own file dialog; a native dialog would
        // have no such child.
        Type(pDlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), entered.fileName());
        // QFileDialog makes accept() protected. Through the QDialog base it can be called, and
        // being virtual it still runs the file dialog's version.
        static_cast<QDialog*>(pDlg)->accept();
    });
    driver.Run([&] {
        frame.OnCommand(ID_SAVE_REPORT);
        // The wait is inside Run() so that a message box shown when the export ends is still met
        // by the driver.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !frame.IsExporting(); }, 20000));
    });
    // Fails if one of the two dialogs did not come up.
    EXPECT_TRUE(driver.AllStepsRan());
    return driver.Messages();
}

TEST_F(ReportWindowTest, ExportsAllRowsOrTheSelectedOnes) {
    std::unique_ptr<CReportChildFrame> pFrame(Open(DatFile(3)));
    ASSERT_NE(pFrame, nullptr);
    // Given without an ending: the chosen text filter has to supply ".txt".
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
    // One header line and three rows.
    EXPECT_EQ(std::count(strText.begin(), strText.end(), '\n'), 4);
    EXPECT_NE(strText.find("\t20,1\t"), std::string::npos);

    QTableView* pView = pFrame->View();
    // Row 1 is the record with 20.1 degrees, which the second export is checked for.
    pView->selectionModel()->select(pView->model()->index(1, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    RunExport(
        *pFrame,
        [](CExportDlg* pDlg) {
            // With a selection present, the dialog starts on the selected rows.
            EXPECT_TRUE(Control<QRadioButton>(pDlg, IDC_EXPORT_SELECTED)->isChecked());
            Control<QRadioButton>(pDlg, IDC_EXPORT_POINT)->click();
            Press(Control<QPushButton>(pDlg, 1));
        },
        strOut, FILTER_TXT);
    strText = ReadBytes(strOut + ".txt");
    // The header and one row. The same name is used again, so this also shows that the second
    // export replaced the first instead of adding to it.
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
    // Mode 0555 lets the folder be listed and entered but not written, so creating the file in it
    // fails.
    ASSERT_EQ(chmod(strLocked.c_str(), 0555), 0);
    std::vector<ShownMessage> messages;
    {
        CPermissionsApply permissions;
        messages = RunExport(
            *pFrame, [](CExportDlg* pDlg) { Press(Control<QPushButton>(pDlg, 1)); }, strOut,
            FILTER_TXT);
    }
    // Restored before the checks, because a failing ASSERT leaves the test at once and would skip
    // a later chmod.
    chmod(strLocked.c_str(), 0755);
    ASSERT_EQ(m_context.Warnings().size(), 1u);
    // The log line carries the full path, while the message box below shows the bare reason.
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
    // An empty row list stands for the whole table.
    CReportPrinter report(*pFrame->View()->Model(), {}, pFrame->GetDocument()->GetTitle());
    const int nPages = report.Begin(printer);
    // Checked first because ReportPageCount gives 0 when no row fits, which would make the next
    // comparison meaningless.
    ASSERT_GT(report.RowsPerPage(), 0);
    EXPECT_EQ(nPages, ReportPageCount(100, report.RowsPerPage()));
    report.Print(printer);
    // A rough sign that pages were written; what stands on a page is checked through
    // CTextRecorder.
    EXPECT_GT(ReadBytes(strPdf).size(), 1000u);

    // An empty report prints its header on one page.
    std::unique_ptr<CReportChildFrame> pEmpty(Open(""));
    CReportPrinter empty(*pEmpty->View()->Model(), {}, "x");
    // ReportPageCount gives 0 for no rows, so Begin has to raise that to one page for the header
    // to appear.
    EXPECT_EQ(empty.Begin(printer), 1);
    const std::vector<QString> emptyPage = PageTexts(empty, 1);
    EXPECT_TRUE(Contains(emptyPage, "Strona 1/1"));
    EXPECT_TRUE(Contains(emptyPage, "RH2 [%]"));
}

TEST_F(ReportWindowTest, PrintsTheSelectedRowsWithCommasAndNoPressures) {
    std::unique_ptr<CReportChildFrame> pFrame(Open(DatFile(10)));
    ASSERT_NE(pFrame, nullptr);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The rows are table indices counted from 0, so 1, 2 and 3 leave out the first record.
    CReportPrinter report(*pFrame->View()->Model(), {1, 2, 3}, "Hala - We01.dat");
    ASSERT_EQ(report.Begin(printer), 1);
    // The layout comes from the printer passed to Begin, but the page is drawn on the recorder, so
    // no PDF is written here.
    const std::vector<QString> texts = PageTexts(report, 1);
    EXPECT_TRUE(Contains(texts, "Hala - We01.dat"));
    EXPECT_TRUE(Contains(texts, "Strona 1/1"));
    // Rows 1 to 3: temperatures 20.1 to 20.3, with a comma.
    for (const char* pszValue : {"20,1", "20,2", "20,3"})
        EXPECT_TRUE(Contains(texts, pszValue)) << pszValue;
    // The rows just before and just after the chosen range must not appear.
    EXPECT_FALSE(Contains(texts, "20,0"));
    EXPECT_FALSE(Contains(texts, "20,4"));
    EXPECT_FALSE(Contains(texts, "P1 [hPa]"));
    // The mode text stands once in each row, so counting it counts the printed rows.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), QStringLiteral("SMP")), 3);
}

TEST_F(ReportWindowTest, OneHundredRowsAtFortyFivePerPageFillThreePages) {
    std::unique_ptr<CReportChildFrame> pFrame(Open(DatFile(100)));
    ASSERT_NE(pFrame, nullptr);
    // A page just high enough for 45 rows: 50 line heights and the two margins.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // No printer margins, so the page height worked out below is fully available to the report.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // A first report serves only to learn the line height, which the page height depends on.
    CReportPrinter probe(*pFrame->View()->Model(), {}, "x");
    probe.Begin(printer);
    const int nLine = probe.LineHeight();
    // The 50 lines are 45 rows and the 5 lines the page arithmetic keeps for other text; the extra
    // half line absorbs rounding. The sum is in hundredths of a millimetre: a line of 400 gives
    // (20000 + 2000 + 200) / 100 = 222 mm.
    const double dHeightMm = (50.0 * nLine + 2 * REPORT_MARGIN + nLine / 2.0) / 100.0;
    printer.setPageSize(QPageSize(QSizeF(210, dHeightMm), QPageSize::Millimeter));
    // Made after the page size was changed, so its Begin() lays the rows out on the new page.
    CReportPrinter report(*pFrame->View()->Model(), {}, "x");
    ASSERT_EQ(report.Begin(printer), 3);
    ASSERT_EQ(report.RowsPerPage(), 45);
    // The last page takes the remainder, 100 - 2 * 45.
    const int expectedRows[3] = {45, 45, 10};
    for (int nPage = 1; nPage <= 3; ++nPage) {
        const std::vector<QString> texts = PageTexts(report, nPage);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), QStringLiteral("SMP")),
                  expectedRows[nPage - 1]);
        EXPECT_TRUE(Contains(texts, QStringLiteral("Strona %1/3").arg(nPage)));
    }
}

// An export runs on its own thread: the window answers meanwhile, the command is disabled
// until it ends, and "Anuluj" stops it with the old file as it was and nothing else left.
TEST_F(ReportWindowTest, AnExportCanBeCancelledAndLeavesTheOldFile) {
    // A million rows keep the export busy long enough to be cancelled. The early start time is
    // needed: 1000000000 + 900 * 999999 still fits in 32 bits, which the default start would not.
    std::unique_ptr<CReportChildFrame> pFrame(Open(DatFile(1000000, 1000000000)));
    ASSERT_NE(pFrame, nullptr);
    const std::string strOut = m_folder / "eksport.txt";
    WriteBytes(strOut, "old");
    EXPECT_EQ(pFrame->ExportCancelButton()->text(), "Anuluj");
    EXPECT_FALSE(pFrame->ExportProgress()->accessibleName().isEmpty());
    CModalDriver driver;
    driver.On<CExportDlg>([](CExportDlg* pDlg) { Press(Control<QPushButton>(pDlg, 1)); })
        .On<QFileDialog>([&](QFileDialog* pDlg) {
            pDlg->setDirectory(QString::fromStdString(m_folder.Path()));
            Type(pDlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), "eksport.txt");
            static_cast<QDialog*>(pDlg)->accept();
        });
    // Unlike RunExport, this does not wait for the end: the command has to return while the export
    // is still running.
    driver.Run([&] { pFrame->OnCommand(ID_SAVE_REPORT); });
    ASSERT_TRUE(driver.AllStepsRan());
    // If the export had already ended there would be nothing to cancel, so the test stops here.
    ASSERT_TRUE(pFrame->IsExporting());
    EXPECT_FALSE(pFrame->IsCommandEnabled(ID_SAVE_REPORT));
    Press(pFrame->ExportCancelButton());
    // Waits with the event loop running, so the window can take in the end of the export.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pFrame->IsExporting(); }, 20000));
    // Cancelling is not a failure, so there is neither a message nor a log entry.
    EXPECT_TRUE(driver.Messages().empty());
    EXPECT_TRUE(m_context.Warnings().empty());
    EXPECT_EQ(ReadBytes(strOut), "old");
    // The .dat file and the old export; a third entry would be a partly written file left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path()),
                            std::filesystem::directory_iterator()),
              2);
    EXPECT_TRUE(pFrame->IsCommandEnabled(ID_SAVE_REPORT));
    EXPECT_FALSE(pFrame->ExportProgress()->isVisible());
}

// Ctrl+C puts the selected rows on the clipboard as the export writes them.
TEST_F(ReportWindowTest, CopiesTheSelectedRowsAsTheExportWritesThem) {
    std::unique_ptr<CReportChildFrame> pFrame(Open(DatFile(4)));
    ASSERT_NE(pFrame, nullptr);
    QTableView* pView = pFrame->View();
    // Selected in reverse, yet the text below comes in table order: row 0, then row 2, half an
    // hour later.
    for (const int nRow : {2, 0})
        pView->selectionModel()->select(pView->model()->index(nRow, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Emptied first, so that text from an earlier copy cannot satisfy the check.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(pView, Qt::Key_C, Qt::ControlModifier);
    // Tabs between columns, decimal commas, a line end after each row and no header line.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "2026.06.15 10:00:00\t812\tSMP\t20,0\t0,0\t45,3\t0,0\t----\t----\n"
              "2026.06.15 10:30:00\t812\tSMP\t20,2\t0,0\t45,3\t0,0\t----\t----\n");
}

// A report window opens as wide as its columns and with room for a useful number of rows,
// within the area it opens in.
TEST_F(ReportWindowTest, OpensWithRoomForItsRows) {
    QMdiArea area;
    area.resize(1200, 900);
    area.show();
    // A short file tests the least height, a long one the limit set by the surrounding area.
    for (const int nRecords : {3, 2000}) {
        CReportChildFrame* pFrame = Open(DatFile(nRecords));
        ASSERT_NE(pFrame, nullptr);
        // From here the area owns the window, which is why no unique_ptr holds it.
        area.addSubWindow(pFrame);
        pFrame->show();
        QCoreApplication::processEvents(); // the table lays itself out
        CReportView* pView = pFrame->View();
        const int nRowHeight = pView->verticalHeader()->defaultSectionSize();
        // Fifteen rows of room are wanted even for the file that has three.
        EXPECT_GE(pView->viewport()->height(), 15 * nRowHeight) << nRecords;
        // At most 80 percent of the area's height; the extra pixel allows for integer rounding.
        EXPECT_LE(pFrame->height(), area.viewport()->height() * 8 / 10 + 1) << nRecords;
        // A maximum of 0 means there is nothing to scroll sideways, so the columns fit the width.
        EXPECT_EQ(pView->horizontalScrollBar()->maximum(), 0) << nRecords;
        pFrame->close();
    }
}

} // namespace
