// The graph's layout, its value and time ticks with their labels, and the mapping.

#include "graph/GraphLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>

namespace {

// Extents of a made-up font: g is 100.
constexpr GraphTextExtents EXTENTS{200, 300, 300, 700, 300, 700, 300, 1000, 300, 1000, 300};
// yb = 300 / 2 + 2 * 300 + 2 * 100; yt = top - 600.
constexpr int YB = 950;
constexpr int TOP_MARGIN = 600;

class GraphLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }

    static GraphSettings Shown(bool bRh, bool bT, bool bP) {
        GraphSettings s;
        s.showRh = bRh, s.showT = bT, s.showP = bP;
        return s;
    }

    static std::vector<std::string> Labels(const std::vector<GraphTick>& ticks) {
        std::vector<std::string> labels;
        for (const GraphTick& tick : ticks)
            labels.push_back(tick.strLabel);
        return labels;
    }
};

// Each hidden axis gives up its room and the following ones move left; with none shown the
// plot starts half a time label in.
TEST_F(GraphLayoutTest, HiddenAxesMoveTheOthersLeft) {
    struct Case {
        bool bRh, bT, bP;
        int rhAxis, tStart, tAxis, pStart, pLabelEnd, pAxis, x0;
    };
    const Case cases[] = {
        {true, true, true, 1100, 1200, 2100, 2200, 3200, 3400, 3400},
        {false, true, true, 0, 200, 1100, 1200, 2200, 2400, 2400},
        {true, false, true, 1100, 1100, 0, 1200, 2200, 2400, 2400},
        {false, false, false, 0, 100, 0, 100, 0, 0, 600},
    };
    for (const Case& c : cases) {
        const GraphLayout l =
            ComputeGraphLayout(20000, 10000, EXTENTS, Shown(c.bRh, c.bT, c.bP), 1000, 2000);
        if (c.bRh) {
            EXPECT_EQ(l.axes[GQ_HUMIDITY].nAxis, c.rhAxis);
        }
        EXPECT_EQ(l.axes[GQ_TEMPERATURE].nStart, c.tStart);
        if (c.bT) {
            EXPECT_EQ(l.axes[GQ_TEMPERATURE].nAxis, c.tAxis);
        }
        EXPECT_EQ(l.axes[GQ_PRESSURE].nStart, c.pStart);
        if (c.bP) {
            EXPECT_EQ(l.axes[GQ_PRESSURE].nLabelEnd, c.pLabelEnd);
            EXPECT_EQ(l.axes[GQ_PRESSURE].nTickStart, c.pLabelEnd + 100);
            EXPECT_EQ(l.axes[GQ_PRESSURE].nAxis, c.pAxis);
        }
        EXPECT_EQ(l.x0, c.x0);
        EXPECT_EQ(l.xr, 20000 - 500 - 100);
        EXPECT_EQ(l.W, l.xr - l.x0);
        EXPECT_EQ(l.yb, YB);
        EXPECT_EQ(l.yt, 10000 - TOP_MARGIN);
        EXPECT_EQ(l.H, l.yt - l.yb);
        EXPECT_EQ(l.ny, l.H / 300 + 1);
        EXPECT_EQ(l.nx, l.W / 1000 + 1);
    }
}

TEST_F(GraphLayoutTest, TooSmallAreaHasNoPlotAndNoTicks) {
    const GraphLayout l = ComputeGraphLayout(1000, 1000, EXTENTS, GraphSettings(), 1000, 2000);
    EXPECT_EQ(l.W, 0);
    EXPECT_EQ(l.H, 0);
    EXPECT_EQ(l.ny, 1);
    EXPECT_EQ(l.nx, 1);
    EXPECT_EQ(l.timeStep, 0);
    EXPECT_TRUE(GraphValueTicks(l, GQ_HUMIDITY).empty());
    EXPECT_TRUE(GraphTimeTicks(l, 10).empty());
}

// The step is the first table entry above range / (levels - 1), or the whole range.
TEST_F(GraphLayoutTest, ValueAxisTicksAndLabels) {
    struct Case {
        GraphQuantity q;
        std::int32_t min, max;
        int nLevels;
        std::int32_t step;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {GQ_HUMIDITY,
         0,
         1000,
         21,
         100,
         {"0.0", "10.0", "20.0", "30.0", "40.0", "50.0", "60.0", "70.0", "80.0", "90.0", "100.0"}},
        {GQ_HUMIDITY, 0, 1000, 11, 1000, {"0.0", "100.0"}},
        {GQ_TEMPERATURE,
         -20,
         20,
         11,
         5,
         {"-2.0", "-1.5", "-1.0", "-0.5", "0.0", "0.5", "1.0", "1.5", "2.0"}},
        {GQ_TEMPERATURE, -23, 7, 11, 5, {"-2.0", "-1.5", "-1.0", "-0.5", "0.0", "0.5"}},
        {GQ_PRESSURE, 9000, 11000, 11, 500, {"900", "950", "1000", "1050", "1100"}},
        // Whole hectopascals only where every tick is a whole one; otherwise the tenths, so
        // that no two labels read alike.
        {GQ_PRESSURE, 10150, 10250, 11, 20, {"1016", "1018", "1020", "1022", "1024"}},
        {GQ_PRESSURE,
         10183,
         10192,
         11,
         1,
         {"1018.3", "1018.4", "1018.5", "1018.6", "1018.7", "1018.8", "1018.9", "1019.0", "1019.1",
          "1019.2"}},
        {GQ_PRESSURE,
         -25,
         15,
         11,
         5,
         {"-2.5", "-2.0", "-1.5", "-1.0", "-0.5", "0.0", "0.5", "1.0", "1.5"}},
    };
    for (const Case& c : cases) {
        GraphSettings s;
        s.rhMin = s.tMin = s.pMin = c.min;
        s.rhMax = s.tMax = s.pMax = c.max;
        const int top = YB + (c.nLevels - 1) * 300 + TOP_MARGIN;
        const GraphLayout l = ComputeGraphLayout(20000, top, EXTENTS, s, 1000, 2000);
        ASSERT_EQ(l.ny, c.nLevels);
        EXPECT_EQ(l.axes[c.q].nStep, c.step);
        const std::vector<GraphTick> ticks = GraphValueTicks(l, c.q);
        EXPECT_EQ(Labels(ticks), c.labels) << c.min << ".." << c.max;
        // The lowest and highest ticks on the plot's edges carry no grid line.
        for (const GraphTick& tick : ticks)
            EXPECT_EQ(tick.bGrid, tick.nPos != l.yb && tick.nPos != l.yt);
    }
}

TEST_F(GraphLayoutTest, OneLevelLabelsTheMiddleOnly) {
    GraphSettings s;
    s.tMin = -5, s.tMax = 10;
    const GraphLayout l = ComputeGraphLayout(20000, YB + 200 + TOP_MARGIN, EXTENTS, s, 1000, 2000);
    ASSERT_EQ(l.ny, 1);
    EXPECT_EQ(l.axes[GQ_TEMPERATURE].nStep, 0);
    EXPECT_EQ(Labels(GraphValueTicks(l, GQ_TEMPERATURE)), std::vector<std::string>{"0.3"});
}

// Equal limits give an axis without scale; an empty window gives no time ticks. Nothing
// divides by zero and the loops end.
TEST_F(GraphLayoutTest, AxesWithoutExtentHaveNoTicks) {
    GraphSettings s;
    s.rhMin = s.rhMax = 500;
    const GraphLayout l = ComputeGraphLayout(20000, 10000, EXTENTS, s, 5000, 5000);
    EXPECT_TRUE(GraphValueTicks(l, GQ_HUMIDITY).empty());
    EXPECT_EQ(GraphValueY(l, GQ_HUMIDITY, 700), l.yb);
    EXPECT_EQ(l.span, 0);
    EXPECT_TRUE(GraphTimeTicks(l, 10).empty());
    EXPECT_EQ(GraphTimeX(l, 7000), l.x0);
    EXPECT_FALSE(GraphValueTicks(l, GQ_TEMPERATURE).empty());

    // Hand-edited units: none, negative, and the largest, on the narrowest time labels.
    GraphTextExtents narrow = EXTENTS;
    narrow.wTime = 1;
    for (const std::int32_t unit : {0, -600, INT32_MAX}) {
        s.unit = unit;
        const GraphLayout paged = ComputeGraphLayout(20000, 10000, narrow, s, 0, 1700000000);
        EXPECT_EQ(paged.timeStep, unit);
        EXPECT_EQ(paged.span, MulDivRound(unit, paged.W, 1));
        const std::vector<GraphTick> ticks = GraphTimeTicks(paged, 10);
        EXPECT_LE(ticks.size(), unit > 0 ? paged.W + 1u : 0u) << unit;
    }
}

// 1700000000 is 2023-11-14 22:13:20 UTC.
TEST_F(GraphLayoutTest, TimeStepAndLabels) {
    constexpr std::int64_t T0 = 1700000000;
    struct Case {
        std::int64_t span;
        int nLabels;
        std::int64_t step;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {600,
         11,
         120,
         {"22:14\n14.11", "22:16\n14.11", "22:18\n14.11", "22:20\n14.11", "22:22\n14.11"}},
        {250,
         11,
         30,
         {"22:13:30\n14.11", "22:14:00\n14.11", "22:14:30\n14.11", "22:15:00\n14.11",
          "22:15:30\n14.11", "22:16:00\n14.11", "22:16:30\n14.11", "22:17:00\n14.11",
          "22:17:30\n14.11"}},
        {9, 11, 1, {}}, // a step of one second: ten ticks, checked by count below
        {100000000, 2, 100000000, {}},
    };
    const GraphSettings hidden = Shown(false, false, false); // x0 is 600
    for (const Case& c : cases) {
        const int right = 600 + (c.nLabels - 1) * 1000 + 600;
        const GraphLayout l = ComputeGraphLayout(right, 10000, EXTENTS, hidden, T0, T0 + c.span);
        ASSERT_EQ(l.nx, c.nLabels);
        EXPECT_EQ(l.span, c.span);
        EXPECT_EQ(l.timeStep, c.step);
        const std::vector<GraphTick> ticks = GraphTimeTicks(l, 2);
        if (!c.labels.empty()) {
            EXPECT_EQ(Labels(ticks), c.labels);
        }
        for (const GraphTick& tick : ticks) {
            EXPECT_EQ(tick.value % c.step, 0);
            EXPECT_EQ(tick.nPos, l.x0 + MulDivRound(l.W, tick.value - T0, c.span));
        }
    }
    // One record or none: no time ticks.
    const GraphLayout l = ComputeGraphLayout(11200, 10000, EXTENTS, hidden, T0, T0 + 600);
    EXPECT_TRUE(GraphTimeTicks(l, 1).empty());
    EXPECT_EQ(GraphTimeTicks(l, 2).size(), 5u);
}

// In the paged modes the window is one unit per time-label width, the open end follows.
TEST_F(GraphLayoutTest, PagedWindowIsOneUnitPerLabelWidth) {
    GraphSettings s = Shown(false, false, false);
    s.unit = 600;
    const GraphLayout from = ComputeGraphLayout(11750, 10000, EXTENTS, s, 100000, 0);
    EXPECT_EQ(from.W, 10550);
    EXPECT_EQ(from.timeStep, 600);
    EXPECT_EQ(from.span, 6330);
    EXPECT_EQ(from.to, 106330);
    const GraphLayout to = ComputeGraphLayout(11750, 10000, EXTENTS, s, 0, 100000);
    EXPECT_EQ(to.from, 100000 - 6330);
    EXPECT_EQ(to.to, 100000);
    // A year in seconds on a wide page does not overflow.
    s.unit = 31536000;
    const GraphLayout wide = ComputeGraphLayout(2000000000, 10000, EXTENTS, s, 1, 0);
    EXPECT_EQ(wide.span, MulDivRound(31536000, wide.W, 1000));
    EXPECT_GT(wide.span, std::int64_t{1} << 32);
}

TEST(GraphMapping, RoundsToTheNearestUnit) {
    EXPECT_EQ(MulDivRound(10, 1, 4), 3);   // 2.5
    EXPECT_EQ(MulDivRound(-10, 1, 4), -3); // -2.5
    EXPECT_EQ(MulDivRound(10, 1, 3), 3);
    EXPECT_EQ(MulDivRound(5, 7, 0), 0);
}

// Page lengths times file times: every quotient, halves and near-halves included, is the
// whole number nearest to the exact one.
TEST(GraphMapping, AgreesWithExactArithmeticOnPagesAndFileTimes) {
    const auto exact = [](std::int64_t a, std::int64_t b, std::int64_t c) {
        __extension__ using Wide = __int128;
        Wide n = static_cast<Wide>(a) * b;
        const bool bNegative = (n < 0) != (c < 0);
        n = n < 0 ? -n : n;
        const Wide d = c < 0 ? -static_cast<Wide>(c) : c;
        const auto q = static_cast<std::int64_t>((n + d / 2) / d);
        return bNegative ? -q : q;
    };
    std::mt19937_64 random(3);
    for (int i = 0; i < 200000; ++i) {
        const std::int64_t c = 1 + static_cast<std::int64_t>(random() % 4000000000u);
        const std::int64_t a = static_cast<std::int64_t>(random() % 2000000u) - 1000000;
        // b near c * (k + 1/2) / a, where rounding is closest to going the other way.
        std::int64_t b = static_cast<std::int64_t>(random() % 8000000000u) - 4000000000;
        if (i % 2 && a != 0)
            b = (c * (2 * (static_cast<std::int64_t>(random() % 200)) + 1) / 2) / a +
                static_cast<std::int64_t>(random() % 3) - 1;
        ASSERT_EQ(MulDivRound(a, b, c), exact(a, b, c)) << a << " " << b << " " << c;
    }
}

TEST(GraphTexts, CaptionAndTitles) {
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(GraphCaption("Hala 1.dat", 1700000000, 1700086400),
              "Hala 1.dat  (od 2023.11.14 22:13:20 do 2023.11.15 22:13:20)");
    EXPECT_STREQ(GraphAxisTitle(GQ_TEMPERATURE), "t [°C]");
    EXPECT_EQ(GraphValueLabel(GQ_HUMIDITY, -15, 10), "-1.5");
    EXPECT_EQ(GraphValueLabel(GQ_PRESSURE, 10130, 10), "1013");
    EXPECT_EQ(GraphValueLabel(GQ_PRESSURE, 10130, 5), "1013.0");
    EXPECT_EQ(GraphValueLabel(GQ_PRESSURE, -19, 1), "-1.9");
}

} // namespace
