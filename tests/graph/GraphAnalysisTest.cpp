// The graph window's cursor read-out, zoom and statistics, driven as a user drives them: the
// mouse over the plot, a drag across it, the wheel with Ctrl, the keys and the menu commands.

#include "GraphDatFile.h"
#include "RecordingContextFake.h"
#include "graph/GraphChildFrame.h"
#include "graph/GraphDoc.h"
#include "graph/GraphReadout.h"
#include "graph/GraphSettingsDlg.h"
#include "graph/GraphStatistics.h"
#include "graph/GraphStatisticsDlg.h"
#include "graph/GraphView.h"
#include "ui/Commands.h"
#include "ui/DialogTesting.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr std::int32_t FIRST_TIME = 1781510400; // 2026-06-15 10:00:00 in Warsaw

class GraphAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
        ASSERT_TRUE(m_store.Open(m_folder / "orvexcfg.ini", false, true, true, false));
    }

    // A shown graph window of the bytes in time-axis mode nMode, laid out at its size.
    std::unique_ptr<CGraphChildFrame> Open(const std::string& strBytes, int nMode = TIME_FROM_TO) {
        WriteBytes(m_strDat, strBytes);
        const auto fnPrepare = [nMode](CGraphView& view) {
            view.SetDialogRunner([nMode](CGraphSettingsDlg& dialog) {
                dialog.show();
                Control<QRadioButton>(&dialog, IDC_MODE_FROM_TO + nMode)->click();
                dialog.accept();
                return dialog.result() == QDialog::Accepted;
            });
        };
        std::unique_ptr<CGraphChildFrame> pFrame(
            CGraphChildFrame::Open(QString::fromStdString(m_strDat), m_services, fnPrepare));
        if (pFrame) {
            pFrame->resize(1000, 640);
            pFrame->show();
            pFrame->grab();
        }
        return pFrame;
    }

    // The viewport point of instant t, halfway up the plot.
    static QPoint PointOf(CGraphView& view, std::int64_t t) {
        const GraphLayout& l = view.Painter().Layout();
        const GraphDeviceMap& map = view.Painter().DeviceMap();
        return {map.X(GraphTimeX(l, t)), map.Y((l.yb + l.yt) / 2)};
    }

    // The instant the view takes for a viewport point.
    static std::int64_t TimeOf(const CGraphView& view, const QPoint& point) {
        return GraphTimeAt(view.Painter().Layout(),
                           qRound(point.x() / view.Painter().DeviceMap().pixelsPerUnitX));
    }

    static void Mouse(CGraphView& view, QEvent::Type type, const QPoint& point,
                      Qt::MouseButton button = Qt::NoButton) {
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, point, view.viewport()->mapToGlobal(point), button, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &event);
    }

    static void CtrlWheel(CGraphView& view, const QPoint& point, int nAngle) {
        QWheelEvent event(point, view.viewport()->mapToGlobal(point), QPoint(), QPoint(0, nAngle),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.viewport(), &event);
    }

    static std::pair<std::int64_t, std::int64_t> Window(const CGraphView& view) {
        std::int64_t from = 0;
        std::int64_t to = 0;
        view.ShownWindow(from, to);
        return {from, to};
    }

    CTestApplication m_app;
    CTempFolder m_folder;
    std::string m_strDat = m_folder / "Hala - We01.dat";
    CRecordingContextFake m_context;
    CIniFile m_store{4};
    CGraphChildFrame::Services m_services{m_context, [] {}, m_store};
};

// The mouse over the plot puts the cursor on the nearest record, and Ctrl with the arrows
// moves it record by record, while the plain arrows still page; the strip shows the record.
TEST_F(GraphAnalysisTest, ReadoutFollowsTheMouseAndCtrlArrows) {
    auto pFrame = Open(GraphDatBytes(2 * 1440, FIRST_TIME, 60), TIME_FROM_PAGED);
    ASSERT_NE(pFrame, nullptr);
    CGraphView& view = *pFrame->View();
    const CDatTable& table = pFrame->Document()->Table();
    const QString strHint = view.Readout()->text();
    EXPECT_FALSE(view.CursorTime());
    EXPECT_EQ(view.Readout()->accessibleName(), "Odczyt kursora");

    // Record 30 lies at 10:30; the mouse 20 seconds after it still finds it.
    const DatRecord& record = table.GetRecord(30);
    Mouse(view, QEvent::MouseMove, PointOf(view, record.time + 20));
    ASSERT_TRUE(view.CursorTime());
    EXPECT_EQ(*view.CursorTime(), record.time);
    EXPECT_EQ(view.Readout()->text().toStdString(), GraphReadoutLine(record, view.Settings()));
    EXPECT_NE(view.Readout()->text().indexOf("2026.06.15 10:30:00  SMP  rh "), -1);

    // The line stands at the record, from the plot's top to its bottom.
    const QImage image = view.viewport()->grab().toImage();
    const GraphLayout& l = view.Painter().Layout();
    const GraphDeviceMap& map = view.Painter().DeviceMap();
    const int x = map.X(GraphTimeX(l, record.time));
    int nCursorPixels = 0;
    for (int y = map.Y(l.yt); y <= map.Y(l.yb); ++y)
        nCursorPixels += image.pixel(x, y) == qRgb(96, 96, 96);
    EXPECT_EQ(nCursorPixels, map.Y(l.yb) - map.Y(l.yt) + 1);

    QTest::keyClick(&view, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(*view.CursorTime(), table.GetRecord(31).time);
    QTest::keyClick(&view, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(*view.CursorTime(), table.GetRecord(29).time);
    EXPECT_EQ(view.Readout()->text().toStdString(),
              GraphReadoutLine(table.GetRecord(29), view.Settings()));
    // The plain arrow pages as before; the cursor goes when the window leaves it.
    const std::int64_t start = view.TimeState().windowStart;
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.TimeState().windowStart, start + 600);
    EXPECT_EQ(*view.CursorTime(), table.GetRecord(29).time);
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_FALSE(view.CursorTime());
    EXPECT_EQ(view.Readout()->text(), strHint);
    // Without a cursor Ctrl+Right lands on the window's first record, Ctrl+Left on its last.
    const auto [from, to] = Window(view);
    QTest::keyClick(&view, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(*view.CursorTime(),
              table.GetRecord(GraphStepRecord(table, from - 1, 1, from, to)).time);
    EXPECT_GE(*view.CursorTime(), from);
    EXPECT_LT(*view.CursorTime(), from + 60);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.CursorTime());
    QTest::keyClick(&view, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(*view.CursorTime(), table.GetRecord(table.GetCount() - 1).time);

    // An absent probe reads "brak" (every 2000th record from the 900th is absent).
    view.ScrollBy(GSR_TOP);
    view.ZoomTo(table.GetRecord(890).time, table.GetRecord(910).time);
    view.SetCursorAt(table.GetRecord(900).time);
    EXPECT_EQ(view.Readout()->text(), "2026.06.16 01:00:00  rh brak  t brak");
}

// Dragging across the plot zooms into what was dragged over; Ctrl+wheel and Ctrl+plus or
// minus zoom around an instant; paging keeps the zoomed length; Backspace and the menu go back
// step by step, Home shows the whole file, and new settings end the zoom.
TEST_F(GraphAnalysisTest, ZoomByDragWheelAndKeysWithStepsBack) {
    auto pFrame = Open(GraphDatBytes(2 * 1440, FIRST_TIME, 60));
    ASSERT_NE(pFrame, nullptr);
    CGraphView& view = *pFrame->View();
    const CDatTable& table = pFrame->Document()->Table();
    const std::int64_t fileEnd = table.GetRecord(table.GetCount() - 1).time;
    const auto whole = Window(view);
    EXPECT_EQ(whole, std::make_pair(std::int64_t{FIRST_TIME}, fileEnd));
    EXPECT_FALSE(pFrame->IsCommandEnabled(ID_GRAPH_ZOOM_BACK));

    const QPoint a = PointOf(view, FIRST_TIME + 6 * 3600);
    const QPoint b = PointOf(view, FIRST_TIME + 12 * 3600);
    const std::pair dragged{TimeOf(view, a), TimeOf(view, b)};
    Mouse(view, QEvent::MouseButtonPress, b, Qt::LeftButton);
    Mouse(view, QEvent::MouseMove, a, Qt::LeftButton);
    Mouse(view, QEvent::MouseButtonRelease, a, Qt::LeftButton);
    ASSERT_TRUE(view.Zoom());
    EXPECT_EQ(Window(view), dragged);
    pFrame->grab();
    EXPECT_EQ(view.Painter().Layout().from, dragged.first);
    EXPECT_EQ(view.Painter().Layout().to, dragged.second);
    EXPECT_TRUE(pFrame->IsCommandEnabled(ID_GRAPH_ZOOM_BACK));

    // A click without a drag only places the cursor.
    Mouse(view, QEvent::MouseButtonPress, b, Qt::LeftButton);
    Mouse(view, QEvent::MouseButtonRelease, b + QPoint(2, 0), Qt::LeftButton);
    EXPECT_EQ(Window(view), dragged);
    EXPECT_TRUE(view.CursorTime());

    const QPoint c = PointOf(view, FIRST_TIME + 8 * 3600);
    const std::int64_t center = TimeOf(view, c);
    CtrlWheel(view, c, 120);
    const GraphZoomWindow wheeled =
        GraphZoomAround({dragged.first, dragged.second}, center, 0.5, FIRST_TIME, fileEnd);
    EXPECT_EQ(*view.Zoom(), wheeled);
    const std::int64_t span = wheeled.to - wheeled.from;

    // Paging at the zoomed length, within the file.
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_EQ(Window(view), std::make_pair(wheeled.from + span, wheeled.to + span));
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(Window(view).first, wheeled.from + span + view.TimeStep());
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(Window(view), std::make_pair(fileEnd - span, fileEnd));
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_EQ(Window(view).second, fileEnd);

    // Back: to the drag's window (paging is not a step), then to the whole file as chosen.
    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_EQ(Window(view), dragged);
    pFrame->OnCommand(ID_GRAPH_ZOOM_BACK);
    EXPECT_FALSE(view.Zoom());
    EXPECT_EQ(Window(view), whole);
    QTest::keyClick(&view, Qt::Key_Backspace); // nothing left to go back to
    EXPECT_EQ(Window(view), whole);

    // The keys zoom around the cursor, by halves.
    view.SetCursorAt(FIRST_TIME + 24 * 3600);
    QTest::keyClick(&view, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(*view.Zoom(), GraphZoomAround({whole.first, whole.second}, FIRST_TIME + 24 * 3600,
                                            0.5, FIRST_TIME, fileEnd));
    pFrame->OnCommand(ID_GRAPH_ZOOM_IN);
    QTest::keyClick(&view, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(Window(view).second - Window(view).first, (whole.second - whole.first) / 2);
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(Window(view), whole);
    view.ZoomTo(FIRST_TIME, FIRST_TIME + 3); // never shorter than the shortest span
    EXPECT_EQ(Window(view).second - Window(view).first, GRAPH_MIN_ZOOM_SPAN);

    // New settings choose a new window: the zoom and its steps end.
    view.EditGraphSettings();
    EXPECT_FALSE(view.Zoom());
    EXPECT_FALSE(view.CanZoomBack());
}

// A zoomed window's curves (each run's per-column envelope) set exactly the pixels that
// every record's line sets.
TEST_F(GraphAnalysisTest, ZoomedEnvelopeDrawsTheSamePixelsAsEveryLine) {
    auto pFrame = Open(GraphDatBytes(20 * 1440, FIRST_TIME, 60));
    ASSERT_NE(pFrame, nullptr);
    CGraphView& view = *pFrame->View();
    const CDatTable& table = pFrame->Document()->Table();
    const struct {
        std::int64_t from, to;
    } windows[] = {
        {FIRST_TIME + 86400, FIRST_TIME + 4 * 86400},                       // many records a column
        {FIRST_TIME + 3 * 86400 + 3600, FIRST_TIME + 3 * 86400 + 4 * 3600}, // a few a record
        {FIRST_TIME + 590 * 60, FIRST_TIME + 1310 * 60}, // range and average records
    };
    for (const auto& w : windows) {
        view.ZoomTo(w.from, w.to);
        pFrame->grab();
        const CGraphPainter& painter = view.Painter();
        ASSERT_EQ(painter.Layout().from, w.from);
        std::vector<GraphRun> everyLine;
        for (const GraphLine& line : GraphCurveLines(table, painter.Layout(), view.Settings())) {
            const GraphDeviceMap& map = painter.DeviceMap();
            everyLine.push_back({line.quantity,
                                 line.nTrace,
                                 {map.ToDevice(line.x1, line.y1), map.ToDevice(line.x2, line.y2)}});
        }
        ASSERT_GT(everyLine.size(), 50u);
        const QSize size = view.viewport()->size();
        for (int q = 0; q < GQ_COUNT; ++q) {
            const auto only = [q](const std::vector<GraphRun>& runs) {
                std::vector<GraphRun> kept;
                std::copy_if(runs.begin(), runs.end(), std::back_inserter(kept),
                             [q](const GraphRun& run) { return run.quantity == q; });
                return kept;
            };
            QImage drawn(size, QImage::Format_RGB32);
            QImage expected(size, QImage::Format_RGB32);
            for (auto [pImage, runs] :
                 {std::pair{&drawn, only(painter.Runs())}, std::pair{&expected, only(everyLine)}}) {
                pImage->fill(Qt::white);
                QPainter p(pImage);
                painter.DrawCurves(p, runs);
            }
            EXPECT_TRUE(drawn == expected) << w.from << " " << w.to << " quantity " << q;
        }
    }
}

// "Statystyka" shows the statistics of the window as shown, and copies them whole.
TEST_F(GraphAnalysisTest, StatisticsWindowShowsAndCopiesTheShownWindow) {
    auto pFrame = Open(GraphDatBytes(3 * 1440, FIRST_TIME, 60));
    ASSERT_NE(pFrame, nullptr);
    CGraphView& view = *pFrame->View();
    view.ZoomTo(FIRST_TIME + 3600, FIRST_TIME + 30 * 3600);
    const GraphFileStatistics stats = ComputeGraphStatistics(
        pFrame->Document()->Table(), view.Settings(), FIRST_TIME + 3600, FIRST_TIME + 30 * 3600);
    const std::string strExpected =
        GraphStatisticsHeading(FIRST_TIME + 3600, FIRST_TIME + 30 * 3600) + "\n\n" +
        GraphStatisticsText("", stats);
    EXPECT_EQ(view.StatisticsText().toStdString(), strExpected);

    EXPECT_TRUE(pFrame->HandlesCommand(ID_GRAPH_STATISTICS));
    pFrame->OnCommand(ID_GRAPH_STATISTICS);
    auto* pDialog = pFrame->findChild<CGraphStatisticsDlg*>();
    ASSERT_NE(pDialog, nullptr);
    EXPECT_EQ(pDialog->windowTitle(), "Statystyka");
    EXPECT_TRUE(pDialog->isVisible());
    EXPECT_EQ(pDialog->Text().toStdString(), strExpected);
    auto* pText = pDialog->findChild<QPlainTextEdit*>();
    ASSERT_NE(pText, nullptr);
    EXPECT_EQ(pText->accessibleName(), "Statystyka");
    EXPECT_TRUE(pText->isReadOnly());
    QGuiApplication::clipboard()->clear();
    pDialog->CopyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), strExpected);
    for (QPushButton* pButton : pDialog->findChildren<QPushButton*>())
        EXPECT_FALSE(pButton->accessibleName().isEmpty());
    pDialog->close();
}

} // namespace
