#pragma once
// A probe on one input of a simulated concentrator: how it is set up (present, serial
// number, faults, fixed or drifting values) and what it measures at a given moment.
//
// Drifting values follow smooth indoor-climate curves: about 21.5 °C with a daily swing,
// humidity around 45 % moving against the temperature, and pressure around 1013 hPa. The
// curves depend only on the time and the probe, so a reading is the same whenever it is
// asked for, and the memory records of a filled memory are what the probes measured then.

#include <cstdint>
#include <optional>

// Tenths of a degree Celsius that a memory record can hold (10 bits and a sign bit).
inline constexpr int PROBE_MIN_T = -1024;
inline constexpr int PROBE_MAX_T = 1023;

struct ProbeSettings {
    bool bPresent = true;
    // 0 until the simulator gives the probe its default serial number.
    int nSerial = 0;
    bool bShortCircuit = false;
    bool bCalibrationError = false;
    bool bTemperatureError = false;
    // Measurement error of the first quantity: humidity, or pressure for a pressure probe.
    bool bFirstError = false;
    // Decimals of a pressure probe's value, 0 to 3; they give the two format flags.
    int nDecimals = 1;
    // Fixed values instead of drifting ones: tenths of a degree, tenths of a percent, and
    // the pressure in its unit (hPa; a probe with 2 or 3 decimals is a differential probe).
    std::optional<int> fixedT;
    std::optional<int> fixedRh;
    std::optional<double> fixedP;

    bool operator==(const ProbeSettings&) const = default;
};

// What a probe reports at one moment. Values are scaled as on the line: t and rh in tenths,
// p as a whole number with nDecimals implied decimals. A value whose measurement failed is
// still reported; its error flag tells it apart.
struct ProbeSample {
    bool bPresent = false; // a probe answers (not absent, not short-circuited)
    bool bShortCircuit = false;
    bool bCalibrationError = false;
    bool bTemperatureError = false;
    bool bFirstError = false;
    int nSerial = 0;
    int t = 0;
    int rh = 0;
    int p = 0;
    int nDecimals = 1;
};

// The two pressure format flags for a number of decimals, and the reverse.
struct PressureFormat {
    bool bFormatA;
    bool bFormatB;
};
PressureFormat FormatForDecimals(int nDecimals);

// dClimateSeconds: seconds since local midnight of the day the simulation started, on the
// simulated time line (negative before it); the daily swing follows it.
ProbeSample SampleProbe(const ProbeSettings& settings, bool bPressure, int nInput,
                        double dClimateSeconds);

// A pressure in its unit scaled by its decimals and clamped to the 16 bits a record holds.
int ScalePressure(double dValue, int nDecimals);
