// What the live window shows for a concentrator's readings, without windows.

#include "ui/LiveTexts.h"

#include <gtest/gtest.h>

#include <ostream>

// Cells in failure messages as their state, text and alarm.
void PrintTo(const LiveCell& cell, std::ostream* pOut) {
    // Indexed by the cell's state, so the words must stay in the order of the CELL_ values.
    // GoogleTest finds PrintTo by the namespace of its argument, which is why the function stands
    // outside the unnamed one.
    static const char* const STATES[] = {"blank", "value", "status"};
    *pOut << STATES[cell.state] << " \"" << cell.strText << '"' << (cell.bAlarm ? " alarm" : "");
}

namespace {

const LiveCell BLANK{};
LiveCell Value(const char* pszText, bool bAlarm = false) {
    return LiveCell{CELL_VALUE, pszText, bAlarm};
}
LiveCell Status(const char* pszText) {
    return LiveCell{CELL_STATUS, pszText, false};
}

// Takes all three quantities in tenths: 453, 215 and 90 are shown as 45.3, 21.5 and 9.0.
InputReading Humidity(std::int32_t rh, std::int32_t t, std::int32_t dewPoint) {
    InputReading reading;
    reading.present = 1;
    reading.kind = KIND_HUMIDITY;
    reading.serial = 1234;
    reading.rh = rh;
    reading.t = t;
    reading.dewPoint = dewPoint;
    return reading;
}

// The two format flags together place the decimal point in the raw value: for 10132, flags 1,1
// give 1013.2, 1,0 give 10.132 and 0,1 give 10132, while 0,0 turns -1234 into -12.34.
InputReading Pressure(std::int32_t value, std::int32_t formatA, std::int32_t formatB) {
    InputReading reading;
    reading.present = 1;
    reading.kind = KIND_PRESSURE;
    reading.serial = 77;
    reading.pressure = value;
    reading.formatA = formatA;
    reading.formatB = formatB;
    return reading;
}

// Works on its own copy and returns it, so a case in the table can take a usual reading and set a
// flag or two in one expression.
template <class F>
InputReading With(InputReading reading, F fnChange) {
    fnChange(reading);
    return reading;
}

struct RowCase {
    const char* pszName;
    InputReading reading;
    // False stands for a concentrator that does not answer: the whole row is then blank, whatever
    // the reading holds.
    bool bCommunicationOk;
    LiveCell expected[LIVE_COLUMN_COUNT]; // serial, RH, T, DP, P, status
};

class LiveRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(LiveRowTest, ShowsTheCellsTheRulesGive) {
    const RowCase& c = GetParam();
    const LiveRow row = MakeLiveRow(c.reading, c.bCommunicationOk);
    // EXPECT rather than ASSERT, so one run reports all the wrong columns of a case, each with its
    // number.
    for (int col = 0; col < LIVE_COLUMN_COUNT; ++col)
        EXPECT_EQ(row.cells[col], c.expected[col]) << "column " << col;
}

// The texts are compared to the character: values end in a space, and temperatures and dew points
// that are not negative also begin with one, in the place of the minus. -5 must give "-0.5 ",
// where a plain integer division by ten would lose the sign. A humidity of 0 blanks the dew point
// along with RH. An error flag keeps the value and marks its cell as an alarm; a humidity or
// temperature error marks the dew point too. In the status cell ALARM goes before ZWARCIE, and
// ZWARCIE before BRAK.
const RowCase ROW_CASES[] = {
    {"HumidityProbe",
     Humidity(453, 215, 90),
     true,
     {Value("1234 "), Value("45.3 "), Value(" 21.5 "), Value(" 9.0 "), BLANK, BLANK}},
    {"NegativeTemperatures",
     Humidity(800, -5, -215),
     true,
     {Value("1234 "), Value("80.0 "), Value("-0.5 "), Value("-21.5 "), BLANK, BLANK}},
    {"ZeroTemperature",
     Humidity(100, 0, -1),
     true,
     {Value("1234 "), Value("10.0 "), Value(" 0.0 "), Value("-0.1 "), BLANK, BLANK}},
    {"NoHumidityShowsTheTemperatureOnly",
     Humidity(0, 215, 90),
     true,
     {Value("1234 "), BLANK, Value(" 21.5 "), BLANK, BLANK, BLANK}},
    {"CalibrationErrorOnTheSerial",
     With(Humidity(453, 215, 90), [](InputReading& r) { r.calibrationError = 1; }),
     true,
     {Value("1234 ", true), Value("45.3 "), Value(" 21.5 "), Value(" 9.0 "), BLANK, BLANK}},
    {"HumidityErrorOnRhAndDewPoint",
     With(Humidity(453, 215, 90), [](InputReading& r) { r.firstError = 1; }),
     true,
     {Value("1234 "), Value("45.3 ", true), Value(" 21.5 "), Value(" 9.0 ", true), BLANK, BLANK}},
    {"TemperatureErrorOnTAndDewPoint",
     With(Humidity(453, 215, 90), [](InputReading& r) { r.temperatureError = 1; }),
     true,
     {Value("1234 "), Value("45.3 "), Value(" 21.5 ", true), Value(" 9.0 ", true), BLANK, BLANK}},
    {"AlarmWinsOverShortCircuit",
     With(Humidity(453, 215, 90), [](InputReading& r) { r.alarm = r.shortCircuit = 1; }),
     true,
     {Value("1234 "), Value("45.3 "), Value(" 21.5 "), Value(" 9.0 "), BLANK, Status("ALARM")}},
    {"ShortCircuitOfAPresentProbe",
     With(Humidity(453, 215, 90), [](InputReading& r) { r.shortCircuit = 1; }),
     true,
     {Value("1234 "), Value("45.3 "), Value(" 21.5 "), Value(" 9.0 "), BLANK, Status("ZWARCIE")}},
    {"NoProbe", InputReading{}, true, {BLANK, BLANK, BLANK, BLANK, BLANK, Status("BRAK")}},
    {"NoProbeShorted",
     With(InputReading{}, [](InputReading& r) { r.shortCircuit = 1; }),
     true,
     {BLANK, BLANK, BLANK, BLANK, BLANK, Status("ZWARCIE")}},
    {"PressureOneDecimal",
     Pressure(10132, 1, 1),
     true,
     {Value("77 "), BLANK, BLANK, BLANK, Value("1013.2 "), BLANK}},
    {"PressureThreeDecimals",
     Pressure(10132, 1, 0),
     true,
     {Value("77 "), BLANK, BLANK, BLANK, Value("10.132 "), BLANK}},
    {"PressureWhole",
     Pressure(10132, 0, 1),
     true,
     {Value("77 "), BLANK, BLANK, BLANK, Value("10132 "), BLANK}},
    {"PressureTwoDecimalsNegative",
     Pressure(-1234, 0, 0),
     true,
     {Value("77 "), BLANK, BLANK, BLANK, Value("-12.34 "), BLANK}},
    {"PressureError",
     With(Pressure(10132, 1, 1), [](InputReading& r) { r.firstError = 1; }),
     true,
     {Value("77 "), BLANK, BLANK, BLANK, Value("1013.2 ", true), BLANK}},
    {"CommunicationLostBlanksEverything",
     With(Humidity(453, 215, 90), [](InputReading& r) { r.alarm = 1; }),
     false,
     {BLANK, BLANK, BLANK, BLANK, BLANK, BLANK}},
};

// The case's name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, LiveRowTest, ::testing::ValuesIn(ROW_CASES),
                         [](const auto& info) { return std::string(info.param.pszName); });

TEST(LiveHeader, ShowsTheClockPeriodFillAndSerialOnlyWhileTheConcentratorAnswers) {
    ConcentratorReadings readings;
    readings.bCommunicationOk = true;
    // The single-digit month, day, hour and minute show the padding with zeros: 2026.03.07 and
    // 09:05. The seconds are not shown.
    readings.clock = DeviceDate{2026, 3, 7, 9, 5, 0};
    readings.logPeriod = 15;
    // Tenths of a percent: 1000 is a full memory, 100.0, and the 7 set further down is 0.7, with
    // its leading zero.
    readings.memoryFill = 1000;
    readings.serial = 4021;
    LiveHeader header = MakeLiveHeader(readings);
    EXPECT_EQ(header.cells[HDR_DATE], Value("2026.03.07 "));
    EXPECT_EQ(header.cells[HDR_TIME], Value("09:05 "));
    EXPECT_EQ(header.cells[HDR_PERIOD], Value("15 "));
    EXPECT_EQ(header.cells[HDR_FILL], Value("100.0 "));
    // Unlike the serial number of a probe in the rows, this one has no space after it.
    EXPECT_EQ(header.cells[HDR_SERIAL], Value("4021"));

    readings.memoryFill = 7;
    readings.serial = 0; // not given: the cell is blank
    header = MakeLiveHeader(readings);
    EXPECT_EQ(header.cells[HDR_FILL], Value("0.7 "));
    EXPECT_EQ(header.cells[HDR_SERIAL], BLANK);

    // The readings stay filled in and only the flag changes, so the flag alone must blank the
    // header; old values are not left showing.
    readings.bCommunicationOk = false;
    header = MakeLiveHeader(readings);
    for (const LiveCell& cell : header.cells)
        EXPECT_EQ(cell, BLANK);
}

TEST(LiveTitle, NamesTheConcentratorAndALostCommunication) {
    // A working connection shows the bare name; a lost one adds the notice after a colon. The
    // accented name must come through unchanged.
    EXPECT_EQ(LiveTitle("Chłodnia", true), "Chłodnia");
    EXPECT_EQ(LiveTitle("Chłodnia", false), "Chłodnia: brak komunikacji");
    EXPECT_EQ(InputLabel("We01"), "We01:");
}

} // namespace
