// The curve lines of a graph built from small .dat fixtures.

#include "graph/GraphCurves.h"

#include "EnvelopeReference.h"
#include "RecordingContextFake.h"
#include "data/DatTable.h"
#include "graph/GraphBlocks.h"
#include "support/DatBytes.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <utility>

namespace {

constexpr std::uint8_t HT = REC_PRESENT | REC_RH_VALID | REC_T_VALID;
constexpr std::uint8_t RNG = HT | REC_MODE_RNG;
constexpr std::uint8_t AVG = HT | REC_MODE_AVG;
// A pressure in tenths of a hectopascal (both decimal-code bits).
constexpr std::uint8_t PRESSURE =
    REC_PRESENT | REC_PRESSURE | REC_P_VALID | REC_PFMT_A | REC_PFMT_B;

// A humidity-and-temperature record: temperatures t1, t2, humidities h1, h2.
DatRecord Ht(std::int32_t time, std::uint8_t flags, std::int16_t h1, std::int16_t h2 = 0,
             std::int16_t t1 = 0, std::int16_t t2 = 0) {
    return DatRecord{time, flags, 1, t1, t2, h1, h2};
}

// A pressure record: stored values p1 and p2 with the decimal code of flags.
DatRecord Pressure(std::int32_t time, std::uint8_t flags, std::int16_t p1, std::int16_t p2 = 0) {
    return DatRecord{time, static_cast<std::uint8_t>(flags | REC_PRESSURE), 1, p1, p2, 0, 0};
}

// An expected line by its times and values, mapped as the graph maps them; pressures in
// thousandths of a hectopascal, the others in tenths.
struct Expected {
    GraphQuantity q;
    std::int64_t t1, v1, t2, v2;
};

// Extents of a made-up font: g is 100, yb is 950; the window 1000..2000 s spans W = 10000.
constexpr GraphTextExtents EXTENTS{200, 300, 300, 700, 300, 700, 300, 1000, 300, 1000, 300};

class GraphCurvesTest : public ::testing::Test {
protected:
    std::vector<GraphLine> Lines(const std::vector<DatRecord>& records, bool bAll = false) {
        WriteBytes(m_folder / "a.dat", DatFileBytes(records));
        EXPECT_TRUE(m_table.Load(m_folder / "a.dat", m_context, [] {}));
        m_settings = GraphSettings();
        if (!bAll)
            m_settings.showT = m_settings.showP = 0;
        m_settings.pMin = 0, m_settings.pMax = 20000;
        // Humidity alone puts x0 at 1100; with all three axes it is 3400.
        const int x0 = bAll ? 3400 : 1100;
        m_layout = ComputeGraphLayout(x0 + 10000 + 600, 11550, EXTENTS, m_settings, 1000, 2000);
        EXPECT_EQ(m_layout.W, 10000);
        EXPECT_EQ(m_layout.H, 10000);
        return GraphCurveLines(m_table, m_layout, m_settings);
    }

    void ExpectLines(const std::vector<GraphLine>& lines, const std::vector<Expected>& expected) {
        ASSERT_EQ(lines.size(), expected.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Expected& e = expected[i];
            EXPECT_EQ(lines[i].quantity, e.q) << i;
            EXPECT_EQ(lines[i].x1, GraphTimeX(m_layout, e.t1)) << i;
            const std::int64_t nParts = e.q == GQ_PRESSURE ? 100 : 1;
            EXPECT_EQ(lines[i].y1, GraphValueY(m_layout, e.q, e.v1, nParts)) << i;
            EXPECT_EQ(lines[i].x2, GraphTimeX(m_layout, e.t2)) << i;
            EXPECT_EQ(lines[i].y2, GraphValueY(m_layout, e.q, e.v2, nParts)) << i;
        }
    }

    CTempFolder m_folder;
    CRecordingContextFake m_context;
    CDatTable m_table;
    GraphSettings m_settings;
    GraphLayout m_layout;
};

// Two records at one instant: the curve runs into the first and on from the second.
TEST_F(GraphCurvesTest, RepeatedInstantJoinsFirstInAndLastOut) {
    const auto lines =
        Lines({Ht(1100, HT, 100), Ht(1200, HT, 200), Ht(1200, HT, 300), Ht(1300, HT, 400)});
    ExpectLines(lines, {{GQ_HUMIDITY, 1100, 100, 1200, 200}, {GQ_HUMIDITY, 1200, 300, 1300, 400}});
    EXPECT_EQ(lines[0].x1, 2100);
    EXPECT_EQ(lines[0].y1, 1950);
}

TEST_F(GraphCurvesTest, ModeChangeAndAbsentRecordBreakTheCurve) {
    ExpectLines(Lines({Ht(1100, RNG, 100, 200), Ht(1200, RNG, 300, 400), Ht(1300, HT, 500),
                       Ht(1400, HT, 600)}),
                {{GQ_HUMIDITY, 1100, 100, 1200, 300},
                 {GQ_HUMIDITY, 1100, 200, 1200, 400},
                 {GQ_HUMIDITY, 1300, 500, 1400, 600}});
    ExpectLines(Lines({Ht(1100, HT, 100), Ht(1200, 0, 200), Ht(1300, HT, 300), Ht(1400, HT, 400)}),
                {{GQ_HUMIDITY, 1300, 300, 1400, 400}});
    // Both mode bits at once: never drawn.
    const std::uint8_t both = HT | REC_MODE_RNG | REC_MODE_AVG;
    EXPECT_TRUE(Lines({Ht(1100, both, 100), Ht(1200, both, 200)}).empty());
}

// Average records give the first value, the sum and the difference; humidity comes before
// temperature; a pressure record draws only its pressures.
TEST_F(GraphCurvesTest, AverageGivesThreeLinesPerQuantity) {
    ExpectLines(Lines({Ht(1100, AVG, 500, 20, 100, 10), Ht(1200, AVG, 600, 30, 200, 20)}, true),
                {{GQ_HUMIDITY, 1100, 500, 1200, 600},
                 {GQ_HUMIDITY, 1100, 520, 1200, 630},
                 {GQ_HUMIDITY, 1100, 480, 1200, 570},
                 {GQ_TEMPERATURE, 1100, 100, 1200, 200},
                 {GQ_TEMPERATURE, 1100, 110, 1200, 220},
                 {GQ_TEMPERATURE, 1100, 90, 1200, 180}});
    const DatRecord p1{1100, PRESSURE | REC_MODE_RNG, 1, 10000, 10100, 7, 7};
    const DatRecord p2{1200, PRESSURE | REC_MODE_RNG, 1, 10200, 10300, 7, 7};
    ExpectLines(Lines({p1, p2}, true), {{GQ_PRESSURE, 1100, 1000000, 1200, 1020000},
                                        {GQ_PRESSURE, 1100, 1010000, 1200, 1030000}});
}

// A stored pressure lies where its decimal code says, as the report reads it: 10132 is
// 1013.2 hPa with one decimal, 10.132 with three, 101.32 with two; 1013 with none is 1013 hPa.
TEST_F(GraphCurvesTest, PressuresArePlacedByTheirDecimalCode) {
    struct Case {
        std::uint8_t code;
        std::int16_t stored;
        std::int64_t thousandths;
    };
    const Case cases[] = {{REC_PFMT_A | REC_PFMT_B, 10132, 1013200},
                          {REC_PFMT_A, 10132, 10132},
                          {0, 10132, 101320},
                          {REC_PFMT_B, 1013, 1013000},
                          {REC_PFMT_B, 1500, 1500000}};
    constexpr std::uint8_t VALID = REC_PRESENT | REC_P_VALID;
    for (const Case& c : cases) {
        // Next to a reading of 1000.0 hPa stored in tenths: both on one scale.
        ExpectLines(Lines({Pressure(1100, VALID | c.code, c.stored),
                           Pressure(1200, VALID | REC_PFMT_A | REC_PFMT_B, 10000)},
                          true),
                    {{GQ_PRESSURE, 1100, c.thousandths, 1200, 1000000}});
    }
}

// A reading the probe flagged invalid ("błąd" in the report) breaks its quantity's curve as an
// absent record does; the other quantity of the record goes on. A record of the other kind
// holds no reading of the curve's quantity.
TEST_F(GraphCurvesTest, InvalidReadingsBreakTheirCurve) {
    struct Case {
        const char* pszWhat;
        std::vector<DatRecord> records;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {"temperature invalid",
         {Ht(1100, HT, 100, 0, 10), Ht(1200, HT & ~REC_T_VALID, 200, 0, 20),
          Ht(1300, HT, 300, 0, 30), Ht(1400, HT, 400, 0, 40)},
         {{GQ_HUMIDITY, 1100, 100, 1200, 200},
          {GQ_HUMIDITY, 1200, 200, 1300, 300},
          {GQ_HUMIDITY, 1300, 300, 1400, 400},
          {GQ_TEMPERATURE, 1300, 30, 1400, 40}}},
        {"humidity invalid",
         {Ht(1100, HT, 100, 0, 10), Ht(1200, HT & ~REC_RH_VALID, 200, 0, 20),
          Ht(1300, HT, 300, 0, 30)},
         {{GQ_TEMPERATURE, 1100, 10, 1200, 20}, {GQ_TEMPERATURE, 1200, 20, 1300, 30}}},
        {"pressure invalid",
         {Pressure(1100, PRESSURE, 10000), Pressure(1200, PRESSURE & ~REC_P_VALID, 12000),
          Pressure(1300, PRESSURE, 10100), Pressure(1400, PRESSURE, 10200)},
         {{GQ_PRESSURE, 1300, 1010000, 1400, 1020000}}},
        {"kinds in turn",
         {Pressure(1100, PRESSURE, 10000), Ht(1200, HT, 200, 0, 20), Ht(1300, HT, 300, 0, 30),
          Pressure(1400, PRESSURE, 10200)},
         {{GQ_HUMIDITY, 1200, 200, 1300, 300}, {GQ_TEMPERATURE, 1200, 20, 1300, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        ExpectLines(Lines(c.records, true), c.expected);
    }
}

// Pairs wholly before the window or starting after it are left out; a line leaving the plot
// is cut at its edge.
TEST_F(GraphCurvesTest, WindowAndPlotEdgesCutTheCurve) {
    const auto lines = Lines({Ht(500, HT, 100), Ht(900, HT, 100), Ht(1900, HT, 100),
                              Ht(2100, HT, 100), Ht(2200, HT, 100)});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].x1, m_layout.x0); // from 900 s, cut at the left edge
    EXPECT_EQ(lines[0].x2, GraphTimeX(m_layout, 1900));
    EXPECT_EQ(lines[1].x1, GraphTimeX(m_layout, 1900));
    EXPECT_EQ(lines[1].x2, m_layout.xr); // to 2100 s, cut at the right edge
    EXPECT_EQ(lines[1].y2, GraphValueY(m_layout, GQ_HUMIDITY, 100));

    // Rising from 500 to 1500 tenths over 100 s: cut where it crosses 100 %, half way.
    const auto high = Lines({Ht(1100, HT, 500), Ht(1200, HT, 1500)});
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(high[0].x2, GraphTimeX(m_layout, 1150));
    EXPECT_EQ(high[0].y2, m_layout.yt);
    EXPECT_TRUE(Lines({Ht(1100, HT, 1100), Ht(1200, HT, 1200)}).empty());
}

TEST_F(GraphCurvesTest, NoCurveWithoutExtentOrWithOneRecord) {
    EXPECT_TRUE(Lines({Ht(1100, HT, 100)}).empty());
    Lines({Ht(1100, HT, 100), Ht(1200, HT, 200)});
    GraphSettings flat = m_settings;
    flat.rhMin = flat.rhMax = 100;
    const GraphLayout flatLayout = ComputeGraphLayout(11700, 11550, EXTENTS, flat, 1000, 2000);
    EXPECT_TRUE(GraphCurveLines(m_table, flatLayout, flat).empty());
    const GraphLayout empty = ComputeGraphLayout(11700, 11550, EXTENTS, m_settings, 1500, 1500);
    EXPECT_TRUE(GraphCurveLines(m_table, empty, m_settings).empty());
}

// Lines that continue each other join into one run per quantity and trace; a break in the
// curve starts a new run.
TEST_F(GraphCurvesTest, RunsFollowEachTraceUntilTheCurveBreaks) {
    const auto runs = GraphCurveRuns(
        Lines({Ht(1100, RNG, 100, 200), Ht(1200, RNG, 300, 400), Ht(1300, RNG, 500, 600),
               Ht(1400, HT, 700), Ht(1500, HT, 800), Ht(1600, HT, 900)}));
    ASSERT_EQ(runs.size(), 3u);
    const auto at = [this](std::int64_t t, std::int64_t v) {
        return GraphPoint{GraphTimeX(m_layout, t), GraphValueY(m_layout, GQ_HUMIDITY, v)};
    };
    EXPECT_EQ(runs[0].nTrace, 0);
    EXPECT_EQ(runs[0].points,
              (std::vector<GraphPoint>{at(1100, 100), at(1200, 300), at(1300, 500)}));
    EXPECT_EQ(runs[1].nTrace, 1);
    EXPECT_EQ(runs[1].points,
              (std::vector<GraphPoint>{at(1100, 200), at(1200, 400), at(1300, 600)}));
    EXPECT_EQ(runs[2].nTrace, 0);
    EXPECT_EQ(runs[2].points,
              (std::vector<GraphPoint>{at(1400, 700), at(1500, 800), at(1600, 900)}));
}

TEST(GraphEnvelope, KeepsFirstLowestHighestAndLastOfEachColumn) {
    const GraphRun run{
        GQ_TEMPERATURE, 0, {{0, 5}, {3, 9}, {4, 1}, {6, 7}, {9, 4}, {10, 3}, {12, 8}, {25, 0}}};
    const auto reduced = GraphEnvelope({run}, 0, 10);
    ASSERT_EQ(reduced.size(), 1u);
    EXPECT_EQ(reduced[0].quantity, GQ_TEMPERATURE);
    // Column 0: first (0,5), highest (3,9), lowest (4,1), last (9,4); column 1 keeps both;
    // column 2 its only point.
    EXPECT_EQ(reduced[0].points,
              (std::vector<GraphPoint>{{0, 5}, {3, 9}, {4, 1}, {9, 4}, {10, 3}, {12, 8}, {25, 0}}));
    // Columns counted from the origin, also left of it.
    const GraphRun left{GQ_HUMIDITY, 0, {{-7, 1}, {-6, 5}, {-5, 3}, {-1, 2}, {2, 4}}};
    EXPECT_EQ(GraphEnvelope({left}, 2, 4)[0].points,
              (std::vector<GraphPoint>{{-7, 1}, {-6, 5}, {-5, 3}, {-1, 2}, {2, 4}}));
}

// The pixels a one-pixel pen sets for a run, lines drawn between pixel centres.
std::set<std::pair<int, int>> Pixels(const GraphRun& run, int nOrigin, int nPixel) {
    const auto pixel = [&](int v) {
        const int d = v - nOrigin;
        return d >= 0 ? d / nPixel : -((-d + nPixel - 1) / nPixel);
    };
    std::set<std::pair<int, int>> pixels;
    for (std::size_t i = 0; i + 1 < run.points.size(); ++i) {
        int x0 = pixel(run.points[i].x), y0 = pixel(run.points[i].y);
        const int x1 = pixel(run.points[i + 1].x), y1 = pixel(run.points[i + 1].y);
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            pixels.insert({x0, y0});
            if (x0 == x1 && y0 == y1)
                break;
            const int e2 = 2 * err;
            if (e2 >= dy)
                err += dy, x0 += sx;
            if (e2 <= dx)
                err += dx, y0 += sy;
        }
    }
    return pixels;
}

// Drawing the envelope sets exactly the pixels that drawing every point sets: dense noisy
// runs with many points per column, and sparse ones with columns left empty.
TEST(GraphEnvelope, DrawsTheSamePixelsAsEveryPoint) {
    std::mt19937 random(14);
    for (const int nStepMax : {1, 3, 40, 400}) {
        GraphRun run{GQ_HUMIDITY, 0, {}};
        int x = 100;
        for (int i = 0; i < 3000; ++i) {
            x += static_cast<int>(random() % static_cast<unsigned>(nStepMax));
            run.points.push_back({x, static_cast<int>(random() % 5000)});
        }
        const int nPixel = 26; // about one screen pixel in 0.01 mm
        const auto reduced = GraphEnvelope({run}, 100, nPixel);
        EXPECT_LE(reduced[0].points.size(), run.points.size());
        EXPECT_EQ(Pixels(reduced[0], 100, nPixel), Pixels(run, 100, nPixel)) << nStepMax;
    }
}

// The one-pass envelope draws what the lines joined into runs, taken to device pixels and
// reduced column by column draw, run by run, on a file with gaps, mode changes, pressure and
// humidity records in turn, absent records, repeated instants and values beyond the axes,
// for a screen, a printer and a coarse device. (Where values of one column fall on one pixel
// row, the two may keep different points of that row, so pixels are compared.)
TEST_F(GraphCurvesTest, EnvelopeInOnePassEqualsRunsReduced) {
    std::mt19937 random(6);
    std::vector<DatRecord> records;
    std::int32_t t = 700;
    // Invalid readings and pressures of every decimal code among them.
    const std::uint8_t kinds[] = {HT,
                                  HT,
                                  HT,
                                  RNG,
                                  AVG,
                                  0,
                                  PRESSURE,
                                  HT & ~REC_T_VALID,
                                  RNG & ~REC_RH_VALID,
                                  REC_PRESSURE | REC_PRESENT | REC_P_VALID | REC_PFMT_A,
                                  REC_PRESSURE | REC_PRESENT | REC_P_VALID | REC_PFMT_B,
                                  REC_PRESSURE | REC_PRESENT | REC_P_VALID,
                                  REC_PRESSURE | REC_PRESENT | REC_PFMT_A | REC_PFMT_B};
    constexpr unsigned KIND_COUNT = sizeof kinds;
    for (int i = 0; i < 4000; ++i) {
        t += static_cast<std::int32_t>(random() % 3); // 0: a repeated instant
        if (random() % 500 == 0)
            t += 150; // a gap
        const auto value = [&random] { return static_cast<std::int16_t>(random() % 1200) - 100; };
        const std::uint8_t kind = kinds[random() % 6 == 0 ? random() % KIND_COUNT : 0];
        records.push_back(Ht(t, kind, value(), value(), value(), value()));
    }
    const auto lines = Lines(records, true);
    ASSERT_GT(lines.size(), 500u);
    for (const double ppu : {96.0 / 2540, 1200.0 / 2540, 0.01}) {
        const GraphDeviceMap map{ppu, ppu, 500};
        std::vector<GraphRun> runs = GraphCurveRuns(lines);
        for (GraphRun& run : runs)
            for (GraphPoint& point : run.points)
                point = map.ToDevice(point.x, point.y);
        const auto expected = GraphEnvelope(runs, 0, 1);
        const auto envelope = GraphCurveEnvelope(m_table, m_layout, m_settings, map);
        ASSERT_EQ(envelope.size(), expected.size()) << ppu;
        for (std::size_t i = 0; i < envelope.size(); ++i) {
            EXPECT_EQ(envelope[i].quantity, expected[i].quantity) << i;
            EXPECT_EQ(envelope[i].nTrace, expected[i].nTrace) << i;
            EXPECT_EQ(Pixels(envelope[i], 0, 1), Pixels(expected[i], 0, 1)) << i;
        }
    }
}

// Records appended to a followed file are taken into the envelope where its walk stood: at
// every step the runs are, point for point, those of an envelope built anew, for windows
// that end inside the file, take in all of it, or start after its first part, on a screen
// and a coarse device, with appends of one record to many.
TEST_F(GraphCurvesTest, ExtendedEnvelopeEqualsOneBuiltAnew) {
    std::mt19937 random(11);
    std::vector<DatRecord> records;
    std::int32_t t = 700;
    const std::uint8_t kinds[] = {HT, HT, HT, RNG, AVG, 0, PRESSURE, HT & ~REC_T_VALID};
    for (int i = 0; i < 3000; ++i) {
        t += static_cast<std::int32_t>(random() % 3);
        if (random() % 400 == 0)
            t += 150;
        const auto value = [&random] { return static_cast<std::int16_t>(random() % 1200) - 100; };
        const std::uint8_t kind = kinds[random() % 5 == 0 ? random() % sizeof kinds : 0];
        records.push_back(Ht(t, kind, value(), value(), value(), value()));
    }
    const std::string strPath = m_folder / "live.dat";
    GraphSettings settings;
    settings.pMin = 0, settings.pMax = 20000;
    const struct { std::int64_t from, to; } windows[] = {{1000, 2000}, {600, t + 10}, {2500, 0}};
    for (const auto& window : windows) {
        for (const double ppu : {96.0 / 2540, 0.01}) {
            SCOPED_TRACE(::testing::Message() << window.from << " " << window.to << " " << ppu);
            const GraphLayout layout =
                ComputeGraphLayout(14000, 11550, EXTENTS, settings, window.from, window.to);
            const GraphDeviceMap map{ppu, ppu, 500};
            std::size_t nHeld = 500;
            WriteBytes(strPath, DatFileBytes({records.begin(), records.begin() + nHeld}));
            CDatTable table;
            ASSERT_TRUE(table.Load(strPath, m_context, {}));
            CGraphEnvelope envelope(table, layout, settings, map);
            for (const std::size_t nStep : {1u, 3u, 1u, 200u, 2u, 700u, 5u, 1588u}) {
                const std::size_t nNext = std::min(records.size(), nHeld + nStep);
                WriteBytes(strPath, ReadBytes(strPath) + DatFileBytes({records.begin() + nHeld,
                                                                       records.begin() + nNext}));
                nHeld = nNext;
                ASSERT_EQ(table.Follow(strPath), DAT_APPENDED);
                envelope.Extend();
                const auto expected = GraphCurveEnvelope(table, layout, settings, map);
                const auto& runs = envelope.Runs();
                ASSERT_EQ(runs.size(), expected.size()) << nHeld;
                for (std::size_t i = 0; i < runs.size(); ++i) {
                    EXPECT_EQ(runs[i].quantity, expected[i].quantity) << nHeld << " " << i;
                    EXPECT_EQ(runs[i].nTrace, expected[i].nTrace) << nHeld << " " << i;
                    ASSERT_EQ(runs[i].points, expected[i].points) << nHeld << " " << i;
                }
            }
            EXPECT_EQ(nHeld, records.size());
        }
    }
}

// Records in long stretches of one kind, as a logger writes them, so that blocks of them are
// mostly uniform: now and then a repeated instant, a gap, a change of mode or validity, a
// pressure record (of any decimal code) or an absent one, and values beyond the axes' limits.
std::vector<DatRecord> StretchyRecords(unsigned nSeed, int nCount) {
    std::mt19937 random(nSeed);
    const std::uint8_t kinds[] = {HT,
                                  RNG,
                                  AVG,
                                  0,
                                  HT & ~REC_T_VALID,
                                  PRESSURE,
                                  PRESSURE | REC_MODE_AVG,
                                  REC_PRESSURE | REC_PRESENT | REC_P_VALID | REC_PFMT_B,
                                  REC_PRESSURE | REC_PRESENT | REC_P_VALID | REC_MODE_RNG};
    std::vector<DatRecord> records;
    std::int32_t t = 700;
    std::uint8_t kind = HT;
    for (int i = 0; i < nCount; ++i) {
        t += random() % 300 == 0 ? 0 : 1;
        if (random() % 2000 == 0)
            t += 400;
        if (random() % 150 == 0)
            kind = kinds[random() % sizeof kinds];
        // Mostly within the limits, now and then far beyond them.
        const auto value = [&random] {
            return static_cast<std::int16_t>(random() % 400 == 0 ? 3000 : random() % 900 + 50);
        };
        records.push_back(Ht(t, kind, value(), value(), value(), value()));
    }
    return records;
}

void ExpectSameRuns(const std::vector<GraphRun>& runs, const std::vector<GraphRun>& expected) {
    ASSERT_EQ(runs.size(), expected.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].quantity, expected[i].quantity) << i;
        EXPECT_EQ(runs[i].nTrace, expected[i].nTrace) << i;
        ASSERT_EQ(runs[i].points, expected[i].points) << i;
    }
}

// A walk that takes a column's records a block at a time keeps, point for point, the runs of
// one that takes them one by one: for blocks of several lengths, windows that hold the whole
// file or start and end inside it, and devices that put a few to hundreds of records into a
// column.
TEST_F(GraphCurvesTest, BlocksKeepTheRunsOfAWalkRecordByRecord) {
    const auto records = StretchyRecords(21, 6000);
    Lines(records, true);
    GraphSettings settings;
    settings.pMin = 0, settings.pMax = 20000;
    const std::int64_t last = records.back().time;
    const struct { std::int64_t from, to; } windows[] = {{0, last + 1}, {900, last - 700}};
    for (const int nBlock : {1, 2, 5, 16, 64}) {
        const CGraphBlocks blocks(m_table, nBlock);
        ASSERT_EQ(blocks.Count(), 6000 / nBlock);
        for (const auto& window : windows) {
            const GraphLayout layout =
                ComputeGraphLayout(14000, 11550, EXTENTS, settings, window.from, window.to);
            for (const double ppu : {96.0 / 2540, 0.01, 0.002}) {
                SCOPED_TRACE(::testing::Message() << nBlock << " " << window.from << " " << ppu);
                const GraphDeviceMap map{ppu, ppu, 500};
                ExpectSameRuns(CGraphEnvelope(m_table, layout, settings, map, &blocks).Runs(),
                               GraphCurveEnvelope(m_table, layout, settings, map));
            }
        }
    }
}

// Records appended to a followed file: the summary extended first, then the envelope, keep
// the runs of an envelope built anew record by record, also while the last block is
// incomplete.
TEST_F(GraphCurvesTest, ExtendedBlocksKeepTheRuns) {
    const auto records = StretchyRecords(22, 5000);
    const std::string strPath = m_folder / "live.dat";
    GraphSettings settings;
    settings.pMin = 0, settings.pMax = 20000;
    const GraphLayout layout =
        ComputeGraphLayout(14000, 11550, EXTENTS, settings, 0, records.back().time + 100);
    for (const double ppu : {0.01, 0.002}) {
        SCOPED_TRACE(ppu);
        const GraphDeviceMap map{ppu, ppu, 500};
        std::size_t nHeld = 1000;
        WriteBytes(strPath, DatFileBytes({records.begin(), records.begin() + nHeld}));
        CDatTable table;
        ASSERT_TRUE(table.Load(strPath, m_context, {}));
        CGraphBlocks blocks(table, 16);
        CGraphEnvelope envelope(table, layout, settings, map, &blocks);
        for (const std::size_t nStep : {1u, 15u, 3u, 16u, 700u, 33u, 2232u}) {
            const std::size_t nNext = std::min(records.size(), nHeld + nStep);
            WriteBytes(strPath, ReadBytes(strPath) + DatFileBytes({records.begin() + nHeld,
                                                                   records.begin() + nNext}));
            nHeld = nNext;
            ASSERT_EQ(table.Follow(strPath), DAT_APPENDED);
            blocks.Extend();
            EXPECT_EQ(blocks.Count(), static_cast<int>(nHeld / 16));
            envelope.Extend();
            ExpectSameRuns(envelope.Runs(), GraphCurveEnvelope(table, layout, settings, map));
        }
    }
}

} // namespace
