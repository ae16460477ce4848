// The statistics of a graph's window against a straightforward computation over its records,
// and their text.

#include "graph/GraphStatistics.h"

#include "LoadedTable.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>

namespace {

// Seeded random records go through Load into the fixture's m_table, and two computations then read
// that table: ComputeGraphStatistics and the plain loop in ReferenceOf. Both get the same window,
// and their curves are matched by quantity and trace number, then compared on counts, extremes,
// means and gaps. Load has to run first, because the windows and the expected counts are taken
// from the loaded table. Small hand-written tables cover hidden curves, windows without readings
// and the full text, while durations and single values are formatted without a table.
constexpr std::int32_t FIRST_TIME = 1781510400; // 2026-06-15 10:00:00 in Warsaw
constexpr std::uint8_t HT = REC_PRESENT | REC_RH_VALID | REC_T_VALID;

// A made-up probe's records every minute: every logging mode, absent and invalid readings,
// gaps and repeated instants; pressures with every decimal code.
std::vector<DatRecord> Records(bool bPressure, unsigned nSeed) {
    // The fixed seed keeps the data repeatable; adding, dropping or moving a draw changes all
    // records after it.
    std::mt19937 random(nSeed);
    std::vector<DatRecord> records;
    std::int32_t t = FIRST_TIME;
    for (int i = 0; i < 5000; ++i) {
        const unsigned r = random() % 100;
        std::uint8_t flags = bPressure ? REC_PRESENT | REC_PRESSURE | REC_P_VALID : HT;
        const std::uint8_t modes[] = {0, REC_MODE_RNG, REC_MODE_AVG, REC_MODE_PC};
        // The mode changes every 400 records: 0 to 399 have no mode flag, 400 to 799 RNG, 800 to
        // 1199 AVG, 1200 to 1599 PC, then it starts over. A window of a few minutes at the start
        // therefore meets only the first mode.
        flags |= modes[(i / 400) % 4];
        // An absent humidity and temperature record keeps REC_RH_VALID here, so a reader that
        // skips the REC_PRESENT test would count its humidity. The second branch makes only the
        // temperature invalid and leaves the humidity good, which lets the two curves differ in
        // count and gaps.
        if (r < 3)
            flags &= static_cast<std::uint8_t>(~REC_PRESENT & ~REC_P_VALID & ~REC_T_VALID);
        else if (r < 6)
            flags &= static_cast<std::uint8_t>(bPressure ? ~REC_P_VALID : ~REC_T_VALID);
        if (bPressure)
            flags |= static_cast<std::uint8_t>((random() % 2 ? REC_PFMT_A : 0) |
                                               (random() % 2 ? REC_PFMT_B : 0));
        // Gives nBase - nSpread/2 up to nBase + nSpread - nSpread/2 - 1, so value(200, 300) lies
        // in 50 to 349. The remainder is cast to int before the subtraction to keep the arithmetic
        // signed.
        const auto value = [&random](int nBase, int nSpread) {
            return static_cast<std::int16_t>(nBase + static_cast<int>(random() % nSpread) -
                                             nSpread / 2);
        };
        records.push_back(DatRecord{t, flags, static_cast<std::uint16_t>(random() % 2),
                                    value(200, 300), value(20, 30), value(500, 600),
                                    value(30, 40)});
        // A gap step is 3 to 32 minutes, which is always more than twice the one-minute period and
        // so has to be reported. Time never runs backwards.
        if (r == 50)
            t += 60 * (3 + static_cast<int>(random() % 30)); // a gap
        else if (r != 51)
            t += 60; // 51: the next record repeats the instant
    }
    return records;
}

// One curve worked out the long way.
struct Reference {
    // The extremes and their times mean nothing while nCount is 0; the first value sets them
    // whatever its sign.
    int nCount = 0;
    std::int64_t low = 0, lowTime = 0, high = 0, highTime = 0, sum = 0;
    std::vector<GraphGap> gaps;
};

// Every visible record of the window, every value of every line, one by one.
std::map<std::pair<int, int>, Reference> ReferenceOf(const CDatTable& table, std::int64_t from,
                                                     std::int64_t to, std::int64_t period) {
    std::map<std::pair<int, int>, Reference> curves;
    // Time of the last valid reading for each quantity, not for each record: invalid temperatures
    // can open a gap in that curve while the humidity beside them goes on.
    std::map<int, std::int64_t> lastReading;
    for (int i = 0; i < table.GetCount(); ++i) {
        const DatRecord& r = table.GetRecord(i);
        if (!table.IsVisible(i) || r.time < from || r.time > to || !(r.flags & REC_PRESENT))
            continue;
        const bool bPressure = r.flags & REC_PRESSURE;
        const int nDecimals = DatPressureDecimals(r.flags);
        // Pressures are brought to thousandths because the number of decimals varies from record
        // to record: 10132 with one decimal becomes 1013200, with three it stays 10132. Raw values
        // could not be compared or summed.
        const std::int64_t scale = bPressure ? (nDecimals == 0   ? 1000
                                                : nDecimals == 1 ? 100
                                                : nDecimals == 2 ? 10
                                                                 : 1)
                                             : 1;
        struct {
            GraphQuantity q;
            bool bValid;
            std::int64_t v1, v2;
        } const quantities[] = {
            {GQ_PRESSURE, bPressure && (r.flags & REC_P_VALID), r.value1 * scale, r.value2 * scale},
            {GQ_HUMIDITY, !bPressure && (r.flags & REC_RH_VALID), r.value3, r.value4},
            {GQ_TEMPERATURE, !bPressure && (r.flags & REC_T_VALID), r.value1, r.value2},
        };
        for (const auto& quantity : quantities) {
            if (!quantity.bValid)
                continue;
            std::vector<std::pair<int, std::int64_t>> lines = {{0, quantity.v1}};
            if (r.flags & REC_MODE_RNG)
                lines.push_back({1, quantity.v2});
            if (r.flags & REC_MODE_AVG) {
                lines.push_back({1, quantity.v1 + quantity.v2});
                lines.push_back({2, quantity.v1 - quantity.v2});
            }
            for (const auto& [nTrace, v] : lines) {
                Reference& c = curves[{quantity.q, nTrace}];
                // The strict comparisons keep the time of the first record that reached an extreme
                // when later ones equal it.
                if (c.nCount == 0 || v < c.low)
                    c.low = v, c.lowTime = r.time;
                if (c.nCount == 0 || v > c.high)
                    c.high = v, c.highTime = r.time;
                c.sum += v;
                ++c.nCount;
            }
            // One missed minute leaves 120 s between readings and is no gap; two leave 180 s and
            // are. Gaps are stored under trace 0 only, so the other traces are expected to have
            // none. The comparison must come before lastReading is overwritten.
            if (lastReading.count(quantity.q) && r.time - lastReading[quantity.q] > 2 * period)
                curves[{quantity.q, 0}].gaps.push_back({lastReading[quantity.q], r.time});
            lastReading[quantity.q] = r.time;
        }
    }
    return curves;
}

using GraphStatisticsTest = CLoadedTableTest;

TEST_F(GraphStatisticsTest, EqualAStraightforwardComputationOverTheRecords) {
    for (const bool bPressure : {false, true}) {
        Load(Records(bPressure, bPressure ? 11 : 5));
        const std::int64_t last = m_table.GetRecord(m_table.GetCount() - 1).time;
        // The whole file; a window starting 17 s past a minute, so between records; and one
        // opening a day before the first record and ending exactly on a whole minute.
        const struct {
            std::int64_t from, to;
        } windows[] = {
            {FIRST_TIME, last},
            {FIRST_TIME + 3600 * 7 + 17, FIRST_TIME + 3600 * 40},
            {FIRST_TIME - 86400, FIRST_TIME + 600},
        };
        for (const auto& w : windows) {
            const GraphFileStatistics stats =
                ComputeGraphStatistics(m_table, GraphSettings(), w.from, w.to);
            // Absent records count here as long as they are visible, unlike in the nCount of a
            // curve.
            int nInstants = 0;
            for (int i = 0; i < m_table.GetCount(); ++i)
                nInstants += m_table.IsVisible(i) && m_table.GetRecord(i).time >= w.from &&
                             m_table.GetRecord(i).time <= w.to;
            EXPECT_EQ(stats.nRecords, nInstants);
            EXPECT_EQ(stats.period, 60);
            const auto reference = ReferenceOf(m_table, w.from, w.to, 60);
            // Equal sizes together with the lookup of each curve below show that no curve is
            // missing. A reference curve exists only once it has a value, so the division by
            // e.nCount is never by zero.
            ASSERT_EQ(stats.curves.size(), reference.size()) << bPressure << " " << w.from;
            for (const GraphCurveStatistics& c : stats.curves) {
                const auto it = reference.find({c.quantity, c.nTrace});
                ASSERT_NE(it, reference.end()) << c.quantity << " " << c.nTrace;
                const Reference& e = it->second;
                const std::string strWhere =
                    std::to_string(bPressure) + " " + std::to_string(w.from) + " " +
                    std::to_string(c.quantity) + " " + std::to_string(c.nTrace);
                EXPECT_EQ(c.nCount, e.nCount) << strWhere;
                EXPECT_EQ(c.low, e.low) << strWhere;
                EXPECT_EQ(c.lowTime, e.lowTime) << strWhere;
                EXPECT_EQ(c.high, e.high) << strWhere;
                EXPECT_EQ(c.highTime, e.highTime) << strWhere;
                EXPECT_DOUBLE_EQ(c.Mean(), static_cast<double>(e.sum) / e.nCount) << strWhere;
                EXPECT_EQ(c.gaps, e.gaps) << strWhere;
            }
            // Only the whole file is sure to hold all the modes: three traces for pressure, three
            // each for humidity and temperature. The gap check guards against data that would
            // leave gaps untested.
            if (&w == &windows[0]) {
                const std::size_t nLines = bPressure ? 3 : 6;
                EXPECT_EQ(stats.curves.size(), nLines);
                EXPECT_FALSE(stats.curves[0].gaps.empty());
            }
        }
    }
}

// Hidden curves are left out; a window of absent records still names its curves; with fewer
// than two instants there is no period and so no gaps.
TEST_F(GraphStatisticsTest, OnlyShownCurvesAndNoGapsWithoutAPeriod) {
    // The first two records lack REC_PRESENT, and the third lies outside the first window.
    Load({DatRecord{FIRST_TIME, REC_MODE_PC, 0, 0, 0, 0, 0},
          DatRecord{FIRST_TIME + 60, REC_MODE_PC, 0, 0, 0, 0, 0},
          DatRecord{FIRST_TIME + 600, HT, 1, 200, 0, 500, 0}});
    GraphSettings settings;
    settings.showRh = 0;
    GraphFileStatistics stats =
        ComputeGraphStatistics(m_table, settings, FIRST_TIME, FIRST_TIME + 60);
    ASSERT_EQ(stats.curves.size(), 1u);
    EXPECT_EQ(stats.curves[0].quantity, GQ_TEMPERATURE);
    EXPECT_EQ(stats.curves[0].nCount, 0);
    EXPECT_NE(GraphStatisticsText("", stats).find("brak odczytów"), std::string::npos);

    // Both ends of the window are inclusive, so equal ends still take in the one record at that
    // instant.
    stats = ComputeGraphStatistics(m_table, settings, FIRST_TIME + 600, FIRST_TIME + 600);
    EXPECT_EQ(stats.period, 0);
    ASSERT_EQ(stats.curves.size(), 1u);
    EXPECT_EQ(stats.curves[0].nCount, 1);
    EXPECT_TRUE(stats.curves[0].gaps.empty());
}

TEST_F(GraphStatisticsTest, TextNamesValuesInstantsAndGaps) {
    // Temperatures are in tenths: -5, 10, 3 and 4 add up to 12, a mean of 3 tenths, written as
    // 0.30. The last step, from 120 to 1320 s, is the 20 minute gap.
    Load({DatRecord{FIRST_TIME, HT, 1, -5, 0, 500, 0},
          DatRecord{FIRST_TIME + 60, HT, 1, 10, 0, 520, 0},
          DatRecord{FIRST_TIME + 120, HT, 1, 3, 0, 510, 0},
          DatRecord{FIRST_TIME + 1320, HT, 1, 4, 0, 515, 0}});
    GraphSettings settings;
    settings.showRh = 0;
    const GraphFileStatistics stats =
        ComputeGraphStatistics(m_table, settings, FIRST_TIME, FIRST_TIME + 3600);
    EXPECT_EQ(GraphStatisticsHeading(FIRST_TIME, FIRST_TIME + 3600),
              "Statystyka od 2026.06.15 10:00:00 do 2026.06.15 11:00:00");
    EXPECT_EQ(GraphStatisticsText("K1 - We01.dat", stats),
              "K1 - We01.dat\n"
              "Rekordów w oknie: 4, okres rejestracji: 1 min\n"
              "\n"
              "t [°C]\n"
              "  najniższa: -0.5  (2026.06.15 10:00:00)\n"
              "  najwyższa: 1.0  (2026.06.15 10:01:00)\n"
              "  średnia: 0.30\n"
              "  liczba rekordów: 4\n"
              "  przerwy dłuższe niż 2 min: 1\n"
              "    2026.06.15 10:02:00 - 2026.06.15 10:22:00  (20 min)\n");
}

TEST(GraphStatisticsTexts, DurationsAndValues) {
    // Units that are zero are left out, as in 183600 s = 2 d 3 h, except that a duration of zero
    // still gives "0 s".
    const struct {
        std::int64_t seconds;
        const char* pszText;
    } durations[] = {{0, "0 s"},           {45, "45 s"},        {1200, "20 min"},
                     {4800, "1 h 20 min"}, {183600, "2 d 3 h"}, {90061, "1 d 1 h 1 min 1 s"}};
    for (const auto& d : durations)
        EXPECT_EQ(GraphDurationText(d.seconds), d.pszText);
    // Parts are tenths of a degree or thousandths of a hectopascal, and may be fractions since
    // means are. -0.04 tenths rounds to zero and must lose its minus sign; 1013255.5 rounds up to
    // 1013.256.
    const struct {
        GraphQuantity q;
        double parts;
        int nDecimals;
        const char* pszText;
    } values[] = {
        {GQ_TEMPERATURE, -5, 1, "-0.5"},         {GQ_TEMPERATURE, 3.0 / 10, 2, "0.03"},
        {GQ_TEMPERATURE, -0.04, 2, "0.00"},      {GQ_PRESSURE, 1013200, 1, "1013.2"},
        {GQ_PRESSURE, 1013255.5, 3, "1013.256"}, {GQ_PRESSURE, 10132000, 0, "10132"},
    };
    for (const auto& v : values)
        EXPECT_EQ(GraphStatisticsValue(v.q, v.parts, v.nDecimals), v.pszText) << v.parts;
}

} // namespace
