/*
 * Looks up one table twice. DewPoint reads the saturation pressure at t, scales it by the humidity
 * to the actual vapour pressure, then searches the same table for the temperature at which that
 * pressure saturates. Saturation clamps its index, so interpolation can ask for a neighbour past
 * either end.
 */
#include "protocol/DewPoint.h"

#include <cmath>
#include <iterator>

namespace {

// Saturation vapour pressure in Pa; entry i belongs to i - 40 degrees Celsius. The last
// two entries repeat the value at 80 degrees so that interpolation at the top stays inside.
constexpr double SATURATION_PA[] = {
    12.85,  14.38,  16.08,  17.96,  20.04,  22.35,  24.9,   27.71,  30.82,  34.24,  // -40
    38.02,  42.17,  46.73,  51.74,  57.25,  63.29,  69.91,  77.16,  85.1,   93.78,  // -30
    103.26, 113.62, 124.92, 137.25, 150.68, 165.3,  181.21, 198.52, 217.32, 237.74, // -20
    259.9,  283.94, 309.98, 338.19, 368.73, 401.76, 437.48, 476.06, 517.72, 562.67, // -10
    611.21, 657.1,  706,    758,    813.5,  872.5,  935.2,  1001.9, 1072.8, 1148.1, // 0
    1228,   1312.7, 1402.5, 1497.7, 1598.6, 1705.3, 1818.3, 1937.8, 2064.1, 2197.6, // 10
    2338.6, 2487.4, 2644.4, 2810.1, 2984.7, 3168.8, 3362.6, 3566.7, 3781.5, 4007.5, // 20
    4245.2, 4496,   4758,   5034,   5322,   5626,   5946,   6280,   6630,   6996,   // 30
    7382,   7784,   8206,   8646,   9108,   9590,   10094,  10620,  11170,  11746,  // 40
    12344,  12970,  13622,  14304,  15012,  15752,  16522,  17324,  18160,  19028,  // 50
    19932,  20874,  21852,  22868,  23926,  25024,  26164,  27348,  28578,  29854,  // 60
    31178,  32550,  33974,  35450,  36990,  38566,  40206,  41908,  43668,  45490,  // 70
    47376,  47376,  47376,                                                          // 80
};
constexpr int LAST_ENTRY = static_cast<int>(std::size(SATURATION_PA)) - 1;
// Entry 122 stands for 82 degrees, which is where the limit 820 in DewPoint comes from.
static_assert(LAST_ENTRY == 122);

double Saturation(int i) {
    if (i < 0)
        return SATURATION_PA[0];
    if (i > LAST_ENTRY)
        return SATURATION_PA[LAST_ENTRY];
    return SATURATION_PA[i];
}

} // namespace

std::int32_t DewPoint(std::int32_t t, std::int32_t rh) {
    double es;
    if (t < -400) {
        es = Saturation(0);
    } else if (t > 820) {
        es = Saturation(LAST_ENTRY);
    } else {
        // For t = 205, b is 60 and r is 5, halfway between 2338.6 and 2487.4.
        const int b = (t + 400) / 10;
        const int r = (t + 400) % 10;
        es = Saturation(b) + (Saturation(b + 1) - Saturation(b)) * r * 0.1;
    }

    const double e = es * rh * 0.001;
    if (Saturation(0) >= e)
        return -400;
    if (Saturation(LAST_ENTRY) <= e)
        return 820;

    // The returns above bound this scan: e lies over entry 0 and under the last entry, so it stops
    // inside the table and the divisor below is positive.
    int i = 1;
    while (Saturation(i) <= e)
        ++i;
    const double lower = Saturation(i - 1);
    const double fraction = 10.0 * (e - lower) / (Saturation(i) - lower);
    // For t = 200 and rh = 500, e is 1169.3, i stops at 50, fraction is about 2.65, and the result
    // is 490 - 400 + 3 = 93.
    return 10 * (i - 1) - 400 + static_cast<std::int32_t>(std::trunc(fraction + 0.5));
}
