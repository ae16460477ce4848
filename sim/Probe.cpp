/*
 * Produces the reading of a simulated probe as a pure function of its settings, input and climate
 * time, so the same moment always gives the same sample. A serial number and input are hashed into
 * offsets and phases, which shape sums of sine waves for temperature, humidity and pressure.
 * SampleProbe replaces the curves with fixed values where set, then scales and clamps the results
 * to integers.
 */
#include "Probe.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double DAY_SECONDS = 86400.0;

double Wave(double dSeconds, double dPeriod, double dPhase) {
    return std::sin(2.0 * std::numbers::pi * dSeconds / dPeriod + dPhase);
}

// Each probe gets its own offsets and phases from its serial number and input, so that two
// probes never draw the same curve.
struct ProbeCharacter {
    double dPhase;
    double dOffsetT;  // °C
    double dOffsetRh; // %
    double dOffsetP;  // hPa
};

ProbeCharacter CharacterOf(int nSerial, int nInput) {
    // Unsigned arithmetic wraps by definition, so large serials are fine here. The divisors 41 and
    // 1271 (41 * 31) peel off successive digits, keeping the offsets largely independent. Serial 0
    // on input 1 gives seed 40503: phase 2.805, +1.6 °C, +5.5 % and 0 hPa.
    const unsigned seed =
        static_cast<unsigned>(nSerial) * 2654435761u + static_cast<unsigned>(nInput) * 40503u;
    return {
        static_cast<double>(seed % 6283u) / 1000.0,
        static_cast<double>(static_cast<int>(seed % 41u) - 20) / 10.0,
        static_cast<double>(static_cast<int>((seed / 41u) % 31u) - 15) / 2.0,
        static_cast<double>(static_cast<int>((seed / 1271u) % 21u) - 10) / 10.0,
    };
}

double DriftingTemperature(const ProbeCharacter& c, double s) {
    // Warmest in the afternoon, coolest before dawn, with slower and quicker wobbles.
    return 21.5 + c.dOffsetT + 1.5 * Wave(s - 9.0 * 3600.0, DAY_SECONDS, 0.0) +
           0.4 * Wave(s, 2900.0, c.dPhase) + 0.15 * Wave(s, 610.0, 2.0 * c.dPhase);
}

double DriftingHumidity(const ProbeCharacter& c, double s, double dTemperature) {
    // Relative humidity falls as the same air warms.
    return 45.0 + c.dOffsetRh - 2.5 * (dTemperature - 21.5 - c.dOffsetT) +
           4.0 * Wave(s, 7200.0, 3.0 * c.dPhase) + 1.0 * Wave(s, 900.0, c.dPhase);
}

double DriftingPressure(const ProbeCharacter& c, double s, int nDecimals) {
    if (nDecimals >= 2) {
        // A differential probe: a few hPa (3 decimals) or a few tens of hPa (2 decimals).
        const double dScale = nDecimals == 2 ? 10.0 : 1.0;
        return dScale * (2.5 + 0.3 * Wave(s, 5400.0, c.dPhase) + 0.05 * Wave(s, 700.0, 0.0));
    }
    // Barometric range, used for 0 or 1 decimals; at 2 decimals 1013 hPa would scale to 101300,
    // beyond 16 bits.
    return 1013.0 + c.dOffsetP + 6.0 * Wave(s, 280000.0, c.dPhase) +
           1.2 * Wave(s, 40000.0, 2.0 * c.dPhase) + 0.3 * Wave(s, 3000.0, c.dPhase);
}

int Tenths(double dValue) {
    return static_cast<int>(std::lround(dValue * 10.0));
}

} // namespace

PressureFormat FormatForDecimals(int nDecimals) {
    switch (nDecimals) {
    case 0:
        return {false, true};
    case 2:
        return {false, false};
    case 3:
        return {true, false};
    // Covers 1 decimal and anything outside 0 to 3.
    default:
        return {true, true};
    }
}

int ScalePressure(double dValue, int nDecimals) {
    const double dScaled = std::round(dValue * std::pow(10.0, nDecimals));
    // Clamped while still a double, because converting an out-of-range double to int is undefined.
    // With 1 decimal, 1013.2 becomes 10132.
    return static_cast<int>(std::clamp(dScaled, -32768.0, 32767.0));
}

ProbeSample SampleProbe(const ProbeSettings& settings, bool bPressure, int nInput,
                        double dClimateSeconds) {
    ProbeSample sample;
    sample.bShortCircuit = settings.bShortCircuit;
    sample.bPresent = settings.bPresent && !settings.bShortCircuit;
    sample.nDecimals = std::clamp(settings.nDecimals, 0, 3);
    // A short circuit counts as absent even if the probe is plugged in; the sample then carries
    // only that flag and the decimals.
    if (!sample.bPresent)
        return sample;

    // Error flags do not suppress the values, which are still filled in below.
    sample.bCalibrationError = settings.bCalibrationError;
    sample.bTemperatureError = settings.bTemperatureError && !bPressure;
    sample.bFirstError = settings.bFirstError;
    sample.nSerial = settings.nSerial;

    const ProbeCharacter c = CharacterOf(settings.nSerial, nInput);
    if (bPressure) {
        sample.p = settings.fixedP
                       ? ScalePressure(*settings.fixedP, sample.nDecimals)
                       : ScalePressure(DriftingPressure(c, dClimateSeconds, sample.nDecimals),
                                       sample.nDecimals);
        return sample;
    }
    // Humidity follows this drifting temperature even when fixedT overrides the reported one.
    // fixedT and fixedRh are already in tenths, whereas fixedP is in pressure units and still gets
    // scaled.
    const double dTemperature = DriftingTemperature(c, dClimateSeconds);
    sample.t = std::clamp(settings.fixedT ? *settings.fixedT : Tenths(dTemperature), PROBE_MIN_T,
                          PROBE_MAX_T);
    sample.rh =
        std::clamp(settings.fixedRh ? *settings.fixedRh
                                    : Tenths(DriftingHumidity(c, dClimateSeconds, dTemperature)),
                   0, 1000);
    return sample;
}
