// The simulated device without a terminal or real time: every call gets its moment.
#include "DeviceModel.h"

#include "BlockReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Simulated time is in milliseconds.
constexpr SimMillis MINUTE = 60'000;

// 2026-03-10 12:00:00 on the device clock at simulated time 0.
const std::int64_t START = CalendarSeconds({2026, 3, 10, 12, 0, 0});

// Two pressure inputs with fixed values, humidity/temperature probes on 2 to 5 with fixed
// values, nothing on 6 to 15.
DeviceConfig FixedConfig() {
    // Temperatures and humidities are in tenths (215 is 21.5 °C, 450 is 45.0 %), but fixedP is in
    // whole hPa with a fraction. The serial number is 41000 plus the input, so a reply shows which
    // input it came from; being above 1023, it also needs the extended serial bits in a memory
    // block.
    DeviceConfig config;
    config.nPressureInputs = 2;
    config.nSerial = 5001;
    for (int k = 0; k < INPUT_COUNT; ++k) {
        ProbeSettings& p = config.probes[k];
        p.nSerial = 41000 + k;
        p.bPresent = k < 6;
        p.fixedT = 215;
        p.fixedRh = 450;
        p.fixedP = 1013.2;
    }
    return config;
}

// Each test gets a fresh device with its clock at START. Simulated time moves only by the moments
// passed in, so results do not depend on how long a test runs.
class DeviceModelTest : public ::testing::Test {
protected:
    explicit DeviceModelTest(const DeviceConfig& config = FixedConfig())
        : m_model(config, START, 0, 12 * 3600.0) {}

    // The reply as code and text, or "-" for none.
    std::string Ask(char code, const std::string& text, SimMillis nNow = 0) {
        // Handle brings the device up to nNow before it answers, so a request with a later moment
        // also makes the logging that was due until then happen.
        const std::optional<DeviceReply> reply = m_model.Handle({code, text}, nNow);
        return reply ? reply->code + reply->text : "-";
    }

    // Fetches one memory slot as the program would and decodes it with BlockReader, which shares
    // no code with the simulator's encoder. Slots count from 0, but the request counts from 1; the
    // reply carries the number from 0 again, then ';' and the raw block.
    LogRecord ReadSlot(int nSlot) {
        const std::optional<DeviceReply> reply =
            m_model.Handle({CMD_GET_LOG_RECORD, std::to_string(nSlot + 1)}, m_nNow);
        EXPECT_TRUE(reply.has_value());
        // The first ';' is the right one: only the slot number stands before it, while the raw
        // block after it may contain the same byte.
        const std::size_t at = reply->text.find(';');
        EXPECT_EQ(reply->text.size(), at + 1 + LOG_RECORD_BLOCK_SIZE);
        const auto* b = reinterpret_cast<const std::uint8_t*>(reply->text.data() + at + 1);
        // The exact rule, not the looser one that also lets a zero check word pass. It holds for
        // an empty slot too: its bytes sum to 0, so the word is 65535.
        EXPECT_TRUE(blockreader::CheckWordExact(b));
        LogRecord r = blockreader::Read(b, m_model.PressureInputs(), m_model.Version() >= 116);
        // The block itself does not hold the slot number, so it is filled in from the reply's
        // text.
        r.number = std::stoi(reply->text.substr(0, at));
        return r;
    }

    CDeviceModel m_model;
    // The moment ReadSlot asks at. A test that has moved the device on sets this to the same
    // moment first.
    SimMillis m_nNow = 0;
};

// The catalogue in the order a user would meet it; each row is one request and the exact
// reply ("-": no reply). Rows change the device as they go.
TEST_F(DeviceModelTest, AnswersTheCatalogue) {
    // Order matters, because a row sees what earlier rows changed: D answers with the clock set by
    // C, and N with the mode set by M. The moment is 0 throughout, so nothing is logged and K
    // stays at "K1", the write position counted from 1. T takes 1 to 908 and answers with 0 to
    // 907. A refused request changes nothing: after the rejected O values and dates no reply is
    // sent at all.
    const struct {
        char code;
        const char* text;
        const char* reply;
    } rows[] = {
        {'Z', "", "ZORVEX v1.20"},
        {'[', "", "[16;2;908;5001"},
        {'D', "", "D2026;03;10;12;00"},
        {'C', "2026;03;11;08;05", "C2026;03;11;08;05"},
        {'D', "", "D2026;03;11;08;05"},
        {'C', "2026;02;30;10;00", "-"}, // no such day
        {'C', "1949;12;31;23;59", "-"}, // before what a record can carry
        {'C', "2026;03;11;08", "-"},
        {'Y', "2", "Y2;128;41002;45.0;21.5"},
        {'W', "3", "Y3;128;41003;45.0;21.5"}, // the letter tells the input's kind
        {'Y', "0", "W0;128;41000;1013.2"},
        {'W', "1", "W1;128;41001;1013.2"},
        {'Y', "6", "Y6;0;0;0.0;0.0"}, // no probe
        {'Y', "16", "-"},
        {'Y', "x", "-"},
        {'P', "", "P15"},
        {'O', "30", "O30"},
        {'P', "", "P30"},
        {'O', "0", "-"},
        {'O', "121", "-"},
        {'K', "", "K1"},
        {'T', "1", "T0;0"},
        {'T', "908", "T907;0"},
        {'T', "0", "-"},
        {'T', "909", "-"},
        {'U', "0", "-"},
        {'I', "", "I1"},
        {'H', "0", "H0"},
        {'I', "", "I0"},
        {'H', "2", "-"},
        {'N', "4", "N4;S"},
        {'M', "4;R", "M4;R"},
        {'M', "5;A", "M5;A"},
        {'N', "4", "N4;R"},
        {'N', "5", "N5;A"},
        {'M', "4;?", "-"},
        {'M', "16;S", "-"},
        {'G', "", "G0"},
        {'F', "1", "F1"},
        {'G', "", "G1"},
        {'F', "x", "-"},
        {'B', "0", "B0; ;0"}, // pressure input on 1.20: one condition
        {'B', "2", "B2; ;0; ;0"},
        {'A', "2;T;30;t;-10", "A2;T;30;t;-10"},
        {'B', "2", "B2;T;30;t;-10"},
        {'A', "2;H;80", "A2;H;80;t;-10"}, // one pair leaves the second as it was
        {'A', "0;P;1020", "A0;P;1020; ;0"},
        {'A', "1;p;990;P;1030", "A1;p;990; ;0"}, // a single-condition input keeps one
        {'B', "1", "B1;p;990"},
        {'A', "3;?;10", "-"},
        {'A', "3;T;2000", "-"},
        {'E', "1", "E"},
        {'E', "2", "-"}, // the three fixed-argument commands act on "1" alone
        {'E', "", "-"},
        {'J', "1", "J"},
        {'J', "0", "-"},
        {'S', "1", "S"},
        {'S', "11", "-"},
        {'Q', "", "-"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Ask(row.code, row.text), row.reply) << row.code << row.text;
}

TEST_F(DeviceModelTest, IdentityFollowsTheFirmware) {
    // What each firmware adds: 1.13 does not know '[', 1.16 answers it with serial number 0, 1.19
    // gives the real number, and 1.20 also limits a pressure input to a single alarm condition.
    const struct {
        int nMinor;
        const char* extended;
        bool bSingle;
    } rows[] = {{13, "-", false},
                {16, "[16;2;908;0", false},
                {19, "[16;2;908;5001", false},
                {20, "[16;2;908;5001", true}};
    for (const auto& row : rows) {
        m_model.SetFirmware(1, row.nMinor);
        // Set again in each round, because firmware 1.13 in the first row leaves the device
        // without pressure inputs.
        m_model.SetPressureInputs(2);
        const std::string id = Ask('Z', "");
        // The program reads the major digit at 8 and the minor at 10 and 11, counting the
        // code letter as 0.
        ASSERT_GE(id.size(), 12u);
        // In "ZORVEX v1.20" the '1' stands at 8 and the "20" at 10 and 11.
        EXPECT_EQ(id[8] - '0', 1);
        EXPECT_EQ((id[10] - '0') * 10 + (id[11] - '0'), row.nMinor);
        EXPECT_EQ(Ask('[', ""), row.nMinor < 14 ? "-" : row.extended) << row.nMinor;
        EXPECT_EQ(m_model.HasSingleAlarm(0), row.bSingle) << row.nMinor;
    }
    // Going back to 1.13 drops the pressure inputs already set, and asking for new ones is
    // refused.
    m_model.SetFirmware(1, 13);
    EXPECT_EQ(m_model.PressureInputs(), 0);
    EXPECT_FALSE(m_model.SetPressureInputs(2));
}

TEST_F(DeviceModelTest, StatusNumberCarriesTheProbeState) {
    // The expected bits: 0x80 probe present, 0x10 calibration error, 0x04 first value in error,
    // and 0x03 alone for a short circuit. Bit 0x08 depends on the kind of input: a temperature
    // error on a humidity probe, part of the decimals on a pressure input. So 0x88 appears twice
    // with different meanings.
    const struct {
        const char* name;
        int nInput;
        // A plain function pointer is enough, since the lambdas in the rows capture nothing.
        void (*set)(ProbeSettings&);
        int nStatus;
        int nDecimals; // pressure inputs: decimals the program derives from the flags
    } rows[] = {
        {"present", 2, [](ProbeSettings&) {}, 0x80, 0},
        {"absent", 2, [](ProbeSettings& p) { p.bPresent = false; }, 0x00, 0},
        {"short circuit", 2, [](ProbeSettings& p) { p.bShortCircuit = true; }, 0x03, 0},
        {"calibration", 2, [](ProbeSettings& p) { p.bCalibrationError = true; }, 0x90, 0},
        {"temperature", 2, [](ProbeSettings& p) { p.bTemperatureError = true; }, 0x88, 0},
        {"humidity", 2, [](ProbeSettings& p) { p.bFirstError = true; }, 0x84, 0},
        {"pressure, 1 decimal", 0, [](ProbeSettings& p) { p.nDecimals = 1; }, 0x80, 1},
        {"pressure, none", 0, [](ProbeSettings& p) { p.nDecimals = 0; }, 0xA0, 0},
        {"pressure, 2 decimals", 0, [](ProbeSettings& p) { p.nDecimals = 2; }, 0xA8, 2},
        {"pressure, 3 decimals", 0, [](ProbeSettings& p) { p.nDecimals = 3; }, 0x88, 3},
        {"pressure error", 0, [](ProbeSettings& p) { p.bFirstError = true; }, 0x84, 1},
    };
    for (const auto& row : rows) {
        // A copy, put back at the end of the round, so that one row's fault does not show up in
        // the next.
        ProbeSettings saved = m_model.Probe(row.nInput);
        row.set(m_model.Probe(row.nInput));
        const std::string reply = Ask('Y', std::to_string(row.nInput));
        // Parsing starts after the first ';' and stops by itself at the next one.
        const int nStatus = std::stoi(reply.substr(reply.find(';') + 1));
        EXPECT_EQ(nStatus, row.nStatus) << row.name;
        if (row.nInput < m_model.PressureInputs()) {
            // formatA = NOT bit 5, formatB = NOT bit 3, as the program reads them.
            EXPECT_EQ(PressureDecimals(!(nStatus & 0x20), !(nStatus & 0x08)), row.nDecimals)
                << row.name;
        }
        m_model.Probe(row.nInput) = saved;
    }
    m_model.Probe(0).nDecimals = 3;
    m_model.Probe(0).fixedP = 2.5;
    // 136 is 0x88, present with three decimals, and the value is written with as many.
    EXPECT_EQ(Ask('W', "0"), "W0;136;41000;2.500");
}

TEST_F(DeviceModelTest, LogsAtEveryInstantIntoTheRing) {
    // The clock starts at 12:00 with a 15-minute period. K gives the next slot to write, counted
    // from 1, so two records make it 3. An instant is logged as soon as it is reached, as the next
    // line shows for minute 45.
    EXPECT_EQ(Ask('K', "", 44 * MINUTE), "K3"); // 12:15 and 12:30 so far
    EXPECT_EQ(Ask('K', "", 45 * MINUTE), "K4");
    EXPECT_EQ(Ask('T', "1", 45 * MINUTE), "T0;1;2026;03;10;12;15");
    EXPECT_EQ(Ask('T', "3", 45 * MINUTE), "T2;1;2026;03;10;12;45");
    // An unused slot answers with its number and 0, without a date.
    EXPECT_EQ(Ask('T', "4", 45 * MINUTE), "T3;0");

    m_nNow = 45 * MINUTE;
    const LogRecord r = ReadSlot(2);
    EXPECT_EQ(r.number, 2);
    // Compares the independently decoded block with the model's own record, so encoder and decoder
    // have to agree on the whole entry.
    EXPECT_EQ(r, m_model.Slot(2));
    EXPECT_EQ(r.entries[0].p1, 10132);
    EXPECT_EQ(r.entries[2].t1, 215);
    EXPECT_EQ(r.entries[2].rh1, 450);
    // Rebuilt from three bit fields: 2 * 16384 + 8 * 1024 + 42.
    EXPECT_EQ(r.entries[2].serial, 41002);
    EXPECT_FALSE(r.entries[6].present);
}

TEST_F(DeviceModelTest, FullMemoryOverwritesOrBlocks) {
    // 913 records into 908 slots: the last five go over slots 0 to 4, so the next one to write is
    // slot 5, reported as 6.
    m_model.Fill(LOG_MEMORY_RECORDS + 5, 0);
    // Overwriting: the write index has wrapped and points at the oldest record, which
    // holds data, so the program reports the memory full.
    EXPECT_EQ(Ask('K', ""), "K6");
    // The oldest record left is 907 periods before the newest: 13605 minutes, or 9 days, 10 hours
    // and 45 minutes before 12:00 on 10 March.
    EXPECT_EQ(Ask('T', "6"), "T5;1;2026;03;01;01;15");
    EXPECT_EQ(Ask('T', "5"), "T4;1;2026;03;10;12;00"); // the newest, at the clock
    EXPECT_EQ(Ask('K', "", 15 * MINUTE), "K7");

    m_model.Settings().bOverwrite = false;
    // Without overwriting, the same fill stops after slot 907; the write position is back at the
    // first slot, but the data there stays.
    m_model.Fill(LOG_MEMORY_RECORDS + 5, 15 * MINUTE);
    EXPECT_EQ(Ask('K', "", 15 * MINUTE), "K1");
    EXPECT_TRUE(m_model.MemoryFull());
    const LogRecord first = m_model.Slot(0);
    EXPECT_EQ(Ask('K', "", 600 * MINUTE), "K1"); // blocked: nothing more is written
    EXPECT_EQ(m_model.Slot(0), first);

    // Logging resumes with the next instant only: one record at minute 615 moves K to 2, and the
    // instants missed while blocked are not made up.
    m_model.Settings().bOverwrite = true;
    EXPECT_EQ(Ask('K', "", 615 * MINUTE), "K2");
}

TEST_F(DeviceModelTest, EraseEmptiesTheMemory) {
    m_model.Fill(20, 0);
    EXPECT_EQ(Ask('E', "1"), "E");
    EXPECT_EQ(Ask('K', ""), "K1");
    EXPECT_EQ(m_model.RecordCount(), 0);
    // The first slot, the last one that was filled and the last of the memory. Each must read as a
    // record with nothing but its number set.
    for (int nSlot : {0, 19, 907}) {
        EXPECT_EQ(Ask('T', std::to_string(nSlot + 1)), "T" + std::to_string(nSlot) + ";0");
        EXPECT_EQ(ReadSlot(nSlot), LogRecord{.number = nSlot});
    }
}

// A temperature of 20.0 °C for the first half of a 1-minute period, then 22.0 °C: each
// mode makes its own pair of values out of the 30 samples.
TEST_F(DeviceModelTest, ModesMakeSampleRangeAndAverage) {
    // Modes and probe values are set before time moves, so they hold for the first sample.
    m_model.Settings().nPeriod = 1;
    m_model.Settings().modes[2] = MODE_SMP;
    m_model.Settings().modes[3] = MODE_RNG;
    m_model.Settings().modes[4] = MODE_AVG;
    m_model.Settings().modes[0] = MODE_RNG;
    for (int k = 2; k <= 4; ++k)
        m_model.Probe(k).fixedT = 200;
    m_model.Probe(0).fixedP = 1000.0;
    // The samples up to here are taken with the first values; the probes change only after the
    // device has caught up to this moment.
    m_model.Advance(30'000);
    for (int k = 2; k <= 4; ++k)
        m_model.Probe(k).fixedT = 220;
    m_model.Probe(0).fixedP = 1002.5;
    m_model.Advance(60'000);

    ASSERT_EQ(m_model.RecordCount(), 1);
    m_nNow = 60'000;
    const LogRecord r = ReadSlot(0);
    EXPECT_EQ(r.minute, 1);
    const LogEntry& smp = r.entries[2];
    const LogEntry& rng = r.entries[3];
    const LogEntry& avg = r.entries[4];
    EXPECT_EQ(smp.mode, MODE_SMP);
    // Sample mode keeps the value at the end of the period and leaves the second one at 0.
    EXPECT_EQ(std::pair(smp.t1, smp.t2), std::pair(220, 0));
    EXPECT_EQ(rng.mode, MODE_RNG);
    // Range mode stores the lowest value first, then the highest.
    EXPECT_EQ(std::pair(rng.t1, rng.t2), std::pair(200, 220));
    EXPECT_EQ(avg.mode, MODE_AVG);
    // Half of the samples are 200 and half 220, so the mean is 210 and each sample lies 10 away
    // from it.
    EXPECT_EQ(std::pair(avg.t1, avg.t2), std::pair(210, 10)); // mean and spread
    // Pressure inputs follow the modes too: range mode on 1000.0 and 1002.5 hPa, stored in tenths.
    EXPECT_EQ(std::pair(r.entries[0].p1, r.entries[0].p2), std::pair(10000, 10025));
}

TEST_F(DeviceModelTest, InvalidMeasurementsAreMarkedInTheRecord) {
    // One kind of fault per input, so that the marks of one cannot hide those of another.
    m_model.Probe(2).bTemperatureError = true;
    m_model.Probe(3).bFirstError = true;
    m_model.Probe(4).bShortCircuit = true;
    m_model.Probe(0).bFirstError = true;
    m_model.Advance(15 * MINUTE);
    m_nNow = 15 * MINUTE;
    const LogRecord r = ReadSlot(0);
    // A temperature error clears only the temperature's mark and sets its value to 0; the humidity
    // of the same probe stays valid. The next check shows the reverse.
    EXPECT_EQ(std::tuple(r.entries[2].tValid, r.entries[2].rhValid, r.entries[2].t1),
              std::tuple(0, 1, 0));
    EXPECT_EQ(std::tuple(r.entries[3].tValid, r.entries[3].rhValid, r.entries[3].rh1),
              std::tuple(1, 0, 0));
    // A short circuit is recorded as if no probe were there.
    EXPECT_FALSE(r.entries[4].present);
    EXPECT_EQ(r.entries[0].pValid, 0);
}

TEST_F(DeviceModelTest, SettingTheClockLogsNothingForTheJump) {
    m_model.Advance(20 * MINUTE); // 12:15 logged
    // The clock jumps from 12:20 on 10 March to midnight on 12 March, passing many logging
    // instants.
    EXPECT_EQ(Ask('C', "2026;03;12;00;00", 20 * MINUTE), "C2026;03;12;00;00");
    // Still just the record from 12:15: neither the skipped instants nor the midnight the clock
    // was set to is logged.
    EXPECT_EQ(Ask('K', "", 21 * MINUTE), "K2");
    EXPECT_EQ(Ask('D', "", 21 * MINUTE), "D2026;03;12;00;01");
    // Fifteen minutes after the change the new clock reads 00:15, the first instant that is due.
    EXPECT_EQ(Ask('K', "", 35 * MINUTE), "K3");
    EXPECT_EQ(Ask('T', "2", 35 * MINUTE), "T1;1;2026;03;12;00;15");
}

TEST_F(DeviceModelTest, AlarmSetpointsSetTheStatusBitAndTheOutput) {
    // Input 2 reads 21.5 °C and 45.0 %; input 0 reads 1013.2 hPa.
    const struct {
        int nInput;
        const char* setpoints;
        // A capital letter asks for a value above the limit, a small one for a value below it. The
        // comparison is strict: 45.0 % does not trigger "H;45". One true condition of two is
        // enough, as in "H;90;T;20". A condition for a quantity the input does not measure, such
        // as P on input 2, is accepted but never raises the alarm.
        bool bAlarm;
    } rows[] = {
        {2, "T;21", true},    {2, "T;22", false},     {2, "t;22", true},   {2, "t;21", false},
        {2, "H;44", true},    {2, "h;46", true},      {2, "H;45", false},  {2, " ;0; ;0", false},
        {2, "P;0", false},    {2, "H;90;T;20", true}, {0, "P;1013", true}, {0, "p;1014", true},
        {0, "P;1014", false}, {0, "T;0", false},
    };
    // Switched on first, because the output stays off while it is disabled, whatever the inputs
    // read.
    m_model.Settings().bAlarmOutput = true;
    for (const auto& row : rows) {
        const std::string k = std::to_string(row.nInput);
        // A request with one pair leaves the second condition as it was, so that one is cleared
        // directly.
        m_model.Settings().alarms[row.nInput][1] = {};
        ASSERT_NE(Ask('A', k + ";" + row.setpoints), "-") << row.setpoints;
        const std::string reply = Ask('Y', k);
        const int nStatus = std::stoi(reply.substr(reply.find(';') + 1));
        EXPECT_EQ((nStatus & 0x40) != 0, row.bAlarm) << row.nInput << " " << row.setpoints;
        EXPECT_EQ(m_model.AlarmOutputOn(0), row.bAlarm) << row.setpoints;
        // Takes both conditions away again, so this row's alarm does not keep the output on during
        // the next.
        Ask('A', k + "; ;0; ;0");
    }
    Ask('A', "2;T;0");
    EXPECT_TRUE(m_model.AlarmOutputOn(0));
    // The setpoint is still exceeded here; only the output is disabled.
    Ask('F', "0");
    EXPECT_FALSE(m_model.AlarmOutputOn(0)); // disabled output stays off
}

TEST_F(DeviceModelTest, PowerCycleKeepsOnlySavedSettings) {
    // Changes made by request take effect at once but are lost on a power cycle until S has stored
    // them: the period returns to 15 and the mode to S.
    Ask('O', "5");
    Ask('M', "3;A");
    EXPECT_TRUE(m_model.HasUnsavedSettings());
    m_model.PowerCycle(0);
    EXPECT_EQ(Ask('P', ""), "P15");
    EXPECT_EQ(Ask('N', "3"), "N3;S");

    Ask('O', "5");
    // The same change once more, stored this time, so the period of 5 survives the power cycle.
    Ask('S', "1");
    EXPECT_FALSE(m_model.HasUnsavedSettings());
    m_model.PowerCycle(0);
    EXPECT_EQ(Ask('P', ""), "P5");
}

TEST(DeviceModelFirmware, OldFirmwareKeepsTenBitSerialsInMemory) {
    DeviceConfig config = FixedConfig();
    config.nMinor = 13;
    // Above 1023, so it does not fit the ten bits: 1500 - 1024 leaves 476 in memory, while the
    // live reply below still gives the full number.
    config.probes[2].nSerial = 1500;
    CDeviceModel model(config, START, 0, 0);
    // The configuration asks for two pressure inputs, but firmware 1.13 has none.
    EXPECT_EQ(model.PressureInputs(), 0);
    model.Advance(15 * MINUTE);
    EXPECT_EQ(model.Slot(0).entries[2].serial, 1500 & 0x3FF);
    EXPECT_EQ(model.Handle({'Y', "2"}, 15 * MINUTE)->text, "2;128;1500;45.0;21.5");
}

// Drifting probes stay plausible for an indoor climate over days.
TEST(DeviceModelDrift, ValuesStayPlausible) {
    // No fixed values are set here, so the readings are the ones the model makes up itself.
    DeviceConfig config;
    config.nPressureInputs = 1;
    for (int k = 0; k < INPUT_COUNT; ++k)
        config.probes[k].nSerial = 41000 + k;
    CDeviceModel model(config, START, 0, 0);
    // Three days in steps of 7 minutes, which do not divide a day evenly, so each day is sampled
    // at different times.
    for (SimMillis t = 0; t < 3LL * 86400 * 1000; t += 7 * MINUTE) {
        const ProbeSample p = model.Reading(0, t);
        // Limits are in tenths: 990.0 to 1030.0 hPa here, and 15.0 to 28.0 °C and 25.0 to 65.0 %
        // below. ASSERT ends the test at the first value outside them, instead of reporting
        // thousands.
        ASSERT_GE(p.p, 9900);
        ASSERT_LE(p.p, 10300);
        for (int k = 1; k < INPUT_COUNT; ++k) {
            const ProbeSample s = model.Reading(k, t);
            ASSERT_GE(s.t, 150);
            ASSERT_LE(s.t, 280);
            ASSERT_GE(s.rh, 250);
            ASSERT_LE(s.rh, 650);
        }
    }
}

} // namespace
