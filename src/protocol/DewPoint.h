#pragma once
// Dew point from temperature and relative humidity by interpolation in a table of
// saturation vapour pressures from -40 to +80 degrees Celsius (over ice below zero).

#include <cstdint>

// t in tenths of a degree Celsius, rh in tenths of a percent; result in tenths of a degree,
// from -400 to 820.
std::int32_t DewPoint(std::int32_t t, std::int32_t rh);
