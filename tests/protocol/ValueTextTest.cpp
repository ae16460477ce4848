/*
 * Checks how scaled integers become text with a chosen decimal separator. ScaledText takes the
 * number of decimals directly, PressureText gets it from the two format flags, and TenthsText has
 * one decimal.
 */
#include "protocol/ValueText.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct ScaledCase {
    std::int32_t nValue;
    int nDecimals;
    char cSeparator;
    const char* expected;
};

TEST(ValueTextTest, ScaledValuesKeepSignWholePartAndLeadingZeros) {
    // The sign must survive a whole part of 0, as in "-0.5". INT_MIN is included because its
    // magnitude does not fit an int.
    const ScaledCase cases[] = {
        {10132, 1, '.', "1013.2"},
        {10132, 3, '.', "10.132"},
        {10132, 2, ',', "101,32"},
        {10132, 0, ',', "10132"},
        {-5, 1, '.', "-0.5"},
        {-5, 3, ',', "-0,005"},
        {5, 2, '.', "0.05"},
        {0, 1, '.', "0.0"},
        {-7, 0, '.', "-7"},
        {INT_MIN, 1, '.', "-214748364.8"},
        {INT_MAX, 3, ',', "2147483,647"},
    };
    for (const ScaledCase& c : cases)
        EXPECT_EQ(ScaledText(c.nValue, c.nDecimals, c.cSeparator), c.expected)
            << c.nValue << " with " << c.nDecimals;
}

TEST(ValueTextTest, PressureDecimalsFollowTheFormatFlagsAndEndInABlank) {
    EXPECT_EQ(PressureText(10132, 1, 1, '.'), "1013.2 ");
    EXPECT_EQ(PressureText(10132, 1, 0, '.'), "10.132 ");
    EXPECT_EQ(PressureText(-10132, 0, 1, ','), "-10132 ");
    EXPECT_EQ(PressureText(10132, 0, 0, ','), "101,32 ");
    // Unlike the pressure texts, this one has no blank at its end.
    EXPECT_EQ(TenthsText(-231, ','), "-23,1");
}

} // namespace
