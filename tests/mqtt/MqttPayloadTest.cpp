// The messages for the broker as a consumer reads them: topics, JSON payloads with the
// report's units and decimals, null for what is not measured, times with their UTC offset,
// and the discovery messages of Home Assistant.
#include "mqtt/MqttPayload.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Builds MQTT messages from hand-made readings, memory records and link states, and compares
// topic, payload and retain flag with literal text. A fixture prepares one device and one winter
// instant before each test, and small builders supply probe data that the case tables then vary.
// Payloads are mostly compared as whole strings, so key order, decimals and escaping are all part
// of what is pinned. Inputs are passed counted from 0 but appear in topics and payloads counted
// from 1, so index 2 is input 3.
class MqttPayloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The zone must be in force before LocalSeconds below turns the calendar time into an
        // instant, since the expected texts carry Warsaw's offsets. It is a setting of the whole
        // process, so setting it again for each test also undoes the change TimesNameTheirOffset
        // makes.
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
        // The prefix holds a slash and the name holds quotes and a Polish letter, so the expected
        // texts also show how topics, identifiers and JSON strings treat them.
        m_device.strPrefix = "orvex/stacja";
        m_device.nSerial = 5001;
        m_device.strPort = "COM1";
        m_device.strName = "Chłodnia \"A\"";
        m_device.firmware = {1, 20};
        m_winter = LocalSeconds({2026, 3, 10, 12, 0, 0});
    }

    MqttDevice m_device;
    // 2026-03-10 12:00:00 in Warsaw, in winter time.
    std::time_t m_winter = 0;
};

// What every reading of input 3 of the device begins with.
const std::string READING_HEAD =
    R"({"serial":5001,"port":"COM1","concentrator":"Chłodnia \"A\"",)"
    R"("input":3,"input_name":"T3","time":"2026-03-10T12:00:00+01:00",)";

// Values are in tenths, as the device counts them: 215 becomes 21.5 and -5 becomes -0.5. An rh of
// 0 without any error flag is expected as null humidity with status "ok", which the case without a
// humidity sensor relies on.
InputReading Humidity(std::int32_t t, std::int32_t rh, std::int32_t dp) {
    InputReading r;
    r.input = 2;
    r.kind = KIND_HUMIDITY;
    r.present = 1;
    r.serial = 812;
    r.t = t;
    r.rh = rh;
    r.dewPoint = dp;
    r.formatA = 1;
    r.formatB = 1;
    return r;
}

// The two format flags together choose the decimals of the raw number: 1,1 gives one, 0,0 two, 1,0
// three and 0,1 none. So 10132 reads 1013.2 with 1,1, while -10132 reads -10.132 with 1,0.
InputReading Pressure(std::int32_t p, std::int32_t formatA, std::int32_t formatB) {
    InputReading r;
    r.input = 2;
    r.kind = KIND_PRESSURE;
    r.present = 1;
    r.serial = 77;
    r.pressure = p;
    r.formatA = formatA;
    r.formatB = formatB;
    return r;
}

TEST_F(MqttPayloadTest, ReadingsCarryTheReportsValuesAndNullForWhatIsNotMeasured) {
    // Takes the reading by value, so each case changes its own copy and can be written inline in
    // the table.
    const auto With = [](InputReading r, auto change) {
        change(r);
        return r;
    };
    const struct Case {
        const char* what;
        InputReading reading;
        const char* tail; // the payload after READING_HEAD
    } cases[] = {
        {"humidity probe", Humidity(215, 500, 106),
         R"("kind":"humidity","probe":812,"status":"ok","status_text":"","alarm":false,)"
         R"("temperature":21.5,"humidity":50.0,"dew_point":10.6})"},
        {"below zero", Humidity(-5, 900, -64),
         R"("kind":"humidity","probe":812,"status":"ok","status_text":"","alarm":false,)"
         R"("temperature":-0.5,"humidity":90.0,"dew_point":-6.4})"},
        {"alarm", With(Humidity(215, 500, 106), [](InputReading& r) { r.alarm = 1; }),
         R"("kind":"humidity","probe":812,"status":"ok","status_text":"","alarm":true,)"
         R"("temperature":21.5,"humidity":50.0,"dew_point":10.6})"},
        {"no probe", With(InputReading{}, [](InputReading& r) { r.kind = KIND_HUMIDITY; }),
         R"("kind":"humidity","probe":null,"status":"absent","status_text":"brak sondy",)"
         R"("alarm":false,"temperature":null,"humidity":null,"dew_point":null})"},
        {"short circuit",
         With(InputReading{},
              [](InputReading& r) {
                  // The probe is not marked present, yet the short circuit decides the status
                  // rather than "absent". The temperature of 999 is there to show that a leftover
                  // value does not reach the payload: null is expected.
                  r.kind = KIND_HUMIDITY;
                  r.shortCircuit = 1;
                  r.t = 999;
              }),
         R"("kind":"humidity","probe":null,"status":"short_circuit","status_text":"zwarcie",)"
         R"("alarm":false,"temperature":null,"humidity":null,"dew_point":null})"},
        {"temperature error",
         With(Humidity(215, 500, 0), [](InputReading& r) { r.temperatureError = 1; }),
         R"("kind":"humidity","probe":812,"status":"error","status_text":"błąd pomiaru )"
         R"(temperatury","alarm":false,"temperature":null,"humidity":50.0,"dew_point":null})"},
        {"humidity and calibration errors",
         With(Humidity(215, 500, 0),
              [](InputReading& r) {
                  // Both faults are named in one text, calibration first. Only the humidity is
                  // lost with its own error; the temperature stays 21.5, and the dew point is
                  // null.
                  r.firstError = 1;
                  r.calibrationError = 1;
              }),
         R"("kind":"humidity","probe":812,"status":"error","status_text":"błąd kalibracji, )"
         R"(błąd pomiaru wilgotności","alarm":false,"temperature":21.5,"humidity":null,)"
         R"("dew_point":null})"},
        {"no humidity sensor", Humidity(215, 0, 0),
         R"("kind":"humidity","probe":812,"status":"ok","status_text":"","alarm":false,)"
         R"("temperature":21.5,"humidity":null,"dew_point":null})"},
        {"pressure in tenths", Pressure(10132, 1, 1),
         R"("kind":"pressure","probe":77,"status":"ok","status_text":"","alarm":false,)"
         R"("pressure":1013.2})"},
        {"pressure in thousandths", Pressure(-10132, 1, 0),
         R"("kind":"pressure","probe":77,"status":"ok","status_text":"","alarm":false,)"
         R"("pressure":-10.132})"},
        {"pressure whole", Pressure(1013, 0, 1),
         R"("kind":"pressure","probe":77,"status":"ok","status_text":"","alarm":false,)"
         R"("pressure":1013})"},
        {"pressure in hundredths", Pressure(5, 0, 0),
         R"("kind":"pressure","probe":77,"status":"ok","status_text":"","alarm":false,)"
         R"("pressure":0.05})"},
        // The temperature-error bit of a pressure probe is one of its format flags.
        {"pressure error",
         With(Pressure(0, 1, 0),
              [](InputReading& r) {
                  // The same firstError flag is worded by kind: a humidity error for a humidity
                  // probe, a pressure error here. The temperature flag must add no text of its
                  // own.
                  r.firstError = 1;
                  r.temperatureError = 1;
              }),
         R"("kind":"pressure","probe":77,"status":"error","status_text":"błąd pomiaru )"
         R"(ciśnienia","alarm":false,"pressure":null})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is const, so the input is set on a copy. Cases that start from an empty
        // InputReading get their index here, and all of them then match the "input":3 of
        // READING_HEAD.
        InputReading reading = c.reading;
        reading.input = 2;
        const MqttMessage message = ReadingMessage(m_device, "T3", reading, m_winter);
        EXPECT_EQ(message.strTopic, "orvex/stacja/5001/3/reading");
        EXPECT_EQ(message.strPayload, READING_HEAD + c.tail);
        EXPECT_FALSE(message.bRetain);
    }
}

// Seconds are not carried over, because the record is filled only down to the minute; the messages
// therefore end in ":00" before the offset. The number 417 comes out as "slot".
LogRecord MemoryRecord(DeviceDate date) {
    LogRecord record;
    record.number = 417;
    record.valid = 1;
    record.year = date.year;
    record.month = date.month;
    record.day = date.day;
    record.hour = date.hour;
    record.minute = date.minute;
    return record;
}

// Each validity flag covers both values of its quantity: with tValid false, temperature and
// temperature_2 are both null and the status is "error", while the humidity pair stays. The mode
// only changes the "mode" text, not how t1 and t2 are written.
LogEntry HumidityEntry(std::int32_t mode, bool tValid = true, bool rhValid = true) {
    LogEntry e;
    e.present = 1;
    e.kind = KIND_HUMIDITY;
    e.tValid = tValid;
    e.rhValid = rhValid;
    e.serial = 812;
    e.t1 = 201;
    e.t2 = 235;
    e.rh1 = 455;
    e.rh2 = 612;
    e.mode = mode;
    return e;
}

TEST_F(MqttPayloadTest, RecordsCarryTheConcentratorsTimeModeAndBothValues) {
    // Both pressures share the entry's format flags, so 10132 and 15 become 1013.2 and 1.5.
    LogEntry pressureAvg;
    pressureAvg.present = 1;
    pressureAvg.kind = KIND_PRESSURE;
    pressureAvg.pValid = 1;
    pressureAvg.serial = 77;
    pressureAvg.p1 = 10132;
    pressureAvg.p2 = 15;
    pressureAvg.formatA = 1;
    pressureAvg.formatB = 1;
    pressureAvg.mode = MODE_AVG;
    // Left without the present flag: the message still goes out with its mode and kind, but the
    // probe and both values are null.
    LogEntry absentPressure;
    absentPressure.kind = KIND_PRESSURE;
    absentPressure.mode = MODE_RNG;

    // The time is left to each tail, unlike in READING_HEAD, because its offset differs between
    // the winter and summer cases.
    const std::string strHead = R"({"serial":5001,"port":"COM1","concentrator":"Chłodnia \"A\"",)"
                                R"("input":3,"input_name":"T3",)";
    const struct Case {
        const char* what;
        DeviceDate date;
        LogEntry entry;
        const char* tail; // after strHead
    } cases[] = {
        {"SMP in winter",
         {2026, 1, 5, 7, 30, 0},
         HumidityEntry(MODE_SMP),
         R"("time":"2026-01-05T07:30:00+01:00","slot":417,"mode":"SMP","kind":"humidity",)"
         R"("probe":812,"status":"ok","status_text":"","temperature":20.1,"temperature_2":23.5,)"
         R"("humidity":45.5,"humidity_2":61.2})"},
        {"RNG in summer",
         {2026, 7, 5, 7, 30, 0},
         HumidityEntry(MODE_RNG),
         R"("time":"2026-07-05T07:30:00+02:00","slot":417,"mode":"RNG","kind":"humidity",)"
         R"("probe":812,"status":"ok","status_text":"","temperature":20.1,"temperature_2":23.5,)"
         R"("humidity":45.5,"humidity_2":61.2})"},
        {"temperature not valid",
         {2026, 1, 5, 7, 30, 0},
         HumidityEntry(MODE_SMP, false, true),
         R"("time":"2026-01-05T07:30:00+01:00","slot":417,"mode":"SMP","kind":"humidity",)"
         R"("probe":812,"status":"error","status_text":"błąd pomiaru temperatury",)"
         R"("temperature":null,"temperature_2":null,"humidity":45.5,"humidity_2":61.2})"},
        {"AVG pressure",
         {2026, 1, 5, 7, 30, 0},
         pressureAvg,
         R"("time":"2026-01-05T07:30:00+01:00","slot":417,"mode":"AVG","kind":"pressure",)"
         R"("probe":77,"status":"ok","status_text":"","pressure":1013.2,"pressure_2":1.5})"},
        {"absent",
         {2026, 1, 5, 7, 30, 0},
         absentPressure,
         R"("time":"2026-01-05T07:30:00+01:00","slot":417,"mode":"RNG","kind":"pressure",)"
         R"("probe":null,"status":"absent","status_text":"brak sondy","pressure":null,)"
         R"("pressure_2":null})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogRecord record = MemoryRecord(c.date);
        // The entry's place and the index passed to RecordMessage must agree; with another index
        // the message would describe an entry the case never filled.
        record.entries[2] = c.entry;
        const MqttMessage message = RecordMessage(m_device, "T3", record, 2);
        EXPECT_EQ(message.strTopic, "orvex/stacja/5001/3/record");
        EXPECT_EQ(message.strPayload, strHead + c.tail);
        EXPECT_FALSE(message.bRetain);
    }
}

TEST_F(MqttPayloadTest, TimesNameTheirOffset) {
    EXPECT_EQ(IsoLocalTime(m_winter), "2026-03-10T12:00:00+01:00");
    EXPECT_EQ(IsoLocalTime(LocalSeconds({2026, 8, 1, 0, 0, 5})), "2026-08-01T00:00:05+02:00");
    // The hour the clock skips in spring keeps the concentrator's own figures.
    EXPECT_EQ(IsoLocalTime(DeviceDate{2026, 3, 29, 2, 30, 0}), "2026-03-29T02:30:00+01:00");
    // A zone west of UTC with a half-hour offset shows that the sign and the minutes are both
    // written. The later SetUp calls put Warsaw back.
    setenv("TZ", "America/St_Johns", 1);
    tzset();
    EXPECT_EQ(IsoLocalTime(DeviceDate{2026, 1, 5, 7, 30, 0}), "2026-01-05T07:30:00-03:30");
}

TEST_F(MqttPayloadTest, StateIsRetainedAndSaysWhyCommunicationIsLost) {
    const MqttMessage ok = StateMessage(m_device, true, "", m_winter);
    EXPECT_EQ(ok.strTopic, "orvex/stacja/5001/state");
    EXPECT_TRUE(ok.bRetain);
    // The empty reason passed above is expected as null, not as an empty string.
    EXPECT_EQ(ok.strPayload, R"({"serial":5001,"port":"COM1","concentrator":"Chłodnia \"A\"",)"
                             R"("firmware":"1.20","communication":"ok","reason":null,)"
                             R"("time":"2026-03-10T12:00:00+01:00"})");

    MqttDevice old = m_device;
    // A serial of 0 means that the device has none: the port takes its place in the topic and
    // "serial" becomes null.
    old.nSerial = 0;
    old.firmware = {1, 13};
    const MqttMessage lost = StateMessage(old, false, "urządzenie odłączone", m_winter);
    EXPECT_EQ(lost.strTopic, "orvex/stacja/COM1/state");
    EXPECT_EQ(lost.strPayload, R"({"serial":null,"port":"COM1","concentrator":"Chłodnia \"A\"",)"
                               R"("firmware":"1.13","communication":"lost",)"
                               R"("reason":"urządzenie odłączone",)"
                               R"("time":"2026-03-10T12:00:00+01:00"})");
}

TEST_F(MqttPayloadTest, DiscoveryDescribesEachQuantityOfAnInputAsASensor) {
    const std::vector<MqttMessage> humidity =
        DiscoveryMessages(m_device, "orvex/stacja/status", "T3", 2, KIND_HUMIDITY, 1);
    // The size is asserted, not merely expected, because the lines below index the vector and
    // would read past its end.
    ASSERT_EQ(humidity.size(), 3u);
    EXPECT_EQ(humidity[0].strTopic, "homeassistant/sensor/orvex_5001_3_temperature/config");
    EXPECT_TRUE(humidity[0].bRetain);
    // The state topic and the key in value_template must match what ReadingMessage produces, or
    // Home Assistant would find no value. The last argument, 1, appears as the display precision.
    EXPECT_EQ(humidity[0].strPayload,
              R"({"name":"T3 temperatura","unique_id":"orvex_5001_3_temperature",)"
              R"("state_topic":"orvex/stacja/5001/3/reading",)"
              R"("value_template":"{{ value_json.temperature }}","device_class":"temperature",)"
              R"("unit_of_measurement":"°C","state_class":"measurement",)"
              R"("suggested_display_precision":1,"availability_topic":"orvex/stacja/status",)"
              R"("payload_available":"online","payload_not_available":"offline",)"
              R"("device":{"identifiers":["orvex_5001"],"serial_number":"5001",)"
              R"("sw_version":"1.20","name":"Chłodnia \"A\"","manufacturer":"Orvex",)"
              R"("model":"Koncentrator Orvex"}})");
    EXPECT_EQ(humidity[1].strTopic, "homeassistant/sensor/orvex_5001_3_humidity/config");
    EXPECT_NE(humidity[1].strPayload.find(R"("device_class":"humidity","unit_of_measurement":"%")"),
              std::string::npos);
    EXPECT_EQ(humidity[2].strTopic, "homeassistant/sensor/orvex_5001_3_dew_point/config");
    EXPECT_NE(humidity[2].strPayload.find(R"("value_template":"{{ value_json.dew_point }}")"),
              std::string::npos);

    // Firmware without a serial number: the port under the site's prefix tells it apart.
    MqttDevice old = m_device;
    // Without a serial the identifier joins the prefix, its slash turned into an underscore, and
    // the port: orvex_orvex_stacja_COM1. The serial_number key drops out, and the cleared name
    // gives way to "Orvex COM1".
    old.nSerial = 0;
    old.strName.clear();
    const std::vector<MqttMessage> pressure =
        DiscoveryMessages(old, "orvex/stacja/status", "P1", 0, KIND_PRESSURE, 3);
    ASSERT_EQ(pressure.size(), 1u);
    EXPECT_EQ(pressure[0].strTopic,
              "homeassistant/sensor/orvex_orvex_stacja_COM1_1_pressure/config");
    for (const char* part :
         {R"("state_topic":"orvex/stacja/COM1/1/reading")",
          R"("device_class":"pressure","unit_of_measurement":"hPa")",
          R"("suggested_display_precision":3)",
          R"("identifiers":["orvex_orvex_stacja_COM1"],"sw_version")", R"("name":"Orvex COM1")"})
        EXPECT_NE(pressure[0].strPayload.find(part), std::string::npos) << part;

    // Taken away again: empty retained messages on the same topics.
    const std::vector<MqttMessage> removal =
        DiscoveryMessages(m_device, "orvex/stacja/status", "T3", 2, KIND_HUMIDITY, 1, true);
    ASSERT_EQ(removal.size(), 3u);
    for (std::size_t i = 0; i < removal.size(); ++i) {
        EXPECT_EQ(removal[i].strTopic, humidity[i].strTopic);
        // In MQTT an empty retained message makes the broker drop the one it kept for that topic,
        // so the topics must equal those of the announcement exactly.
        EXPECT_EQ(removal[i].strPayload, "");
        EXPECT_TRUE(removal[i].bRetain);
    }
}

TEST(MqttJsonTest, StringsAreEscapedAndUtf8PassesAsItIs) {
    const struct Case {
        std::string text;
        const char* json;
    } cases[] = {
        {"", R"("")"},
        {"Łódź ż", R"("Łódź ż")"},
        {R"(a"b\c)", R"("a\"b\\c")"},
        {"line\r\nnext\tcol", R"("line\r\nnext\tcol")"},
        {std::string("x\x01y\x1f", 4), R"("x\u0001y\u001f")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

} // namespace
