#include "protocol/Concentrator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

struct DiffCase {
    DeviceDate a;
    DeviceDate b;
    long long expected;
};

TEST(DateDiff, SecondsBetweenLocalDatesOrTheSignWhenOneCannotBeConverted) {
    setenv("TZ", "Europe/Warsaw", 1);
    tzset();
    const DiffCase cases[] = {
        {{2024, 5, 17, 12, 30, 0}, {2024, 5, 17, 12, 0, 0}, 1800},
        {{2024, 5, 17, 12, 0, 0}, {2024, 5, 17, 12, 30, 0}, -1800},
        {{2024, 5, 17, 12, 0, 0}, {2024, 5, 17, 12, 0, 0}, 0},
        // Across the spring change of daylight saving time: one hour less.
        {{2024, 3, 31, 4, 0, 0}, {2024, 3, 31, 1, 0, 0}, 2 * 3600},
        {{2025, 5, 17, 12, 0, 0}, {2024, 5, 17, 12, 0, 0}, 365LL * 86400},
        // A date before 1970 cannot be converted: only the order is told.
        {{1950, 1, 1, 0, 0, 0}, {2024, 5, 17, 12, 0, 0}, -1},
        {{2024, 5, 17, 12, 0, 0}, {0, 0, 0, 0, 0, 0}, 1},
        {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0},
    };
    for (const DiffCase& c : cases)
        EXPECT_EQ(DateDiff(c.a, c.b), c.expected) << c.a.year << "-" << c.a.month;
}

} // namespace
