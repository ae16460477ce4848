#pragma once
// The texts of measured values, as the live view, the .txt data files and the reports write
// them: a sign for negative values, the whole part, the separator the place asks for ("." on
// screen, "," in files) and the decimals with their leading zeros.

#include <cstdint>
#include <string>

// nDecimals 0 gives the plain whole number; at most three decimals are written.
std::string ScaledText(std::int32_t nValue, int nDecimals, char cSeparator);
// Temperatures, humidity and dew point, in tenths.
std::string TenthsText(std::int32_t nValue, char cSeparator);
// A pressure value with the decimals its two format flags give, followed by a blank.
std::string PressureText(std::int32_t nValue, std::int32_t formatA, std::int32_t formatB,
                         char cSeparator);
