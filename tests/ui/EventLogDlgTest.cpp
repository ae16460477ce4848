#include "dialogs/EventLogDlg.h"

#include "app/AppCore.h"
#include "dialogs/EventLogModel.h"
#include "eventlog/EventLog.h"
#include "support/TestFiles.h"
#include "ui/DialogTesting.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Rows = std::vector<QStringList>;

const std::string LONG_PATH = "/home/anna/orvex/" + std::string(80, 'k') + " - We01 (PC).dat";

// The header, a start, a warning with Polish letters, a warning too long to widen its column,
// an exit.
std::string SmallLog() {
    return std::string(EL_HEADER) + "2024-07-01 12:30:05\tUruchomienie programu\t\r\n" +
           "2024-07-01 12:31:00\tUwaga! B\xB3\xEA\x64na data w systemie - rekord nie zostanie "
           "zapisany\t\r\n" +
           "2024-07-01 12:32:00\tUwaga! B\xB3\xB9\x64 otwarcia pliku do zapisu: " + LONG_PATH +
           "\t\r\n" + "2024-07-01 18:00:00\tZamkni\xEA\x63ie programu\t\r\n";
}

const Rows SMALL_LOG_ROWS = {
    {"2024-07-01 12:30:05", "Uruchomienie programu"},
    {"2024-07-01 12:31:00", "Uwaga! Błędna data w systemie - rekord nie zostanie zapisany"},
    {"2024-07-01 12:32:00",
     "Uwaga! Błąd otwarcia pliku do zapisu: " + QString::fromStdString(LONG_PATH)},
    {"2024-07-01 18:00:00", "Zamknięcie programu"},
};

class EventLogDlgTest : public ::testing::Test {
protected:
    EventLogDlgTest() { WriteBytes(m_strPath, SmallLog()); }

    static Rows Listed(const CEventLogDlg& dlg) {
        const QAbstractItemModel* pModel = Control<QTableView>(&dlg, IDC_LOG_LIST)->model();
        Rows rows;
        for (int nRow = 0; nRow < pModel->rowCount(); ++nRow) {
            QStringList row;
            for (int nColumn = 0; nColumn < pModel->columnCount(); ++nColumn)
                row.push_back(pModel->index(nRow, nColumn).data().toString());
            rows.push_back(row);
        }
        return rows;
    }

    static QStringList Headings(const CEventLogDlg& dlg) {
        const QAbstractItemModel* pModel = Control<QTableView>(&dlg, IDC_LOG_LIST)->model();
        QStringList headings;
        for (int nColumn = 0; nColumn < pModel->columnCount(); ++nColumn)
            headings.push_back(pModel->headerData(nColumn, Qt::Horizontal).toString());
        return headings;
    }

    void Append(std::string_view bytes) const {
        WriteBytes(m_strPath, ReadBytes(m_strPath) + std::string(bytes));
    }

    CTestApplication m_app;
    CTempFolder m_folder;
    std::string m_strPath = m_folder / "raport.log";
    QString m_qstrPath = QString::fromStdString(m_strPath);
    CAppCore m_core;
};

TEST_F(EventLogDlgTest, ListsTheLogInFileOrderUnderItsHeadings) {
    CEventLogDlg dlg(m_core);
    EXPECT_EQ(dlg.GetPath(), "raport.log");
    dlg.SetPath(m_qstrPath);
    dlg.show();

    EXPECT_EQ(dlg.windowTitle(), "Raport");
    EXPECT_EQ(Control<QLineEdit>(&dlg, IDC_LOG_PATH)->text(), m_qstrPath);
    EXPECT_TRUE(Control<QLineEdit>(&dlg, IDC_LOG_PATH)->isReadOnly());
    EXPECT_EQ(Headings(dlg), (QStringList{"Czas zdarzenia       ", "Rodzaj zdarzenia"}));
    EXPECT_EQ(Listed(dlg), SMALL_LOG_ROWS);

    QTableView* pList = Control<QTableView>(&dlg, IDC_LOG_LIST);
    // The long warning shows cut at its column's edge and whole in its tooltip; a text that
    // widened its column needs none.
    EXPECT_EQ(pList->textElideMode(), Qt::ElideRight);
    EXPECT_EQ(pList->model()->index(2, 1).data(Qt::ToolTipRole).toString(), SMALL_LOG_ROWS[2][1]);
    EXPECT_FALSE(pList->model()->index(1, 1).data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(pList->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(pList->showGrid());
    EXPECT_EQ(pList->palette().color(QPalette::Inactive, QPalette::Highlight),
              pList->palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(Control<QPushButton>(&dlg, IDC_LOG_REFRESH)->text(), "Odśwież");
    EXPECT_EQ(Control<QPushButton>(&dlg, 1)->text(), "Zamknij");
    EXPECT_TRUE(Control<QPushButton>(&dlg, 1)->isDefault());
    ExpectAccessibleNames(dlg);
}

// Each column as wide as its widest text of at most 100 characters or its heading, plus 15
// pixels, at least 50: a longer text shows cut.
TEST_F(EventLogDlgTest, ColumnsAreAsWideAsTheirWidestTextPlus15) {
    CEventLogDlg dlg(m_core);
    dlg.SetPath(m_qstrPath);
    dlg.show();
    QTableView* pList = Control<QTableView>(&dlg, IDC_LOG_LIST);
    const QFontMetrics cells(pList->font());
    const QFontMetrics headings(pList->horizontalHeader()->font());
    const QStringList headingTexts = Headings(dlg);
    for (int nColumn = 0; nColumn < 2; ++nColumn) {
        int nExpected = std::max(50, headings.horizontalAdvance(headingTexts[nColumn]) + 15);
        for (const QStringList& row : SMALL_LOG_ROWS) {
            if (row[nColumn].size() <= 100)
                nExpected = std::max(nExpected, cells.horizontalAdvance(row[nColumn]) + 15);
        }
        EXPECT_EQ(pList->columnWidth(nColumn), nExpected) << "column " << nColumn;
    }

    // Short texts under short headings: the 50-pixel minimum.
    WriteBytes(m_strPath, "A\tB\r\nx\t\r\n");
    dlg.Load();
    EXPECT_EQ(pList->columnWidth(0), 50);
    EXPECT_EQ(pList->columnWidth(1), 50);
}

TEST_F(EventLogDlgTest, RefreshReadsTheFileAgainAndMarksTheLogAsSeen) {
    CEventLogDlg dlg(m_core);
    dlg.SetPath(m_qstrPath);
    dlg.show();
    ASSERT_EQ(Listed(dlg).size(), SMALL_LOG_ROWS.size());

    Append("2024-07-02 08:00:00\tUruchomienie programu\t\r\n");
    m_core.m_bLogWarning = true;
    Control<QPushButton>(&dlg, IDC_LOG_REFRESH)->click();
    Rows expected = SMALL_LOG_ROWS;
    expected.push_back({"2024-07-02 08:00:00", "Uruchomienie programu"});
    EXPECT_EQ(Listed(dlg), expected);
    EXPECT_FALSE(m_core.m_bLogWarning);
}

// The rows are read from the file as the view asks for them, in any order: down, back up,
// and jumps to either end.
TEST_F(EventLogDlgTest, ALongLogShowsAnyRowOnDemand) {
    constexpr int ROWS = 20000;
    std::string bytes(EL_HEADER);
    for (int i = 0; i < ROWS; ++i)
        bytes += std::to_string(i) + "\tentry " + std::to_string(i) + "\t\r\n";
    WriteBytes(m_strPath, bytes);
    CEventLogDlg dlg(m_core);
    dlg.SetPath(m_qstrPath);
    dlg.show();
    QTableView* pList = Control<QTableView>(&dlg, IDC_LOG_LIST);
    const QAbstractItemModel* pModel = pList->model();
    ASSERT_EQ(pModel->rowCount(), ROWS);
    for (int nRow : {0, 1, 300, 299, 236, 235, 19999, 10000, 9935, 9936, 9934, 0, 19998}) {
        EXPECT_EQ(pModel->index(nRow, 0).data().toString(), QString::number(nRow));
        EXPECT_EQ(pModel->index(nRow, 1).data().toString(), "entry " + QString::number(nRow));
    }
    pList->scrollToBottom();
    EXPECT_EQ(pList->indexAt(QPoint(5, pList->viewport()->height() - 2)).row(), ROWS - 1);
}

// ShowLog shows the run's own log and clears the unread-log flag; while the viewer is shown,
// a second ShowLog (a warning written from a graph window, say) does nothing.
TEST_F(EventLogDlgTest, ShowLogShowsTheRunsLogAndClearsTheWarning) {
    WriteBytes(m_strPath, "");
    ASSERT_TRUE(m_core.m_eventLog.Open(m_strPath, false));
    ASSERT_TRUE(m_core.m_eventLog.Write(EL_START, ""));
    m_core.m_bLogWarning = true;

    CEventLogDlg dlg(m_core);
    bool bShown = false;
    bool bWarningWhileShown = true;
    Rows listed;
    CModalDriver driver;
    driver.On<CEventLogDlg>([&](CEventLogDlg* pShown) {
        if (pShown != &dlg || bShown)
            return;
        bShown = true;
        bWarningWhileShown = m_core.m_bLogWarning;
        listed = Listed(dlg);
        m_core.m_bLogWarning = true;
        dlg.ShowLog();
        dlg.accept();
    });
    driver.Run([&] { dlg.ShowLog(); });

    ASSERT_TRUE(bShown);
    EXPECT_FALSE(bWarningWhileShown);
    EXPECT_TRUE(m_core.m_bLogWarning) << "the second ShowLog must do nothing";
    EXPECT_EQ(dlg.GetPath(), m_qstrPath);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0][1], "Uruchomienie programu");
    EXPECT_TRUE(driver.Messages().empty());
}

// A file that cannot be opened: the opening routine's message without an icon, then the
// viewer's warning; the list keeps what it showed.
TEST_F(EventLogDlgTest, AFileThatCannotBeOpenedIsReportedAndTheListKept) {
    CEventLogDlg dlg(m_core);
    dlg.SetPath(m_qstrPath);
    dlg.show();
    const QString strMissing = QString::fromStdString(m_folder / "brak.log");
    dlg.SetPath(strMissing);
    CModalDriver driver;
    driver.Run([&] { Control<QPushButton>(&dlg, IDC_LOG_REFRESH)->click(); });

    ASSERT_EQ(driver.Messages().size(), 2u);
    EXPECT_EQ(driver.Messages()[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(driver.Messages()[0].strText, "Nie można otworzyć pliku rapotru " + strMissing +
                                                ":\n" + QString::fromUtf8(std::strerror(ENOENT)));
    EXPECT_EQ(driver.Messages()[1].icon, QMessageBox::Warning);
    EXPECT_EQ(driver.Messages()[1].strText, "Nieprawidłowy plik z raportu: " + strMissing);
    EXPECT_EQ(Control<QLineEdit>(&dlg, IDC_LOG_PATH)->text(), strMissing);
    EXPECT_EQ(Listed(dlg), SMALL_LOG_ROWS);
}

// The run's log could not be opened at start-up: the viewer gets an empty path and reports
// both messages, then shows an empty list.
TEST_F(EventLogDlgTest, ShowLogWithoutAnOpenLogReportsTheEmptyPath) {
    CEventLogDlg dlg(m_core);
    CModalDriver driver;
    driver.On<CEventLogDlg>([](CEventLogDlg* pShown) { pShown->accept(); });
    driver.Run([&] { dlg.ShowLog(); });
    ASSERT_EQ(driver.Messages().size(), 2u);
    EXPECT_TRUE(driver.Messages()[0].strText.startsWith("Nie można otworzyć pliku rapotru :\n"));
    EXPECT_EQ(driver.Messages()[1].strText, "Nieprawidłowy plik z raportu: ");
    EXPECT_TRUE(Listed(dlg).empty());
}

} // namespace
