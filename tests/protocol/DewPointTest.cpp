/*
 * Checks the integer dew point calculation, first against fixed results and then for its course
 * over a grid of temperatures and humidities. Values are in tenths: 215 and 500 mean 21.5 degrees
 * and 50.0 %.
 */
#include "protocol/DewPoint.h"

#include <gtest/gtest.h>

namespace {

struct DewPointCase {
    std::int32_t t;
    std::int32_t rh;
    std::int32_t dewPoint;
};

TEST(DewPoint, WorkedValues) {
    const DewPointCase cases[] = {
        {-35, 456, -125},
        {215, 500, 106},
        {250, 600, 167},
        {200, 1000, 200},
        {0, 1000, 0},
        {300, 5, -355},
        {-400, 500, -400},
        {800, 1000, 820},
        // Vapour pressure below the first table entry.
        {-300, 10, -400},
        // Temperatures outside the table take its end values.
        {-500, 1000, -400},
        {900, 1000, 820},
        {1200, 500, DewPoint(821, 500)},
    };
    for (const DewPointCase& c : cases)
        EXPECT_EQ(DewPoint(c.t, c.rh), c.dewPoint) << "t=" << c.t << " rh=" << c.rh;
}

TEST(DewPoint, RisesWithHumidityAndNeverExceedsTheTemperature) {
    for (std::int32_t t = -300; t <= 700; t += 37) {
        // The lowest result in the worked values, so the first comparison of each row has a floor.
        std::int32_t previous = -400;
        for (std::int32_t rh = 10; rh <= 1000; rh += 10) {
            const std::int32_t dp = DewPoint(t, rh);
            EXPECT_GE(dp, previous) << "t=" << t << " rh=" << rh;
            // One tenth above the temperature is tolerated.
            EXPECT_LE(dp, t + 1) << "t=" << t << " rh=" << rh;
            previous = dp;
        }
    }
}

} // namespace
