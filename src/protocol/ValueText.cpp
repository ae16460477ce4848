/*
 * Formats scaled integers with integer arithmetic alone, so no rounding creeps in; the tenths and
 * pressure texts only choose the decimals for the shared routine.
 */
#include "protocol/ValueText.h"

#include "protocol/Readings.h"

#include <cstdio>
#include <cstdlib>

std::string ScaledText(std::int32_t nValue, int nDecimals, char cSeparator) {
    char text[40];
    if (nDecimals <= 0) {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(nValue));
        return text;
    }
    static constexpr long long DIVISORS[] = {1, 10, 100, 1000};
    // Keeps the index inside DIVISORS.
    nDecimals = nDecimals < 3 ? nDecimals : 3;
    const long long nDivisor = DIVISORS[nDecimals];
    // Through a wider type: the absolute value of the smallest int does not fit an int.
    const long long nAbs = std::llabs(static_cast<long long>(nValue));
    // The sign is written separately because the whole part can be 0: -5 with one decimal gives
    // "-0,5", and 1005 with two gives "10,05".
    std::snprintf(text, sizeof text, "%s%lld%c%0*lld", nValue < 0 ? "-" : "", nAbs / nDivisor,
                  cSeparator, nDecimals, nAbs % nDivisor);
    return text;
}

std::string TenthsText(std::int32_t nValue, char cSeparator) {
    return ScaledText(nValue, 1, cSeparator);
}

std::string PressureText(std::int32_t nValue, std::int32_t formatA, std::int32_t formatB,
                         char cSeparator) {
    return ScaledText(nValue, PressureDecimals(formatA, formatB), cSeparator) + ' ';
}
