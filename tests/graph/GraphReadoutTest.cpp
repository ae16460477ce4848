// The cursor read-out: the record nearest to an instant, the steps to the next and previous
// ones, and the texts of the shown curves' values.

#include "graph/GraphReadout.h"

#include "LoadedTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace {

constexpr std::int32_t FIRST_TIME = 1781510400; // 2026-06-15 10:00:00 in Warsaw
constexpr std::uint8_t HT = REC_PRESENT | REC_RH_VALID | REC_T_VALID;

DatRecord Ht(std::int32_t time, std::uint8_t flags, std::int16_t h1, std::int16_t h2 = 0,
             std::int16_t t1 = 0, std::int16_t t2 = 0, std::uint16_t serial = 1) {
    return DatRecord{time, flags, serial, t1, t2, h1, h2};
}

using GraphReadoutTest = CLoadedTableTest;

// Records at 100, 160, 220 (twice: the second, with a serial number, is the visible one) and
// 400 seconds after the first instant.
TEST_F(GraphReadoutTest, NearestAndNextRecordsAreTheVisibleOnesInTheWindow) {
    const std::int32_t t0 = FIRST_TIME;
    Load({Ht(t0 + 100, HT, 1), Ht(t0 + 160, HT, 2), Ht(t0 + 220, HT, 3, 0, 0, 0, 0),
          Ht(t0 + 220, HT, 4), Ht(t0 + 400, HT, 5)});
    ASSERT_FALSE(m_table.IsVisible(2));
    const std::int64_t end = t0 + 10000;
    const struct {
        std::int64_t t, from, to;
        int nExpected;
    } nearest[] = {
        {t0 + 100, t0, end, 0},
        {t0 + 129, t0, end, 0},
        {t0 + 130, t0, end, 0}, // equally near: the earlier
        {t0 + 131, t0, end, 1},
        {t0 + 200, t0, end, 3}, // the visible one of the instant
        {t0 + 9000, t0, end, 4},
        {t0 - 500, t0 - 1000, end, 0},
        {t0 + 100, t0 + 150, end, 1},       // the window starts after the nearest
        {t0 + 300, t0 + 250, t0 + 350, -1}, // no record in the window
    };
    for (const auto& c : nearest)
        EXPECT_EQ(GraphNearestRecord(m_table, c.t, c.from, c.to), c.nExpected) << c.t - t0;

    const struct {
        std::int64_t t;
        int nDirection;
        std::int64_t from, to;
        int nExpected;
    } steps[] = {
        {t0 + 160, 1, t0, end, 3},
        {t0 + 220, -1, t0, end, 1},
        {t0 + 220, 1, t0, end, 4},
        {t0 + 400, 1, t0, end, -1},
        {t0 + 100, -1, t0, end, -1},
        {t0 + 160, 1, t0, t0 + 200, -1}, // the next lies after the window
        {t0 - 1, 1, t0, end, 0},
    };
    for (const auto& c : steps)
        EXPECT_EQ(GraphStepRecord(m_table, c.t, c.nDirection, c.from, c.to), c.nExpected)
            << c.t - t0 << " " << c.nDirection;

    CDatTable empty;
    EXPECT_EQ(GraphNearestRecord(empty, t0, t0, end), -1);
    EXPECT_EQ(GraphStepRecord(empty, t0, 1, t0, end), -1);
}

// The halving finds what a search through every record finds.
TEST_F(GraphReadoutTest, NearestRecordEqualsAScanOfEveryRecord) {
    std::mt19937 random(7);
    std::vector<DatRecord> records;
    std::int32_t t = FIRST_TIME;
    for (int i = 0; i < 3000; ++i) {
        const int nStep = static_cast<int>(random() % 5) * 30; // repeated instants among them
        t += nStep;
        records.push_back(Ht(t, HT, 1, 0, 0, 0, static_cast<std::uint16_t>(random() % 3)));
    }
    Load(records);
    const std::int64_t first = m_table.GetRecord(0).time;
    const std::int64_t last = m_table.GetRecord(m_table.GetCount() - 1).time;
    for (int k = 0; k < 2000; ++k) {
        const std::int64_t from = first + static_cast<std::int64_t>(random() % 20000) - 1000;
        const std::int64_t to = from + static_cast<std::int64_t>(random() % 40000);
        const std::int64_t at =
            first - 100 + static_cast<std::int64_t>(random() % (last - first + 200));
        int nBest = -1;
        for (int i = 0; i < m_table.GetCount(); ++i) {
            const std::int64_t ti = m_table.GetRecord(i).time;
            if (!m_table.IsVisible(i) || ti < from || ti > to)
                continue;
            if (nBest < 0 || std::llabs(ti - at) < std::llabs(m_table.GetRecord(nBest).time - at))
                nBest = i;
        }
        ASSERT_EQ(GraphNearestRecord(m_table, at, from, to), nBest) << k;
    }
}

// Values as the report writes them, every line of a range or average record, "brak" for an
// absent probe and "błąd" for an invalid reading; only the curves the settings show.
TEST(GraphReadoutLine, ShowsTheShownCurvesOfTheRecordsKind) {
    setenv("TZ", "Europe/Warsaw", 1);
    tzset();
    const std::int32_t t = FIRST_TIME;
    constexpr std::uint8_t PRESSURE =
        REC_PRESENT | REC_PRESSURE | REC_P_VALID | REC_PFMT_A | REC_PFMT_B;
    GraphSettings all;
    GraphSettings noHumidity;
    noHumidity.showRh = 0;
    GraphSettings noPressure;
    noPressure.showP = 0;
    const struct {
        DatRecord record;
        GraphSettings settings;
        const char* pszExpected;
    } cases[] = {
        {Ht(t, HT, 550, 0, -5), all, "2026.06.15 10:00:00  SMP  rh 55.0 %  t -0.5 °C"},
        {Ht(t, HT | REC_MODE_RNG, 400, 450, 200, 215), all,
         "2026.06.15 10:00:00  RNG  rh 40.0 / 45.0 %  t 20.0 / 21.5 °C"},
        {Ht(t, HT | REC_MODE_AVG, 400, 20, 200, 15), noHumidity,
         "2026.06.15 10:00:00  AVG  t 20.0 / 21.5 / 18.5 °C"},
        {Ht(t, HT | REC_MODE_PC, 401, 999, 201, 999), all,
         "2026.06.15 10:00:00  PC  rh 40.1 %  t 20.1 °C"},
        {Ht(t, REC_MODE_PC, 0), all, "2026.06.15 10:00:00  rh brak  t brak"},
        {Ht(t, REC_PRESENT | REC_RH_VALID, 300, 0, 999), all,
         "2026.06.15 10:00:00  SMP  rh 30.0 %  t błąd"},
        {DatRecord{t, PRESSURE, 1, 10132, 0, 0, 0}, all, "2026.06.15 10:00:00  SMP  P 1013.2 hPa"},
        {DatRecord{t, REC_PRESENT | REC_PRESSURE | REC_P_VALID | REC_PFMT_A, 1, 10132, 0, 0, 0},
         all, "2026.06.15 10:00:00  SMP  P 10.132 hPa"},
        {DatRecord{t, REC_PRESSURE, 0, 0, 0, 0, 0}, all, "2026.06.15 10:00:00  P brak"},
        {DatRecord{t, PRESSURE, 1, 10132, 0, 0, 0}, noPressure, "2026.06.15 10:00:00  SMP"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GraphReadoutLine(c.record, c.settings), c.pszExpected);
}

} // namespace
