// The graph window: opening it through its settings dialog, the dialog's checks and pickers,
// paging, the drawn curves against drawing every record's line, and printing to a PDF file.

#include "DatBytes.h"
#include "GraphDatFile.h"
#include "RecordingContextFake.h"
#include "graph/GraphChildFrame.h"
#include "graph/GraphDoc.h"
#include "graph/GraphSettingsDlg.h"
#include "graph/GraphView.h"
#include "ui/Commands.h"
#include "ui/DialogTesting.h"
#include "ui/controls/Colors.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRadioButton>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>

namespace {

constexpr std::int32_t FIRST_TIME = 1781510400; // 2026-06-15 10:00:00 in Warsaw
constexpr const char* DEFAULT_VALUE =
    "00000000000003>8\?\?\?\?\?>0<000003>80000232800002:\?800000258010101\?\?00000000\?\?00\?\?00";

// The output of a command, or "" when it cannot be run.
std::string Output(const std::string& strCommand) {
    std::string strOut;
    if (FILE* pPipe = popen(strCommand.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pPipe)) > 0;)
            strOut.append(buffer, n);
        pclose(pPipe);
    }
    return strOut;
}

class GraphWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
        ASSERT_TRUE(m_store.Open(m_folder / "orvexcfg.ini", false, true, true, false));
    }

    // Opens a graph of the bytes; the settings dialog is handed to fnDialog while it is up
    // (by default it is confirmed as it stands) and confirmed when fnDialog returns true.
    std::unique_ptr<CGraphChildFrame> Open(
        const std::string& strBytes, std::function<bool(CGraphSettingsDlg&)> fnDialog =
                                         [](CGraphSettingsDlg&) { return true; }) {
        WriteBytes(m_strDat, strBytes);
        const auto fnPrepare = [&](CGraphView& view) {
            view.SetDialogRunner([fnDialog](CGraphSettingsDlg& dialog) {
                dialog.show();
                if (fnDialog(dialog))
                    dialog.accept();
                else
                    dialog.reject();
                return dialog.result() == QDialog::Accepted;
            });
        };
        std::unique_ptr<CGraphChildFrame> pFrame(
            CGraphChildFrame::Open(QString::fromStdString(m_strDat), m_services, fnPrepare));
        if (pFrame) {
            pFrame->resize(900, 600);
            pFrame->show();
        }
        return pFrame;
    }

    static void SelectMode(CGraphSettingsDlg& dialog, int nMode) {
        Control<QRadioButton>(&dialog, IDC_MODE_FROM_TO + nMode)->click();
    }

    CTestApplication m_app;
    CTempFolder m_folder;
    std::string m_strDat = m_folder / "Hala - We01.dat";
    CRecordingContextFake m_context;
    CIniFile m_store{4};
    int m_nShowLog = 0;
    CGraphChildFrame::Services m_services{m_context, [this] { ++m_nShowLog; }, m_store};
};

TEST_F(GraphWindowTest, OpensOnceTheDialogIsConfirmedAndStoresTheSettings) {
    auto pFrame = Open(GraphDatBytes(100, FIRST_TIME, 60));
    ASSERT_NE(pFrame, nullptr);
    EXPECT_EQ(pFrame->GetDocument()->GetTitle(), "Hala - We01.dat");
    EXPECT_EQ(pFrame->MenuId(), IDR_GRAPH);
    for (const int nId : {ID_GRAPH_SETTINGS, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW})
        EXPECT_TRUE(pFrame->HandlesCommand(nId)) << nId;
    EXPECT_EQ(m_store.GetString("GLOBAL", "GraphCfg3", ""), DEFAULT_VALUE);
    // Mode 0 over the file's whole range.
    const GraphTimeState& time = pFrame->View()->TimeState();
    EXPECT_EQ(time.mode, TIME_FROM_TO);
    EXPECT_EQ(time.rangeStart, FIRST_TIME);
    EXPECT_EQ(time.rangeEnd, FIRST_TIME + 99 * 60);
    EXPECT_FALSE(pFrame->View()->Painter().Runs().empty());

    // Cancelled: no window. Unreadable: no window, the warning shown.
    EXPECT_EQ(Open(GraphDatBytes(100, FIRST_TIME, 60), [](CGraphSettingsDlg&) { return false; }),
              nullptr);
    const QString strMissing = QString::fromStdString(m_folder / "missing.dat");
    EXPECT_EQ(CGraphChildFrame::Open(strMissing, m_services), nullptr);
    ASSERT_EQ(m_context.Warnings().size(), 1u);
    EXPECT_NE(m_context.Warnings()[0].find("(odczyt)"), std::string::npos);
    EXPECT_EQ(m_nShowLog, 1);
}

TEST_F(GraphWindowTest, EmptyFileDrawsAxesOnlyAndTheSameFileTwiceGivesTwoWindows) {
    auto pEmpty = Open("");
    ASSERT_NE(pEmpty, nullptr);
    EXPECT_TRUE(pEmpty->View()->Painter().Runs().empty());
    EXPECT_GT(pEmpty->View()->Painter().Layout().W, 0);
    EXPECT_FALSE(pEmpty->grab().isNull()); // drawing ends

    auto pFirst = Open(GraphDatBytes(50, FIRST_TIME, 60));
    auto pSecond = Open(GraphDatBytes(50, FIRST_TIME, 60), [](CGraphSettingsDlg& dialog) {
        Type(Control<QLineEdit>(&dialog, IDC_T_MAX), "30");
        return true;
    });
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_NE(pFirst->Document(), pSecond->Document());
    // Each window keeps its own settings; the store holds the last confirmed ones.
    EXPECT_EQ(pFirst->View()->Settings().tMax, 1000);
    EXPECT_EQ(pSecond->View()->Settings().tMax, 300);
    GraphSettings stored;
    LoadGraphSettings(m_store, stored);
    EXPECT_EQ(stored.tMax, 300);
}

TEST_F(GraphWindowTest, DialogChecksFieldsInItsOrderAndKeepsTheFocusOnTheFirstBadOne) {
    struct Case {
        std::vector<std::pair<int, const char*>> typed;
        const char* pszMessage; // "" when the dialog is accepted
        int nFocus;
        int nMode = TIME_FROM_PAGED; // the unit can be typed
    } cases[] = {
        {{{IDC_T_MAX, "x"}, {IDC_RH_MAX, "500"}}, "Please enter an integer.", IDC_T_MAX},
        {{{IDC_T_MIN, "-101"}, {IDC_RH_MAX, "500"}},
         "Please enter an integer between -100 and 200.",
         IDC_T_MIN},
        {{{IDC_RH_MAX, "101"}, {IDC_TIME_UNIT, "0"}},
         "Please enter an integer between 0 and 100.",
         IDC_RH_MAX},
        {{{IDC_TIME_UNIT, "86401"}, {IDC_P_MAX, "x"}},
         "Please enter an integer between 1 and 86400.",
         IDC_TIME_UNIT},
        {{{IDC_P_MIN, "-10001"}}, "Please enter an integer between -10000 and 10000.", IDC_P_MIN},
        {{{IDC_RH_MIN, "100"}, {IDC_RH_MAX, "100"}, {IDC_P_MAX, "-10000"}, {IDC_P_MIN, "-10000"}},
         "",
         0},
    };
    for (const Case& c : cases) {
        CGraphSettingsDlg dialog;
        dialog.m_values =
            GraphDialogFromSettings(GraphSettings(), c.nMode, FIRST_TIME, FIRST_TIME + 3600);
        dialog.show();
        for (const auto& [nId, pszText] : c.typed)
            Type(Control<QLineEdit>(&dialog, nId), QString::fromUtf8(pszText));
        CModalDriver driver;
        driver.Run([&] { dialog.accept(); });
        if (*c.pszMessage == '\0') {
            EXPECT_TRUE(driver.Messages().empty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.m_values.pMin, -10000);
            continue;
        }
        ASSERT_EQ(driver.Messages().size(), 1u) << c.pszMessage;
        EXPECT_EQ(driver.Messages()[0].strText, QString::fromUtf8(c.pszMessage));
        EXPECT_EQ(dialog.focusWidget(), Control<QLineEdit>(&dialog, c.nFocus)) << c.pszMessage;
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
}

TEST_F(GraphWindowTest, DialogPairsItsPickersAndEnablesWhatTheModeUses) {
    CGraphSettingsDlg dialog;
    dialog.m_values =
        GraphDialogFromSettings(GraphSettings(), TIME_FROM_TO, FIRST_TIME, FIRST_TIME + 3600);
    dialog.show();
    auto* pFromDate = Control<QDateTimeEdit>(&dialog, IDC_FROM_DATE);
    auto* pFromTime = Control<QDateTimeEdit>(&dialog, IDC_FROM_TIME);
    auto* pToDate = Control<QDateTimeEdit>(&dialog, IDC_TO_DATE);
    auto* pToTime = Control<QDateTimeEdit>(&dialog, IDC_TO_TIME);
    EXPECT_EQ(pFromTime->dateTime().toSecsSinceEpoch(), FIRST_TIME);
    EXPECT_EQ(pToDate->dateTime().toSecsSinceEpoch(), FIRST_TIME + 3600);
    EXPECT_EQ(pFromDate->displayFormat(), "d MMMM yyyy");
    EXPECT_EQ(pFromDate->text(), "15 czerwca 2026");

    pFromDate->setDateTime(QDateTime::fromSecsSinceEpoch(FIRST_TIME + 86400));
    EXPECT_EQ(pFromTime->dateTime().toSecsSinceEpoch(), FIRST_TIME + 86400);
    pToTime->setDateTime(QDateTime::fromSecsSinceEpoch(FIRST_TIME + 7));
    EXPECT_EQ(pToDate->dateTime().toSecsSinceEpoch(), FIRST_TIME + 7);

    auto* pUnit = Control<QLineEdit>(&dialog, IDC_TIME_UNIT);
    const struct {
        int nMode;
        bool bUnit, bFrom, bTo;
    } modes[] = {{TIME_FROM_TO, false, true, true},
                 {TIME_FROM_PAGED, true, true, false},
                 {TIME_TO_PAGED, true, false, true}};
    // Chosen with the mouse, then through the accessibility action.
    for (const bool bAccessible : {false, true})
        for (const auto& m : modes) {
            auto* pRadio = Control<QRadioButton>(&dialog, IDC_MODE_FROM_TO + m.nMode);
            if (bAccessible)
                ToggleByAccessibility(pRadio);
            else
                SelectMode(dialog, m.nMode);
            EXPECT_TRUE(pRadio->isChecked()) << m.nMode;
            EXPECT_EQ(pUnit->isEnabled(), m.bUnit) << m.nMode;
            EXPECT_EQ(pFromDate->isEnabled(), m.bFrom) << m.nMode;
            EXPECT_EQ(pFromTime->isEnabled(), m.bFrom) << m.nMode;
            EXPECT_EQ(pToDate->isEnabled(), m.bTo) << m.nMode;
            EXPECT_EQ(pToTime->isEnabled(), m.bTo) << m.nMode;
        }

    // The from instant is now a day after the to instant: refused in mode 0 only.
    SelectMode(dialog, TIME_FROM_TO);
    CModalDriver driver;
    driver.Run([&] { dialog.accept(); });
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].strText, QString::fromUtf8(GRAPH_MSG_BAD_INSTANTS));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    SelectMode(dialog, TIME_FROM_PAGED);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_values.mode, TIME_FROM_PAGED);
    EXPECT_EQ(dialog.m_values.from, FIRST_TIME + 86400);
}

// Two days of one-minute records paged in windows of ten-minute labels.
TEST_F(GraphWindowTest, KeysAndScrollBarPageThroughTheFileWithinItsEnds) {
    auto pFrame = Open(GraphDatBytes(2 * 1440, FIRST_TIME, 60), [](CGraphSettingsDlg& dialog) {
        SelectMode(dialog, TIME_FROM_PAGED);
        return true;
    });
    ASSERT_NE(pFrame, nullptr);
    CGraphView& view = *pFrame->View();
    const GraphTimeState& time = view.TimeState();
    const std::int64_t span = view.Span();
    ASSERT_EQ(view.TimeStep(), 600);
    ASSERT_GT(span, 600);
    EXPECT_EQ(time.windowStart, FIRST_TIME);
    const auto key = [&view](Qt::Key key) { QTest::keyClick(&view, key); };

    const struct {
        Qt::Key key;
        std::int64_t expected;
    } steps[] = {
        {Qt::Key_PageUp, FIRST_TIME}, // nothing before the file
        {Qt::Key_PageDown, FIRST_TIME + span},
        {Qt::Key_Right, FIRST_TIME + span + 600},
        {Qt::Key_Left, FIRST_TIME + span},
        {Qt::Key_End, view.Scroll().maxStart},
        {Qt::Key_PageDown, view.Scroll().maxStart}, // nothing after the last full window
        {Qt::Key_Home, FIRST_TIME},
    };
    for (const auto& step : steps) {
        key(step.key);
        EXPECT_EQ(time.windowStart, step.expected) << step.key;
        EXPECT_EQ(view.horizontalScrollBar()->value(), view.Scroll().nPos) << step.key;
    }
    EXPECT_EQ(view.Scroll().maxStart, time.rangeEnd - span);

    // The scroll bar's own requests go the same way.
    view.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(time.windowStart, FIRST_TIME + span);
    view.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(time.windowStart, view.Scroll().maxStart);

    // The wheel turned over the plot moves the window as turned over the bar.
    const auto wheel = [](QWidget* pWidget, int nAngle) {
        QWheelEvent event(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, nAngle),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(pWidget, &event);
    };
    key(Qt::Key_Home);
    wheel(view.horizontalScrollBar(), -120);
    const std::int64_t byBar = time.windowStart;
    EXPECT_GT(byBar, FIRST_TIME);
    key(Qt::Key_Home);
    wheel(view.viewport(), -120);
    EXPECT_EQ(time.windowStart, byBar);
    wheel(view.viewport(), 120);
    EXPECT_EQ(time.windowStart, FIRST_TIME);
    view.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);

    // "Ustawienia wykresu" cancelled, after another window stored other settings: the graph
    // stays where and as it was.
    GraphSettings other;
    other.tMax = 300;
    SaveGraphSettings(m_store, other);
    view.SetDialogRunner([](CGraphSettingsDlg&) { return false; });
    pFrame->OnCommand(ID_GRAPH_SETTINGS);
    EXPECT_EQ(time.mode, TIME_FROM_PAGED);
    EXPECT_EQ(time.windowStart, view.Scroll().maxStart);
    EXPECT_EQ(view.Settings().tMax, 1000);
}

TEST_F(GraphWindowTest, WindowEndingAtTheChosenInstantEndsThereAtItsShownSize) {
    const std::int32_t last = FIRST_TIME + 1439 * 60;
    auto pFrame = Open(GraphDatBytes(1440, FIRST_TIME, 60), [](CGraphSettingsDlg& dialog) {
        SelectMode(dialog, TIME_TO_PAGED);
        return true;
    });
    ASSERT_NE(pFrame, nullptr);
    pFrame->grab(); // painted at the size it is shown
    const CGraphView& view = *pFrame->View();
    EXPECT_EQ(view.TimeState().windowStart + view.Span(), last);
    EXPECT_EQ(view.Painter().Layout().to, last);
}

// The curves as drawn (each run's per-column envelope) set exactly the pixels that drawing
// every record's line sets, on a screen-sized view: dense and sparse windows, gaps, mode
// changes, absent records, repeated instants, and values cut at the plot's edges.
TEST_F(GraphWindowTest, EnvelopeDrawsTheSamePixelsAsEveryLine) {
    WriteBytes(m_strDat, GraphDatBytes(20 * 1440, FIRST_TIME, 60));
    CGraphDoc document;
    ASSERT_TRUE(document.OnOpenDocument(QString::fromStdString(m_strDat), m_context, [] {}));
    QImage device(1920, 1080, QImage::Format_RGB32);
    device.setDotsPerMeterX(3780); // 96 dpi
    device.setDotsPerMeterY(3780);
    const GraphArea area{device.width(), device.height(), 96, 96};
    GraphSettings narrow;
    narrow.tMin = 200, narrow.tMax = 230, narrow.rhMin = 400, narrow.rhMax = 450;
    const struct {
        GraphSettings settings;
        std::int64_t from, to;
    } cases[] = {
        {GraphSettings(), FIRST_TIME, FIRST_TIME + 20 * 86400}, // many records a column
        {narrow, FIRST_TIME, FIRST_TIME + 20 * 86400},
        {GraphSettings(), FIRST_TIME + 86400, 0}, // a paged window: a few columns a record
        {narrow, FIRST_TIME + 3 * 86400 + 3600, FIRST_TIME + 3 * 86400 + 7200},
    };
    for (const auto& c : cases) {
        CGraphPainter painter(document.Table());
        const GraphLayout& layout = painter.Prepare(device, area, c.settings, c.from, c.to);
        std::vector<GraphRun> everyLine;
        std::size_t nPoints = 0;
        for (const GraphLine& line : GraphCurveLines(document.Table(), layout, c.settings)) {
            const GraphDeviceMap& map = painter.DeviceMap();
            everyLine.push_back({line.quantity,
                                 line.nTrace,
                                 {map.ToDevice(line.x1, line.y1), map.ToDevice(line.x2, line.y2)}});
        }
        for (const GraphRun& run : painter.Runs())
            nPoints += run.points.size();
        ASSERT_GT(everyLine.size(), 50u);
        // Curve by curve: where two curves cross, which lies on top is not part of the check.
        for (int q = 0; q < GQ_COUNT; ++q) {
            const auto only = [q](const std::vector<GraphRun>& runs) {
                std::vector<GraphRun> kept;
                std::copy_if(runs.begin(), runs.end(), std::back_inserter(kept),
                             [q](const GraphRun& run) { return run.quantity == q; });
                return kept;
            };
            QImage drawn(device.size(), QImage::Format_RGB32);
            QImage expected(device.size(), QImage::Format_RGB32);
            for (auto [pImage, runs] :
                 {std::pair{&drawn, only(painter.Runs())}, std::pair{&expected, only(everyLine)}}) {
                pImage->fill(Qt::white);
                QPainter p(pImage);
                painter.DrawCurves(p, runs);
            }
            EXPECT_TRUE(drawn == expected) << c.from << " " << c.to << " quantity " << q;
        }
        if (&c != &cases[0])
            continue;
        // Over the whole file the envelope is far smaller than the lines.
        EXPECT_LT(nPoints, everyLine.size() / 4);
    }
}

// Grid lines are one black pixel in five, counted from the plot's left edge across and from
// its bottom edge up.
TEST_F(GraphWindowTest, GridLinesAreDottedFromThePlotsEdges) {
    // Two records far above every axis: time ticks, but no curve in the plot.
    std::string bytes;
    for (const std::int32_t t : {FIRST_TIME, FIRST_TIME + 7200})
        AppendDatRecord(bytes,
                        {t, REC_PRESENT | REC_T_VALID | REC_RH_VALID, 1, 30000, 0, 30000, 0});
    WriteBytes(m_strDat, bytes);
    CGraphDoc document;
    ASSERT_TRUE(document.OnOpenDocument(QString::fromStdString(m_strDat), m_context, [] {}));
    QImage image(800, 500, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    CGraphPainter graph(document.Table());
    const GraphLayout& l =
        graph.Prepare(image, {800, 500, 96, 96}, GraphSettings(), FIRST_TIME, FIRST_TIME + 7200);
    {
        QPainter painter(&image);
        graph.Draw(painter, QStringLiteral("x"));
    }
    const GraphDeviceMap& map = graph.DeviceMap();
    const int left = map.X(l.x0), right = map.X(l.xr), bottom = map.Y(l.yb), top = map.Y(l.yt);
    std::set<int> rows, columns;
    for (const GraphQuantity q : {GQ_HUMIDITY, GQ_TEMPERATURE, GQ_PRESSURE}) {
        for (const GraphTick& tick : GraphValueTicks(l, q))
            if (tick.bGrid)
                rows.insert(map.Y(tick.nPos));
    }
    for (const GraphTick& tick : GraphTimeTicks(l, 2))
        if (tick.bGrid)
            columns.insert(map.X(tick.nPos));
    ASSERT_GT(rows.size(), 5u);
    ASSERT_GT(columns.size(), 5u);
    const auto black = [&image](int x, int y) { return image.pixel(x, y) == qRgb(0, 0, 0); };
    for (const int y : rows) {
        for (int x = left + 1; x < right; ++x) {
            if (columns.count(x))
                continue; // a crossing
            ASSERT_EQ(black(x, y), (x - left) % 5 == 0) << x << " " << y;
        }
    }
    for (const int x : columns) {
        for (int y = top + 1; y < bottom; ++y) {
            if (rows.count(y))
                continue;
            ASSERT_EQ(black(x, y), (bottom - y) % 5 == 0) << x << " " << y;
        }
    }
}

// On paper a printer's pixel is too thin to see: printed curves are a quarter of a millimetre
// wide and the grid light grey dots; on the screen both stay one pixel.
TEST_F(GraphWindowTest, PrintedCurvesAreAQuarterMillimetreWideAndTheGridLight) {
    std::string bytes;
    for (const std::int32_t t : {FIRST_TIME, FIRST_TIME + 7200})
        AppendDatRecord(bytes, {t, REC_PRESENT | REC_T_VALID | REC_RH_VALID, 1, 200, 0, 500, 0});
    WriteBytes(m_strDat, bytes);
    CGraphDoc document;
    ASSERT_TRUE(document.OnOpenDocument(QString::fromStdString(m_strDat), m_context, [] {}));
    GraphSettings settings;
    settings.showT = settings.showP = 0;
    settings.rhMin = 300, settings.rhMax = 700; // grid lines also on a small page
    for (const bool bPrinted : {false, true}) {
        const int nDpi = bPrinted ? 1200 : 96;
        const QSize size = bPrinted ? QSize(3000, 2000) : QSize(800, 500);
        QImage image(size, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(nDpi / 0.0254));
        image.setDotsPerMeterY(qRound(nDpi / 0.0254));
        image.fill(Qt::white);
        CGraphPainter graph(document.Table());
        const GraphLayout& l = graph.Prepare(image, {size.width(), size.height(), nDpi, nDpi},
                                             settings, FIRST_TIME, FIRST_TIME + 7200);
        {
            QPainter painter(&image);
            graph.Draw(painter, QStringLiteral("x"), bPrinted);
        }
        const GraphDeviceMap& map = graph.DeviceMap();
        // Down a column between two time ticks: the curve (humidity's colour, 50 %) and the
        // grid's dots.
        const std::vector<GraphTick> ticks = GraphTimeTicks(l, 2);
        ASSERT_GE(ticks.size(), 3u);
        const int x = (map.X(ticks[1].nPos) + map.X(ticks[2].nPos)) / 2;
        const QRgb curve = ColorFromColorRef(settings.Color(GQ_HUMIDITY)).rgb();
        int nCurve = 0;
        for (int y = map.Y(l.yt) + 1; y < map.Y(l.yb); ++y)
            nCurve += image.pixel(x, y) == curve;
        const int nWidth = bPrinted ? qRound(0.25 / 25.4 * nDpi) : 1;
        EXPECT_NEAR(nCurve, nWidth, 2) << bPrinted;
        // Along a grid row: dots, light on paper.
        int nRow = -1;
        for (const GraphTick& tick : GraphValueTicks(l, GQ_HUMIDITY))
            if (tick.bGrid && tick.value != 500)
                nRow = map.Y(tick.nPos);
        ASSERT_GE(nRow, 0);
        std::set<QRgb> colours;
        const int nBorder = bPrinted ? 10 : 1; // clear of the plot's borders
        for (int xx = map.X(l.x0) + nBorder; xx <= map.X(l.xr) - nBorder; ++xx)
            colours.insert(image.pixel(xx, nRow));
        EXPECT_TRUE(colours.count(qRgb(255, 255, 255)));
        EXPECT_EQ(colours.count(qRgb(0, 0, 0)), bPrinted ? 0u : 1u);
    }
}

TEST_F(GraphWindowTest, PrintsOnePageWhosePdfHoldsTheCaption) {
    auto pFrame = Open(GraphDatBytes(300, FIRST_TIME, 60));
    ASSERT_NE(pFrame, nullptr);
    const std::string strPdf = m_folder / "wykres.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(strPdf));
    ASSERT_TRUE(pFrame->View()->PrintPage(printer));
    EXPECT_NE(Output("pdfinfo '" + strPdf + "'").find("Pages:           1"), std::string::npos);
    // The text as a PDF reader gives it, spaces run together.
    const std::string strText = Output("pdftotext -layout '" + strPdf + "' -");
    EXPECT_NE(strText.find("Hala - We01.dat (od 2026.06.15 10:00:00 do 2026.06.15 14:59:00)"),
              std::string::npos)
        << strText;
    EXPECT_NE(strText.find("rh [%]"), std::string::npos);

    // A PDF file that cannot be made: the print says it failed.
    printer.setOutputFileName(QString::fromStdString(m_folder / "brak/wykres.pdf"));
    EXPECT_FALSE(pFrame->View()->PrintPage(printer));
}

// Records of one humidity, the temperature off its axis, one a minute.
std::string FlatHumidity(int nCount, std::int32_t first, std::int16_t humidity) {
    std::string bytes;
    for (int i = 0; i < nCount; ++i)
        AppendDatRecord(bytes, {first + 60 * i, REC_PRESENT | REC_T_VALID | REC_RH_VALID, 1, 30000,
                                0, humidity, 0});
    return bytes;
}

// Whether the image has a pixel of the colour on row y across the plot.
bool RowHas(const QImage& image, const CGraphPainter& painter, int y, QRgb colour) {
    const GraphDeviceMap& map = painter.DeviceMap();
    for (int x = map.X(painter.Layout().x0) + 1; x < map.X(painter.Layout().xr); ++x)
        if (image.pixel(x, y) == colour)
            return true;
    return false;
}

// Files added to a graph: the time axis spans them all, each file's curve is drawn (in a
// style of its own) and named in the legend, also on the printed page; a file that cannot be
// read is reported and left out, and more files than the graph can tell apart are refused.
TEST_F(GraphWindowTest, AddedFilesAreDrawnOnATimeAxisSpanningThemAll) {
    auto pFrame = Open(FlatHumidity(60, FIRST_TIME, 200));
    ASSERT_NE(pFrame, nullptr);
    CGraphView& view = *pFrame->View();
    const std::string strEarlier = m_folder / "Magazyn - We02.dat";
    const std::string strLater = m_folder / "Biuro - We03.dat";
    WriteBytes(strEarlier, FlatHumidity(60, FIRST_TIME - 1800, 500));
    WriteBytes(strLater, FlatHumidity(60, FIRST_TIME + 1800, 800));
    pFrame->AddFiles({QString::fromStdString(strEarlier),
                      QString::fromStdString(m_folder / "brak.dat"),
                      QString::fromStdString(strLater)});
    ASSERT_EQ(m_context.Warnings().size(), 1u);
    EXPECT_NE(m_context.Warnings()[0].find("brak.dat"), std::string::npos);
    const std::vector<GraphFile> files = view.Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[1].strName, "Magazyn - We02.dat");
    EXPECT_EQ(files[2].pTable->GetCount(), 60);
    // Mode 0 over all three files.
    EXPECT_EQ(view.TimeState().rangeStart, FIRST_TIME - 1800);
    EXPECT_EQ(view.TimeState().rangeEnd, FIRST_TIME + 1800 + 59 * 60);

    const QImage shown = view.GraphImage();
    const CGraphPainter& painter = view.Painter();
    EXPECT_EQ(painter.FileCount(), 3);
    EXPECT_GT(painter.LegendHeight(), 0);
    const QRgb humidity = ColorFromColorRef(view.Settings().rhColor).rgb();
    const GraphLayout& l = painter.Layout();
    for (const int nHumidity : {200, 500, 800}) {
        const int y = painter.DeviceMap().Y(GraphValueY(l, GQ_HUMIDITY, nHumidity));
        EXPECT_TRUE(RowHas(shown.scaled(view.viewport()->size()), painter, y, humidity))
            << nHumidity;
    }
    // The dashed files' curves have gaps; the first file's has none.
    const auto gaps = [&](int nHumidity) {
        const int y = painter.DeviceMap().Y(GraphValueY(l, GQ_HUMIDITY, nHumidity));
        const GraphDeviceMap& map = painter.DeviceMap();
        int nGaps = 0;
        const int nFrom = map.X(GraphTimeX(l, FIRST_TIME + 1800)) + 2;
        const int nTo = map.X(GraphTimeX(l, FIRST_TIME + 59 * 60)) - 2;
        for (int x = nFrom; x < nTo; ++x)
            nGaps += shown.pixel(x, y) != humidity;
        return nGaps;
    };
    EXPECT_EQ(gaps(200), 0);
    EXPECT_GT(gaps(800), 0);

    // The printed page names every file.
    const std::string strPdf = m_folder / "wykres.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(strPdf));
    ASSERT_TRUE(view.PrintPage(printer));
    const std::string strText = Output("pdftotext '" + strPdf + "' -");
    for (const char* pszName : {"Hala - We01.dat", "Magazyn - We02.dat", "Biuro - We03.dat"})
        EXPECT_NE(strText.find(pszName), std::string::npos) << pszName << "\n" << strText;

    // Three more than the graph can take: refused whole, with a message.
    CModalDriver driver;
    driver.Run([&] {
        pFrame->AddFiles(QStringList(GRAPH_MAX_FILES - 2, QString::fromStdString(strLater)));
    });
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].strText,
              QString::fromUtf8(GRAPH_MSG_TOO_MANY_FILES).arg(GRAPH_MAX_FILES));
    EXPECT_EQ(view.Files().size(), 3u);
}

// A graph of a file being recorded takes in what is appended: extending its curves to what
// a graph opened now would draw, following the end while it shows it (by whole time steps in
// the from-to mode, to the last full window when paged), staying where the user put it
// otherwise, and reading a replaced file whole.
TEST_F(GraphWindowTest, GraphFollowsTheFileWhileItShowsItsEnd) {
    const auto append = [this](int nFrom, int nCount) {
        WriteBytes(m_strDat, ReadBytes(m_strDat) +
                                 GraphDatBytes(nFrom + nCount, FIRST_TIME, 60)
                                     .substr(static_cast<std::size_t>(nFrom) * DAT_RECORD_SIZE));
    };
    const auto freshRuns = [](const CGraphView& view) {
        return GraphCurveEnvelope(*view.Files()[0].pTable, view.Painter().Layout(), view.Settings(),
                                  view.Painter().DeviceMap());
    };
    const auto sameRuns = [](const std::vector<GraphRun>& a, const std::vector<GraphRun>& b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].quantity != b[i].quantity || a[i].points != b[i].points)
                return false;
        return true;
    };

    // From-to over the whole file: inside the window the curves grow; past its end the
    // window moves by whole steps, keeping its length.
    {
        auto pFrame = Open(GraphDatBytes(600, FIRST_TIME, 60));
        ASSERT_NE(pFrame, nullptr);
        CGraphView& view = *pFrame->View();
        view.GraphImage();
        const GraphTimeState& time = view.TimeState();
        const std::int64_t length = time.rangeEnd - time.rangeStart;
        append(600, 3);
        view.FollowFiles();
        view.GraphImage();
        EXPECT_EQ(view.Files()[0].pTable->GetCount(), 603);
        EXPECT_GE(time.rangeEnd, FIRST_TIME + 602 * 60);
        EXPECT_EQ(time.rangeEnd - time.rangeStart, length);
        EXPECT_EQ((time.rangeStart - FIRST_TIME) % view.TimeStep(), 0);
        EXPECT_TRUE(sameRuns(view.Painter().Runs(), freshRuns(view)));
        const std::int64_t end = time.rangeEnd;
        append(603, 2); // within the moved window
        view.FollowFiles();
        view.GraphImage();
        EXPECT_EQ(time.rangeEnd, end);
        EXPECT_TRUE(sameRuns(view.Painter().Runs(), freshRuns(view)));
    }
    // Paged: at the end it follows, elsewhere it stays.
    WriteBytes(m_strDat, GraphDatBytes(2 * 1440, FIRST_TIME, 60));
    auto pFrame = Open(GraphDatBytes(2 * 1440, FIRST_TIME, 60), [](CGraphSettingsDlg& dialog) {
        SelectMode(dialog, TIME_FROM_PAGED);
        return true;
    });
    ASSERT_NE(pFrame, nullptr);
    CGraphView& view = *pFrame->View();
    const GraphTimeState& time = view.TimeState();
    QTest::keyClick(&view, Qt::Key_End);
    append(2 * 1440, 30);
    view.FollowFiles();
    const auto lastTime = [&view] {
        const CDatTable& table = *view.Files()[0].pTable;
        return static_cast<std::int64_t>(table.GetRecord(table.GetCount() - 1).time);
    };
    const std::int64_t last = lastTime();
    EXPECT_EQ(time.rangeEnd, last);
    EXPECT_EQ(time.windowStart + view.Span(), last);
    EXPECT_EQ(view.horizontalScrollBar()->value(), view.Scroll().nPos);
    QTest::keyClick(&view, Qt::Key_Home);
    append(2 * 1440 + 30, 30);
    view.FollowFiles();
    EXPECT_EQ(time.windowStart, FIRST_TIME);
    EXPECT_EQ(time.rangeEnd, lastTime());
    EXPECT_GT(lastTime(), last);

    // Replaced by a shorter file: read whole; the window keeps within it.
    const std::string strNew = m_strDat + ".new";
    WriteBytes(strNew, GraphDatBytes(1440, FIRST_TIME, 60));
    std::rename(strNew.c_str(), m_strDat.c_str());
    view.FollowFiles();
    EXPECT_EQ(view.Files()[0].pTable->GetCount(), 1440);
    EXPECT_EQ(time.rangeEnd, lastTime());
    EXPECT_LT(lastTime(), last);
    view.GraphImage();
    EXPECT_TRUE(sameRuns(view.Painter().Runs(), freshRuns(view)));

    // Left to itself, the window looks within a second.
    append(1440, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.Files()[0].pTable->GetCount() == 1441; }, 5000));
}

// A long file, whose window puts hundreds of records into each column and which the view
// therefore summarises in blocks: appended records and a replaced file keep the curves of a
// graph opened now.
TEST_F(GraphWindowTest, LongFileFollowedOrReplacedKeepsItsCurves) {
    const auto freshRuns = [](const CGraphView& view) {
        return GraphCurveEnvelope(*view.Files()[0].pTable, view.Painter().Layout(), view.Settings(),
                                  view.Painter().DeviceMap());
    };
    const auto expectFresh = [&](const CGraphView& view) {
        const auto expected = freshRuns(view);
        const auto& runs = view.Painter().Runs();
        ASSERT_EQ(runs.size(), expected.size());
        for (std::size_t i = 0; i < runs.size(); ++i)
            ASSERT_EQ(runs[i].points, expected[i].points) << i;
    };
    constexpr int COUNT = 200000;
    const std::string bytes = GraphDatBytes(COUNT + 5000, FIRST_TIME, 60);
    auto pFrame = Open(bytes.substr(0, COUNT * DAT_RECORD_SIZE));
    ASSERT_NE(pFrame, nullptr);
    CGraphView& view = *pFrame->View();
    view.GraphImage();
    ASSERT_GT(COUNT / view.Painter().DeviceMap().X(view.Painter().Layout().W),
              2 * GRAPH_BLOCK_RECORDS);
    expectFresh(view);
    for (const int nAppended : {3, 61, 1000, 3936}) {
        const int nHeld = view.Files()[0].pTable->GetCount();
        WriteBytes(m_strDat, bytes.substr(0, (nHeld + nAppended) * DAT_RECORD_SIZE));
        view.FollowFiles();
        view.GraphImage();
        expectFresh(view);
    }
    // The same instants again, the logging mode changed at other records: the summary is
    // made anew.
    const std::string strNew = m_strDat + ".new";
    WriteBytes(strNew, GraphDatBytes(COUNT, FIRST_TIME, 60, 2500));
    std::rename(strNew.c_str(), m_strDat.c_str());
    view.FollowFiles();
    view.GraphImage();
    expectFresh(view);
}

// The shown graph as a PNG and an SVG file, and on the clipboard; a file that cannot be
// written is reported.
TEST_F(GraphWindowTest, ExportsTheShownGraphAsPngAndSvgAndCopiesIt) {
    auto pFrame = Open(GraphDatBytes(300, FIRST_TIME, 60));
    ASSERT_NE(pFrame, nullptr);
    CGraphView& view = *pFrame->View();
    const QString strPng = QString::fromStdString(m_folder / "wykres.png");
    const QString strSvg = QString::fromStdString(m_folder / "wykres.svg");
    ASSERT_TRUE(pFrame->ExportGraphTo(strPng, false));
    ASSERT_TRUE(pFrame->ExportGraphTo(strSvg, true));

    QImage png;
    ASSERT_TRUE(png.load(strPng, "PNG"));
    const QImage shown = view.GraphImage();
    EXPECT_EQ(png.size(), shown.size());
    EXPECT_TRUE(png.convertToFormat(QImage::Format_RGB32) ==
                shown.convertToFormat(QImage::Format_RGB32));
    QSvgRenderer svg(strSvg);
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBox(), QRect(QPoint(0, 0), view.viewport()->size()));
    const std::string strSvgText = ReadBytes(strSvg.toStdString());
    EXPECT_NE(strSvgText.find("Hala - We01.dat"), std::string::npos);
    EXPECT_NE(strSvgText.find("polyline"), std::string::npos);

    pFrame->OnCommand(ID_GRAPH_COPY);
    EXPECT_TRUE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32) ==
                shown.convertToFormat(QImage::Format_RGB32));

    for (const bool bSvg : {false, true}) {
        CModalDriver driver;
        const QString strBad = QString::fromStdString(m_folder / "brak/wykres");
        driver.Run([&] { EXPECT_FALSE(pFrame->ExportGraphTo(strBad, bSvg)); });
        ASSERT_EQ(driver.Messages().size(), 1u) << bSvg;
        EXPECT_EQ(driver.Messages()[0].strText,
                  QString::fromUtf8(GRAPH_MSG_EXPORT_FAILED).arg(strBad));
    }
}

} // namespace
