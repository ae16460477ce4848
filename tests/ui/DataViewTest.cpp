// The live data window: its form, the cells as the readings block gives them, the tabs, the
// title, the progress bar, the refresh on a tab change, and the refresh thread that lives as
// long as a live window is open.

#include "ui/DataView.h"

#include "DialogTesting.h"
#include "PseudoTerminal.h"
#include "RecordingContextFake.h"
#include "app/ConcentratorList.h"
#include "ui/DataChildFrame.h"
#include "ui/LiveDocRegistry.h"
#include "ui/controls/Colors.h"
#include "ui/controls/MeterCell.h"
#include "ui/controls/TextProgressCtrl.h"

#include <QAccessible>
#include <QLabel>
#include <QMdiArea>
#include <QScrollArea>
#include <QTabBar>

#include <gtest/gtest.h>

namespace {

// Concentrators opened on pseudo-terminals and closed at once: their readings blocks are then
// the test's to fill, with no acquisition thread writing beside it.
class CClosedConcentrators {
public:
    // Each name becomes a declared port, COM1 upwards, in the order given, so a name's position is
    // also its index in the list and on the tabs.
    explicit CClosedConcentrators(const std::vector<std::string>& names) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The reference points into the vector and holds only until the next emplace_back, so
            // it is not kept beyond this pass.
            auto& pty = m_ptys.emplace_back(std::make_unique<CPseudoTerminal>());
            EXPECT_EQ(pty->Open(), 0);
            PortConfig port;
            port.bDeclared = true;
            port.strName = names[i];
            for (int k = 0; k < INPUT_COUNT; ++k)
                port.strInputNames[k] = "Punkt " + std::to_string(k + 1);
            // The path comes from the terminal opened above, so opening has to precede adding the
            // port to the list.
            port.strDevice = pty->SlavePath();
            EXPECT_EQ(m_list.Add(m_context, "COM" + std::to_string(i + 1), port).code, LS_OK);
            m_list.GetAt(static_cast<int>(i))->Close();
        }
    }
    CConcentratorList& List() { return m_list; }
    // Hands out the block itself, so a test can change readings while a window shows them and then
    // call Refresh.
    CReadingsBlock& Readings(int nIndex) { return m_list.GetAt(nIndex)->Readings(); }

private:
    CRecordingContextFake m_context;
    std::vector<std::unique_ptr<CPseudoTerminal>> m_ptys;
    // Declared last and so destroyed first, while the context and the terminals its concentrators
    // were opened with still exist.
    CConcentratorList m_list;
};

// A live window in an MDI area, as the program opens it.
class DataViewTest : public ::testing::Test {
protected:
    // The MDI area takes the frame over, so callers must not delete the pointer they get. Readings
    // set before the call are already in the cells when it returns, because the posted refresh is
    // delivered here.
    CDataChildFrame* Open(const CConcentratorList& list) {
        auto* pFrame = new CDataChildFrame(list, m_registry);
        m_area.addSubWindow(pFrame);
        pFrame->show();
        QCoreApplication::sendPostedEvents(); // the view's own first refresh
        return pFrame;
    }

    void SetUp() override {
        m_area.resize(1600, 1200);
        m_area.show();
    }

    // Members are destroyed in reverse order: the area with its windows first, then the registry
    // those windows were given, and the application last, since widgets need it.
    CTestApplication m_app;
    CLiveDocRegistry m_registry;
    QMdiArea m_area;
};

QString Text(CDataView* pView, int nId) {
    return pView->Cell(nId)->text();
}

// Refresh is also called by hand, to show that an empty list with no selected tab is handled. The
// cells stay enabled here, unlike cells blanked for a missing value, which are disabled.
TEST_F(DataViewTest, WithoutConcentratorsTheFormStaysEmptyOnBlack) {
    CConcentratorList list;
    CDataView* pView = Open(list)->View();
    EXPECT_EQ(pView->Tabs()->count(), 0);
    pView->Refresh();
    EXPECT_EQ(pView->windowTitle(), "");
    for (int k = 0; k < DATA_INPUT_COUNT; ++k) {
        for (int c = 0; c < DATA_CELL_COLUMNS; ++c) {
            CMeterCell* pCell = pView->Cell(InputCellId(k, c));
            // Stops the test at a missing cell, as the next lines use the pointer.
            ASSERT_NE(pCell, nullptr);
            EXPECT_TRUE(pCell->text().isEmpty());
            EXPECT_TRUE(pCell->isEnabled());
            EXPECT_EQ(pCell->CurrentTextColor(), QColor(255, 255, 0));
            EXPECT_EQ(pCell->CurrentBkColor(), QColor(0, 0, 0));
        }
    }
}

// Follows one set of readings through the cells, tooltips, title, tab images and accessible names,
// then switches tabs and back. The second concentrator never gets communication, so it serves as
// the silent one.
TEST_F(DataViewTest, ShowsTheSelectedConcentratorsReadingsInItsCells) {
    CClosedConcentrators concentrators({"Hala", "Magazyn"});
    CReadingsBlock& readings = concentrators.Readings(0);
    readings.SetCommunicationOk(true);
    readings.SetClock(DeviceDate{2026, 12, 15, 8, 4, 0});
    readings.SetLogPeriod(15);
    // Tenths of a percent: 57 is shown as 5.7.
    readings.SetMemoryFill(57);
    InputReading humidity;
    humidity.present = 1;
    humidity.kind = KIND_HUMIDITY;
    humidity.serial = 812;
    // Measured values are in tenths as well: 453 reads 45.3 and a dew point of -60 reads -6.0.
    humidity.rh = 453;
    // A value between -1 and 0 checks the sign: the whole part of -5 tenths is 0, yet the cell
    // must read -0.5.
    humidity.t = -5;
    humidity.dewPoint = -60;
    // Marks the humidity alone as faulty, so its cell goes into alarm with an error tooltip while
    // the temperature beside it does not.
    humidity.firstError = 1;
    readings.SetInput(0, humidity);
    // Left at its defaults, which the form shows as an input without a probe.
    InputReading absent;
    readings.SetInput(1, absent);

    CDataChildFrame* pFrame = Open(concentrators.List());
    CDataView* pView = pFrame->View();
    EXPECT_EQ(pFrame->GetDocument()->GetTitle(), "Hala");
    // Image 0 stands for a concentrator that communicates and 1 for one that does not.
    EXPECT_EQ(pView->TabImage(0), 0);
    EXPECT_EQ(pView->TabImage(1), 1);
    EXPECT_EQ(pView->InputNameLabel(0)->text(), "Punkt 1:");
    // The trailing space belongs to the cell's text; the accessible names checked below leave it
    // out.
    EXPECT_EQ(Text(pView, IDC_DATA_DATE), "2026.12.15 ");
    EXPECT_EQ(Text(pView, IDC_DATA_TIME), "08:04 ");
    EXPECT_EQ(Text(pView, IDC_DATA_PERIOD), "15 ");
    EXPECT_EQ(Text(pView, IDC_DATA_FILL), "5.7 ");
    EXPECT_FALSE(pView->Cell(IDC_DATA_SERIAL)->isEnabled()); // no serial number given

    EXPECT_EQ(Text(pView, InputCellId(0, 0)), "812 ");
    EXPECT_EQ(Text(pView, InputCellId(0, 1)), "45.3 ");
    EXPECT_EQ(Text(pView, InputCellId(0, 2)), "-0.5 ");
    EXPECT_EQ(Text(pView, InputCellId(0, 3)), "-6.0 ");
    EXPECT_TRUE(pView->Cell(InputCellId(0, 1))->IsAlarm());
    EXPECT_EQ(pView->Cell(InputCellId(0, 1))->toolTip(), "Wilgotność względna - błąd pomiaru !");
    EXPECT_FALSE(pView->Cell(InputCellId(0, 2))->IsAlarm());
    EXPECT_EQ(pView->Cell(InputCellId(0, 2))->toolTip(), "Temperatura");
    // Column 4 is the pressure, for which this humidity probe has no value, so the cell is blank.
    EXPECT_FALSE(pView->Cell(InputCellId(0, 4))->isEnabled());

    // No probe: "BRAK" in red on the button face, the rest of the row blank.
    CMeterCell* pStatus = pView->Cell(InputCellId(1, 5));
    EXPECT_EQ(pStatus->text(), "BRAK");
    EXPECT_EQ(pStatus->CurrentTextColor(), QColor(255, 0, 0));
    EXPECT_EQ(pStatus->CurrentBkColor(), SysColor(QPalette::Button));
    EXPECT_FALSE(pView->Cell(InputCellId(1, 0))->isEnabled());

    // A screen reader hears each cell as its field and what it shows; a blank cell as its
    // field alone.
    const auto fnHeard = [pView](int nId) {
        // Qt keeps the interface it returns, so it is not deleted here.
        return QAccessible::queryAccessibleInterface(pView->Cell(nId))->text(QAccessible::Name);
    };
    // Inputs are counted from 0 in the cell numbers but from 1 in the spoken names: InputCellId(1,
    // 5) is heard as "Wejście 2".
    const std::vector<std::pair<int, QString>> heard = {
        {IDC_DATA_DATE, "Data: 2026.12.15"},
        {IDC_DATA_TIME, "Czas: 08:04"},
        {IDC_DATA_PERIOD, "Okres [min]: 15"},
        {IDC_DATA_FILL, "Pamięć [%]: 5.7"},
        {IDC_DATA_SERIAL, "Numer seryjny"},
        {InputCellId(0, 0), "Wejście 1, Nr ser.: 812"},
        {InputCellId(0, 1), "Wejście 1, RH [%]: 45.3"},
        {InputCellId(0, 2), "Wejście 1, T [°C]: -0.5"},
        {InputCellId(0, 4), "Wejście 1, P [hPa]"},
        {InputCellId(1, 5), "Wejście 2, Status: BRAK"},
        {InputCellId(1, 1), "Wejście 2, RH [%]"},
    };
    for (const auto& [nId, strHeard] : heard)
        EXPECT_EQ(fnHeard(nId), strHeard) << nId;

    // Another tab shows its concentrator at once, without waiting for the next second.
    pView->Tabs()->setCurrentIndex(1);
    EXPECT_EQ(pView->SelectedIndex(), 1);
    EXPECT_EQ(pFrame->GetDocument()->GetTitle(), "Magazyn: brak komunikacji");
    EXPECT_FALSE(pView->Cell(IDC_DATA_DATE)->isEnabled());
    EXPECT_FALSE(pView->Cell(InputCellId(0, 1))->isEnabled());
    // The same cells serve every tab, so the alarm left by the first concentrator has to be
    // cleared.
    EXPECT_FALSE(pView->Cell(InputCellId(0, 1))->IsAlarm());
    // Kept current: the readings gone, the names say so.
    EXPECT_EQ(fnHeard(IDC_DATA_DATE), "Data");
    EXPECT_EQ(fnHeard(InputCellId(0, 1)), "Wejście 1, RH [%]");

    // The next refresh brings new values to the names too.
    pView->Tabs()->setCurrentIndex(0);
    humidity.rh = 461;
    readings.SetInput(0, humidity);
    // Called directly, so the test does not depend on when the refresh thread next fires.
    pView->Refresh();
    EXPECT_EQ(fnHeard(InputCellId(0, 1)), "Wejście 1, RH [%]: 46.1");
}

// Both windows show the same list, but the selected tab and the document title belong to each
// window: moving the second must leave the first where it was.
TEST_F(DataViewTest, EachWindowHasItsOwnTab) {
    CClosedConcentrators concentrators({"Hala", "Magazyn"});
    CDataChildFrame* pFirst = Open(concentrators.List());
    CDataChildFrame* pSecond = Open(concentrators.List());
    pSecond->View()->Tabs()->setCurrentIndex(1);
    EXPECT_EQ(pFirst->View()->SelectedIndex(), 0);
    EXPECT_EQ(pSecond->View()->SelectedIndex(), 1);
    EXPECT_EQ(pFirst->GetDocument()->GetTitle(), "Hala: brak komunikacji");
    EXPECT_EQ(pSecond->GetDocument()->GetTitle(), "Magazyn: brak komunikacji");
}

// Takes one cell from a value to blank and back. A cell that returned with its text but not its
// enabled state or colours would fail.
TEST_F(DataViewTest, LostCommunicationBlanksTheCellsAndTheyComeBackYellowOnBlack) {
    CClosedConcentrators concentrators({"Hala"});
    CReadingsBlock& readings = concentrators.Readings(0);
    InputReading probe;
    probe.present = 1;
    probe.kind = KIND_HUMIDITY;
    probe.rh = 500;
    probe.t = 200;
    readings.SetInput(3, probe);
    readings.SetCommunicationOk(true);
    CDataChildFrame* pFrame = Open(concentrators.List());
    CDataView* pView = pFrame->View();
    CMeterCell* pCell = pView->Cell(InputCellId(3, 2));
    // A temperature keeps a place for its sign, so 200 tenths has a leading space where a negative
    // value has its minus.
    ASSERT_EQ(pCell->text(), " 20.0 ");

    // Only the flag changes; the input's reading is not set again, and the same value must return
    // once the flag is back.
    readings.SetCommunicationOk(false);
    pView->Refresh();
    EXPECT_TRUE(pCell->text().isEmpty());
    EXPECT_FALSE(pCell->isEnabled());
    EXPECT_EQ(pView->TabImage(0), 1);
    EXPECT_EQ(pFrame->GetDocument()->GetTitle(), "Hala: brak komunikacji");

    readings.SetCommunicationOk(true);
    pView->Refresh();
    EXPECT_EQ(pCell->text(), " 20.0 ");
    EXPECT_TRUE(pCell->isEnabled());
    EXPECT_EQ(pCell->CurrentTextColor(), QColor(255, 255, 0));
    EXPECT_EQ(pCell->CurrentBkColor(), QColor(0, 0, 0));
    EXPECT_EQ(pView->TabImage(0), 0);
}

TEST_F(DataViewTest, TheProgressBarCopiesTheTransferIndicator) {
    CClosedConcentrators concentrators({"Hala"});
    CReadingsBlock& readings = concentrators.Readings(0);
    readings.SetCommunicationOk(true);
    // The one indicator colour is expected on both the bar and its text.
    readings.SetIndicator("Odczyt pamięci", INDICATOR_RED, 40);
    readings.SetIndicatorVisible(true);
    CDataView* pView = Open(concentrators.List())->View();
    CTextProgressCtrl* pBar = pView->ProgressBar();
    // isHidden tells whether the bar itself was hidden, whatever the state of the windows around
    // it.
    EXPECT_FALSE(pBar->isHidden());
    EXPECT_EQ(pBar->Caption(), "Odczyt pamięci");
    EXPECT_EQ(pBar->BarColor(), QColor(255, 0, 0));
    EXPECT_EQ(pBar->TextColor(), QColor(255, 0, 0));
    EXPECT_EQ(pBar->GetPos(), 40);

    readings.SetIndicatorVisible(false);
    pView->Refresh();
    EXPECT_TRUE(pBar->isHidden());
}

TEST_F(DataViewTest, TheWindowFitsItsFormAndIsNeverMaximised) {
    CConcentratorList list;
    CDataChildFrame* pFrame = Open(list);
    EXPECT_FALSE(pFrame->windowFlags() & Qt::WindowMaximizeButtonHint);
    // The fitted size is also the upper limit, so the window can be made smaller than its form but
    // not larger.
    EXPECT_EQ(pFrame->maximumSize(), pFrame->FittedSize());
    EXPECT_EQ(pFrame->size(), pFrame->FittedSize());
    // The whole form shows, with no scroll bar.
    const auto* pScroll = qobject_cast<QScrollArea*>(pFrame->widget());
    ASSERT_NE(pScroll, nullptr);
    // A scroll bar would take room from the viewport, so equal sizes mean that none is shown.
    EXPECT_EQ(pScroll->viewport()->size(), pFrame->View()->size());
    // Smaller is allowed: the form then scrolls.
    pFrame->resize(pFrame->FittedSize() / 2);
    EXPECT_EQ(pFrame->size(), pFrame->FittedSize() / 2);
}

// The first window starts the thread and the last one to close stops it; closing one of two must
// leave it running. The checks follow close() directly, with no event processing between, so
// closing has to take effect at once.
TEST_F(DataViewTest, TheRefreshThreadLivesWhileALiveWindowIsOpen) {
    CConcentratorList list;
    EXPECT_FALSE(m_registry.IsThreadRunning());
    CDataChildFrame* pFirst = Open(list);
    CDataChildFrame* pSecond = Open(list);
    EXPECT_TRUE(m_registry.IsThreadRunning());
    EXPECT_EQ(m_registry.Count(), 2);
    pFirst->close();
    EXPECT_TRUE(m_registry.IsThreadRunning());
    pSecond->close();
    EXPECT_FALSE(m_registry.IsThreadRunning());
    EXPECT_EQ(m_registry.Count(), 0);
}

// A view registered with the thread gets its refresh events from it.
class CRefreshCounter : public QObject {
public:
    // Raised in event(), which Qt runs in the thread the object lives in, here the test's, so the
    // plain int needs no lock.
    int m_nCount = 0;

protected:
    bool event(QEvent* pEvent) override {
        if (pEvent->type() == WM_DATA_REFRESH) {
            ++m_nCount;
            return true;
        }
        return QObject::event(pEvent);
    }
};

// Plain QObjects stand in for views, as the registry needs only a receiver for its events.
TEST_F(DataViewTest, TheThreadPostsARefreshToEveryRegisteredView) {
    CRefreshCounter first;
    CRefreshCounter second;
    m_registry.Register(&first);
    m_registry.Register(&second);
    QElapsedTimer elapsed;
    elapsed.start();
    // Posted events arrive only while this thread processes them. The loop ends once both counters
    // have moved, or after 5 seconds, so a silent thread fails the checks below and does not hang
    // the test.
    while ((first.m_nCount == 0 || second.m_nCount == 0) && elapsed.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_GT(first.m_nCount, 0);
    EXPECT_GT(second.m_nCount, 0);
    // The counters are locals and the registry outlives them, so both are taken out before they
    // go. Removing the second also ends the thread.
    m_registry.Unregister(&first);
    m_registry.Unregister(&second);
    EXPECT_FALSE(m_registry.IsThreadRunning());
}

} // namespace
