/*
 * Checks how current readings become a PC log record, how local dates become UTC seconds, and how
 * many decimals a pressure has. The first two depend on the time zone, so their fixture sets it
 * before each test; the decimals need no fixture.
 */
#include "protocol/Readings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

class ReadingsTest : public ::testing::Test {
protected:
    // The expected values hold only for Warsaw time, whatever the machine is set to. tzset() makes
    // the C library take up the changed TZ; the setting belongs to the process and stays after the
    // test.
    void SetUp() override {
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
    }
};

TEST_F(ReadingsTest, PcRecordCarriesFirstValuesInLocalTime) {
    // Zeroed, so the inputs not filled in below count as not present; entry 15 is checked for that
    // at the end.
    InputReading inputs[INPUT_COUNT] = {};
    inputs[0] = {.input = 0,
                 .kind = KIND_PRESSURE,
                 .present = 1,
                 .formatA = 1,
                 .formatB = 0,
                 .serial = 4711,
                 .pressure = -1234};
    inputs[1] = {.input = 1,
                 .kind = KIND_HUMIDITY,
                 .present = 1,
                 .formatA = 1,
                 .formatB = 1,
                 .serial = 99,
                 .rh = 456,
                 .t = -35,
                 .dewPoint = -125};

    // 2024-07-01 10:00:05 UTC is 12:00:05 in Warsaw (summer time).
    const LogRecord record = BuildPcRecord(inputs, 1719828005);
    // A PC record has number 0 but is valid all the same.
    EXPECT_EQ(record.number, 0);
    EXPECT_EQ(record.valid, 1);
    EXPECT_EQ((DeviceDate{record.year, record.month, record.day, record.hour, record.minute,
                          record.second}),
              (DeviceDate{2024, 7, 1, 12, 0, 5}));

    // Only pValid is set for a pressure probe. The reading goes to p1, the first value, and p2
    // stays 0.
    const LogEntry pressure = record.entries[0];
    EXPECT_EQ(pressure, (LogEntry{.present = 1,
                                  .kind = KIND_PRESSURE,
                                  .tValid = 0,
                                  .rhValid = 0,
                                  .pValid = 1,
                                  .serial = 4711,
                                  .t1 = 0,
                                  .p1 = -1234,
                                  .formatA = 1,
                                  .formatB = 0,
                                  .mode = MODE_PC}));
    const LogEntry humidity = record.entries[1];
    // The dew point of the reading, -125, has no field in the expected entry: only t1 and rh1
    // carry measurements.
    EXPECT_EQ(humidity, (LogEntry{.present = 1,
                                  .kind = KIND_HUMIDITY,
                                  .tValid = 1,
                                  .rhValid = 1,
                                  .pValid = 0,
                                  .serial = 99,
                                  .t1 = -35,
                                  .rh1 = 456,
                                  .formatA = 1,
                                  .formatB = 1,
                                  .mode = MODE_PC}));
    // An input that never answered: no probe, no kind, still marked as a PC record.
    EXPECT_EQ(record.entries[15], (LogEntry{.mode = MODE_PC}));
}

// The hour repeated when summer time ends is taken as its first (summer time) occurrence and
// the hour skipped when it begins as if the clock had not moved yet, whatever was converted
// before: the C library's own guess follows the previous conversion in the process.
TEST_F(ReadingsTest, LocalSecondsDoNotDependOnThePreviousConversion) {
    struct Case {
        const char* pszName;
        DeviceDate date;
        // UTC seconds. The skipped 02:30 is read with the winter offset of one hour, giving 01:30
        // UTC, which the clock shows as 03:30; the repeated 02:30 is read with the summer offset
        // of two hours.
        std::time_t expected;
    } cases[] = {
        {"summer", {2023, 7, 1, 12, 0, 0}, 1688205600},
        {"winter", {2023, 12, 1, 12, 0, 0}, 1701428400},
        {"repeated hour", {2023, 10, 29, 2, 30, 0}, 1698539400}, // 00:30 UTC
        {"skipped hour", {2023, 3, 26, 2, 30, 0}, 1679794200},   // 01:30 UTC
        {"hour 24 is the next midnight", {2023, 7, 1, 24, 0, 0}, 1688248800},
    };
    // One date in summer time and one in winter time, so that each case is converted after both
    // kinds.
    for (const DeviceDate before :
         {DeviceDate{2023, 7, 15, 12, 0, 0}, DeviceDate{2023, 12, 15, 12, 0, 0}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.pszName);
            SCOPED_TRACE(before.month);
            // The result is dropped: the call is there to leave the C library in the state of the
            // earlier date.
            LocalSeconds(before);
            EXPECT_EQ(LocalSeconds(c.date), c.expected);
        }
    }
}

// Flag A adds one decimal and a cleared flag B adds two: (1, 0) gives 1 + 2 = 3, (0, 1) gives 0.
TEST(PressureDecimals, FollowTheTwoFormatFlags) {
    EXPECT_EQ(PressureDecimals(1, 1), 1);
    EXPECT_EQ(PressureDecimals(1, 0), 3);
    EXPECT_EQ(PressureDecimals(0, 1), 0);
    EXPECT_EQ(PressureDecimals(0, 0), 2);
}

} // namespace
