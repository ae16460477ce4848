// The program's own command catalogue against the simulator: CConcentrator's command
// functions send over the simulator's pseudo-terminal, the program's reply handlers decode,
// and what they decode is held against the simulated device's state.
#include "SimCommands.h"
#include "Simulator.h"
#include "TestFiles.h"
#include "protocol/Concentrator.h"
#include "protocol/DewPoint.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// 2026-03-10 12:00:00 on the device clock. Simulated time stands still unless a test moves
// it, so every reading is the same whenever it is asked for.
const std::int64_t START = CalendarSeconds({2026, 3, 10, 12, 0, 0});

// SimMillis counts milliseconds, so 10 * MINUTE skips the simulated clock by 600,000.
constexpr SimMillis MINUTE = 60'000;

// Puts all six date fields into one string, so that a single EXPECT_EQ compares them and a failure
// prints two readable dates. Fields are padded with zeros, which makes the text comparable with
// literals such as "2027-01-02 03:05:00". If a field holds an absurd value, snprintf cuts the text
// off at the buffer's size instead of writing past it.
std::string DateText(const DeviceDate& d) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day,
                  d.hour, d.minute, d.second);
    return text;
}

// The fields of a record by name, so that a mismatch says which field differs.
template <class T>
struct Field {
    const char* name;
    // A pointer to member, applied with .* to the decoded and the expected object alike. Its type
    // restricts the tables to std::int32_t fields; a field of another type does not compile here.
    std::int32_t T::*p;
};

// Differences sees just what these tables list. A field added to LogEntry must be added here as
// well, or a mismatch in it goes unreported. The same holds for the two tables below.
constexpr Field<LogEntry> ENTRY_FIELDS[] = {
    {"present", &LogEntry::present}, {"kind", &LogEntry::kind},       {"tValid", &LogEntry::tValid},
    {"rhValid", &LogEntry::rhValid}, {"pValid", &LogEntry::pValid},   {"serial", &LogEntry::serial},
    {"t1", &LogEntry::t1},           {"t2", &LogEntry::t2},           {"rh1", &LogEntry::rh1},
    {"rh2", &LogEntry::rh2},         {"p1", &LogEntry::p1},           {"p2", &LogEntry::p2},
    {"formatA", &LogEntry::formatA}, {"formatB", &LogEntry::formatB}, {"mode", &LogEntry::mode},
};

// The entries array is absent because it is not a plain integer; Differences walks it separately.
// The record's number does take part, so the expected record needs the requested slot number
// before it is compared.
constexpr Field<LogRecord> RECORD_FIELDS[] = {
    {"number", &LogRecord::number}, {"valid", &LogRecord::valid},   {"year", &LogRecord::year},
    {"month", &LogRecord::month},   {"day", &LogRecord::day},       {"hour", &LogRecord::hour},
    {"minute", &LogRecord::minute}, {"second", &LogRecord::second},
};

// Covers request fields (input, kind) as well as decoded ones, so a reply handler that disturbed
// what the caller had filled in would show up too.
constexpr Field<InputReading> READING_FIELDS[] = {
    {"input", &InputReading::input},
    {"kind", &InputReading::kind},
    {"present", &InputReading::present},
    {"alarm", &InputReading::alarm},
    {"formatA", &InputReading::formatA},
    {"calibrationError", &InputReading::calibrationError},
    {"temperatureError", &InputReading::temperatureError},
    {"firstError", &InputReading::firstError},
    {"shortCircuit", &InputReading::shortCircuit},
    {"statusBit0", &InputReading::statusBit0},
    {"formatB", &InputReading::formatB},
    {"firstErrorCopy", &InputReading::firstErrorCopy},
    {"serial", &InputReading::serial},
    {"rh", &InputReading::rh},
    {"t", &InputReading::t},
    {"dewPoint", &InputReading::dewPoint},
    {"pressure", &InputReading::pressure},
};

// Appends one line per differing field and leaves strOut as it was when there is none, which lets
// a caller collect several objects in one string. With the prefix "entries[3]." a serial cut to 10
// bits gives "entries[3].serial: 43 instead of 41003". N is deduced from the table, so a table can
// grow without a change here.
template <class T, std::size_t N>
void AddDifferences(const T& got, const T& want, const Field<T> (&fields)[N],
                    const std::string& strPrefix, std::string& strOut) {
    for (const Field<T>& f : fields) {
        if (got.*f.p != want.*f.p)
            strOut += strPrefix + f.name + ": " + std::to_string(got.*f.p) + " instead of " +
                      std::to_string(want.*f.p) + "\n";
    }
}

// Empty when the two are equal.
std::string Differences(const LogRecord& got, const LogRecord& want) {
    std::string strOut;
    // The record's own fields get no prefix. The entries that follow carry their index, since
    // their field names repeat from one input to the next.
    AddDifferences(got, want, RECORD_FIELDS, "", strOut);
    for (int k = 0; k < INPUT_COUNT; ++k)
        AddDifferences(got.entries[k], want.entries[k], ENTRY_FIELDS,
                       "entries[" + std::to_string(k) + "].", strOut);
    return strOut;
}

std::string Differences(const InputReading& got, const InputReading& want) {
    std::string strOut;
    AddDifferences(got, want, READING_FIELDS, "", strOut);
    return strOut;
}

// What the program should make of the device's get_data reply for an input: the probe's
// state as the device knows it, in the terms of the program's reading.
InputReading ExpectedReading(CDeviceModel& model, int nInput, SimMillis nNow) {
    // One sample serves the whole expectation: InAlarm judges the same values that are copied into
    // the reading below, so the alarm flag and the measurements cannot come from different
    // moments.
    const ProbeSample s = model.Reading(nInput, nNow);
    const bool bPressure = model.IsPressureInput(nInput);
    InputReading r;
    r.input = nInput;
    r.kind = bPressure ? KIND_PRESSURE : KIND_HUMIDITY;
    r.present = s.bPresent;
    r.alarm = model.InAlarm(nInput, s);
    r.calibrationError = s.bCalibrationError;
    // The reading carries two of the device's states twice: the first error also appears in
    // firstErrorCopy, and the short circuit also in statusBit0. Both members of a pair are
    // expected to agree.
    r.firstError = r.firstErrorCopy = s.bFirstError;
    r.shortCircuit = r.statusBit0 = s.bShortCircuit;
    r.serial = s.nSerial;
    if (bPressure && s.bPresent) {
        // A pressure probe's two format flags share their status bits with the temperature
        // error, which such a probe does not have.
        const PressureFormat format = FormatForDecimals(s.nDecimals);
        // Three decimals, as on input 1 of CatalogueDevice, mean formatA 1 and formatB 0, so
        // temperatureError is expected to be 1 although the probe has no fault. With one decimal
        // both format flags are 1 and temperatureError is 0.
        r.formatA = format.bFormatA;
        r.formatB = format.bFormatB;
        r.temperatureError = !format.bFormatB;
    } else {
        // Humidity inputs come here, and so do pressure inputs without a probe. As in the branch
        // above, formatB is the inverse of temperatureError, because the two are read from the
        // same status bit.
        r.temperatureError = s.bTemperatureError;
        r.formatA = 1;
        r.formatB = !s.bTemperatureError;
    }
    if (bPressure) {
        // An absent pressure probe, or one with the first error, is expected to read 0 and not the
        // sample's p. The humidity, temperature and dew point of a pressure input keep their
        // initial values.
        r.pressure = s.bPresent && !s.bFirstError ? s.p : 0;
    } else {
        r.rh = s.rh;
        r.t = s.t;
        // Relative humidity and temperature are taken from the sample even when an error flag is
        // set, but the dew point needs both to be real measurements. Zero humidity is excluded as
        // well, since no dew point exists for completely dry air. A calibration error alone does
        // not suppress the result.
        const bool bMeasured = s.bPresent && !s.bTemperatureError && !s.bFirstError && s.rh != 0;
        r.dewPoint = bMeasured ? DewPoint(s.t, s.rh) : 0;
    }
    return r;
}

// One command function called on the program's concentrator with the test's request.
using Command = std::function<LinkStatus(CLinkRequest&)>;

// Holds both ends of the line: the simulator with its device, and the program's CConcentrator with
// one request. A test calls Connect first, then usually Identify, because decoding and the alarm
// rule depend on the firmware version and the pressure-input count. After that Run sends commands
// through the program, while Device looks directly into the simulated device for the values to
// compare with. GoogleTest builds a new fixture for each test, so neither settings nor the learned
// version carry over.
class ProgramOverSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_folder.Path().empty());
        m_pSim = std::make_unique<CSimulator>(0.0);
        ASSERT_EQ(m_request.Create().code, LS_OK);
    }

    void TearDown() override {
        // The program lets go of its link before the simulator that serves the other end is
        // destroyed. After the reset m_pDevice must not be used.
        m_program.Close();
        m_pSim.reset();
    }

    // Starts the simulated concentrator, with nFill records in its memory, and opens the
    // program's link to it as the program opens a port.
    void Connect(const DeviceConfig& config, int nFill) {
        // The assertions below are fatal, but they leave just this function and not the test that
        // called it. That is why the tests follow Connect with ASSERT_FALSE(HasFatalFailure());
        // without it they would go on to use a null m_pDevice or an unopened link.
        ConcentratorSetup setup;
        setup.strLinkPath = (m_folder / "COM1");
        setup.config = config;
        setup.clock = START;
        setup.nFill = nFill;
        std::string strError;
        // The device has to exist before OpenLink, since adding it is what provides the port at
        // strLinkPath. Add reports failure with a null pointer and puts the reason in strError.
        m_pDevice = m_pSim->Add(setup, strError);
        ASSERT_NE(m_pDevice, nullptr) << strError;
        ASSERT_EQ(m_program.OpenLink(setup.strLinkPath.c_str()).code, LS_OK);
    }

    // Runs f(model, now) on the simulated device under its lock.
    template <class F>
    auto Device(F&& f) {
        // The plain auto return type drops references, so a test receives a copy of a slot or of
        // the settings and can compare it after the lock has been released.
        return m_pDevice->WithDevice(std::forward<F>(f));
    }

    // Arms a fault for the replies that follow. The words are a fault name and a count:
    // {"checksum", "2"} spoils two replies. Arm it directly before the command under test, as any
    // command in between would use up part of the count. Words that are not understood fail the
    // test with the parser's message.
    void Fault(const std::vector<std::string>& words) {
        std::string strError;
        ASSERT_TRUE(m_pDevice->WithFaults([&](CFaultPlan& faults) {
            return ApplyFaultWords(words, 0, faults, strError);
        })) << strError;
    }

    // Submits the command and reads its statuses as the program's callers do, until the
    // final one; the percentages of its retry records go to pRetries.
    std::int32_t Run(const Command& command, std::vector<std::int32_t>* pRetries = nullptr) {
        LinkStatus status = command(m_request);
        // A command that could not be submitted has no statuses to wait for, so its code is
        // returned at once and NextStatus is not called.
        if (status.code != LS_OK)
            return status.code;
        for (;;) {
            StatusInfo info;
            status = m_program.NextStatus(m_request, &info);
            // LS_PROGRESS is the one code that keeps the loop going; the first other code, success
            // or failure, is the result. The request may be used for the next command only after
            // that, which is why Run reads to the end even when the caller ignores the retries.
            if (status.code != LS_PROGRESS)
                return status.code;
            // Percentages are appended and the vector is not cleared, so a caller that reuses one
            // must empty it first. Progress records of other kinds are passed over.
            if (info.kind == PK_RETRY && pRetries)
                pRetries->push_back(info.percent);
        }
    }

    // What the acquisition cycle learns first: the firmware version (kept by get_id's reply
    // handler) and, from firmware 1.14 on, the pressure-input count.
    void Identify() {
        VersionInfo version;
        ASSERT_EQ(Run([&](CLinkRequest& r) { return m_program.GetId(r, version); }), LS_OK);
        // Older firmware is not asked for extended information, and the pressure-input count keeps
        // the value a new CConcentrator starts with.
        if (version.major == 1 && version.minor < 14)
            return;
        ExtendedInfo info;
        ASSERT_EQ(Run([&](CLinkRequest& r) { return m_program.GetExtendedInfo(r, info); }), LS_OK);
        // The count is handed over explicitly after the reply has been decoded into info.
        // SingleAlarm, and the kind that get_data's callers choose for an input, are based on it.
        m_program.SetPressureInputCount(info.pressureInputs);
    }

    // The rule of the alarm operation: pressure inputs have one alarm condition from
    // firmware 1.20 on, as the program knows the concentrator.
    std::int32_t SingleAlarm(int nInput) const {
        // Major and minor are joined into one number for comparison, 1.19 giving 119 and 1.20
        // giving 120. With two pressure inputs on 1.20, inputs 0 and 1 give 1 and input 2 gives 0;
        // on 1.19 all three give 0. The result is meaningful only after the version and the count
        // have been learned.
        const VersionInfo v = m_program.Version();
        return nInput < m_program.PressureInputCount() && v.major * 100 + v.minor >= 120;
    }

    // Declared first and therefore destroyed last: the folder contains the simulator's link and
    // has to outlive both the simulator and the program that opened it.
    CTempFolder m_folder;
    std::unique_ptr<CSimulator> m_pSim;
    // Obtained from the simulator and not deleted here. It is valid from a successful Connect
    // until TearDown.
    CConcentratorSim* m_pDevice = nullptr;
    CConcentrator m_program;
    CLinkRequest m_request;
};

// The minor number is written as two digits, so firmware 1.13 is {1, 13} and becomes 113 in the
// version comparisons.
struct Firmware {
    int nMajor;
    int nMinor;
};

// A device whose settings differ from the defaults everywhere a command reads them, with
// probes in every state get_data reports, and serials that need more than 10 bits.
DeviceConfig CatalogueDevice(Firmware firmware) {
    DeviceConfig config;
    config.nMajor = firmware.nMajor;
    config.nMinor = firmware.nMinor;
    config.nPressureInputs = 2; // firmware before 1.14 has none
    config.nSerial = 7301;
    DeviceSettings& s = config.settings;
    s.nPeriod = 10;
    s.bOverwrite = false;
    s.bAlarmOutput = true;
    for (int k = 0; k < INPUT_COUNT; ++k)
        s.modes[k] = k % 3;
    // The first index is the input, the second the alarm condition. Input 0 has both conditions
    // set on purpose: firmware 1.20 reports just the first for a pressure input, and the test can
    // tell that the second is really left out.
    s.alarms[0][0] = {ALARM_P_HIGH, 1020};
    s.alarms[0][1] = {ALARM_P_LOW, 990};
    s.alarms[2][0] = {ALARM_T_HIGH, -10}; // the probe at -3.5 °C is in alarm
    s.alarms[3][0] = {ALARM_T_HIGH, 30};
    s.alarms[3][1] = {ALARM_RH_LOW, 20};
    s.alarms[9][1] = {ALARM_T_LOW, -5};
    for (int k = 0; k < INPUT_COUNT; ++k) {
        // The serials start at 41000 so that shortening them is visible: 41003 is 0xA02B, and its
        // low 10 bits are 0x2B, or 43. Probes from input 10 on are absent, as is input 4 further
        // down.
        config.probes[k].nSerial = 41000 + k;
        config.probes[k].bPresent = k < 10;
    }
    config.probes[1].nDecimals = 3;
    // Probe temperatures are in tenths of a degree while alarm limits are in whole degrees. -35
    // means -3.5 °C, which lies above the limit of -10, so the ALARM_T_HIGH condition of input 2
    // holds.
    config.probes[2].fixedT = -35;
    config.probes[4].bPresent = false;
    config.probes[5].bShortCircuit = true;
    config.probes[6].bTemperatureError = true;
    config.probes[7].bCalibrationError = true;
    config.probes[8].bFirstError = true;
    return config;
}

class CatalogueOverSimTest : public ProgramOverSimTest,
                             public ::testing::WithParamInterface<Firmware> {};

// Every command of the catalogue once, in the order the program meets them: the readers
// first (each checked against the device), then the writers (each checked in the device).
TEST_P(CatalogueOverSimTest, EveryCommandAgreesWithTheDevice) {
    const Firmware firmware = GetParam();
    const int nVersion = firmware.nMajor * 100 + firmware.nMinor;
    constexpr int FILLED = 20;
    Connect(CatalogueDevice(firmware), FILLED);
    ASSERT_FALSE(HasFatalFailure());
    CConcentrator& c = m_program;

    // The lambdas capture by reference and run later, in table order, and that order matters.
    // get_id and get_extended_info supply the version and count that later rows use, the readers
    // need the settings and records from CatalogueDevice before a writer alters them, and
    // save_settings needs the unsaved changes the setters leave behind.
    struct Row {
        const char* name;
        int nFromVersion; // the program sends the command from this firmware on
        std::function<void()> run;
    };
    const Row rows[] = {
        {"get_id", 0,
         [&] {
             VersionInfo info;
             ASSERT_EQ(Run([&](CLinkRequest& r) { return c.GetId(r, info); }), LS_OK);
             EXPECT_EQ(info.major, firmware.nMajor);
             EXPECT_EQ(info.minor, firmware.nMinor);
             EXPECT_EQ(c.Version().minor, firmware.nMinor);
         }},
        {"get_extended_info", 114,
         [&] {
             // Both fields start at -1 so that the handler has to write them. On firmware 1.16 the
             // serial must come back as 0, which an untouched field would not satisfy.
             ExtendedInfo info{-1, -1};
             ASSERT_EQ(Run([&](CLinkRequest& r) { return c.GetExtendedInfo(r, info); }), LS_OK);
             EXPECT_EQ(info.pressureInputs, 2);
             // The concentrator's serial is reported from firmware 1.19 on.
             EXPECT_EQ(info.serial, nVersion >= 119 ? 7301 : 0);
             // This row is skipped on firmware 1.13, so there the count keeps its initial value
             // and the rows below treat the inputs as humidity inputs.
             c.SetPressureInputCount(info.pressureInputs);
         }},
        {"get_date", 0,
         [&] {
             DeviceDate date;
             ASSERT_EQ(Run([&](CLinkRequest& r) { return c.GetDate(r, date); }), LS_OK);
             DeviceDate want = Device(
                 [](CDeviceModel& m, SimMillis nNow) { return CalendarDate(m.Clock(nNow)); });
             want.second = 0; // the reply carries minutes
             EXPECT_EQ(DateText(date), DateText(want));
         }},
        {"get_data", 0,
         [&] {
             for (int k = 0; k < INPUT_COUNT; ++k) {
                 InputReading reading;
                 // The input number and kind belong to the request and are set before the call;
                 // the rest of the reading is filled from the reply.
                 reading.input = k;
                 reading.kind = k < c.PressureInputCount() ? KIND_PRESSURE : KIND_HUMIDITY;
                 ASSERT_EQ(Run([&](CLinkRequest& r) { return c.GetData(r, reading); }), LS_OK);
                 const InputReading want = Device(
                     [k](CDeviceModel& m, SimMillis nNow) { return ExpectedReading(m, k, nNow); });
                 EXPECT_EQ(Differences(reading, want), "") << "input " << k;
                 // The device is set up to show an alarm and a short circuit.
                 if (k == 2) {
                     // An empty Differences would also result if both sides wrongly reported 0, so
                     // the two states the device was set up with are checked against fixed values.
                     EXPECT_EQ(reading.alarm, 1);
                 }
                 if (k == 5) {
                     EXPECT_EQ(reading.shortCircuit, 1);
                 }
             }
         }},
        {"get_log_interval", 0,
         [&] {
             std::int32_t nMinutes = 0;
             ASSERT_EQ(Run([&](CLinkRequest& r) { return c.GetLogInterval(r, nMinutes); }), LS_OK);
             EXPECT_EQ(nMinutes,
                       Device([](CDeviceModel& m, SimMillis) { return m.Settings().nPeriod; }));
         }},
        {"get_log_index", 0,
         [&] {
             std::int32_t nIndex = -5;
             ASSERT_EQ(Run([&](CLinkRequest& r) { return c.GetLogIndex(r, nIndex); }), LS_OK);
             EXPECT_EQ(nIndex, Device([](CDeviceModel& m, SimMillis) { return m.WriteIndex(); }));
             // Twenty records occupy slots 0 to 19, so the next one is written to slot 20.
             EXPECT_EQ(nIndex, FILLED);
         }},
        {"get_log_rec_date", 0,
         [&] {
             // The slots sit on the boundaries: the first, the last filled one (19), the first
             // empty one (20) and the last of the memory.
             for (int nSlot : {0, FILLED - 1, FILLED, LOG_MEMORY_RECORDS - 1}) {
                 // A recognisable date with non-zero seconds. For an empty slot the command must
                 // leave it alone, seconds included, whereas a filled slot yields the record's
                 // date with seconds 0.
                 const DeviceDate untouched{1999, 1, 2, 3, 4, 5};
                 LogRecDate recDate{nSlot, -1, untouched};
                 ASSERT_EQ(Run([&](CLinkRequest& r) { return c.GetLogRecDate(r, recDate); }),
                           LS_OK);
                 const LogRecord slot =
                     Device([nSlot](CDeviceModel& m, SimMillis) { return m.Slot(nSlot); });
                 EXPECT_EQ(recDate.number, nSlot);
                 EXPECT_EQ(recDate.valid, slot.valid) << "slot " << nSlot;
                 const DeviceDate want = slot.valid ? DeviceDate{slot.year, slot.month,  slot.day,
                                                                 slot.hour, slot.minute, 0}
                                                    : untouched;
                 EXPECT_EQ(DateText(recDate.date), DateText(want)) << "slot " << nSlot;
             }
         }},
        {"get_log_record", 0,
         [&] {
             // The upper bound is inclusive, so slot 20 is read as well and an empty record is
             // decoded along with the twenty filled ones.
             for (int nSlot = 0; nSlot <= FILLED; ++nSlot) {
                 LogRecord record;
                 record.number = nSlot;
                 ASSERT_EQ(Run([&](CLinkRequest& r) { return c.GetLogRecord(r, record); }), LS_OK);
                 LogRecord want =
                     Device([nSlot](CDeviceModel& m, SimMillis) { return m.Slot(nSlot); });
                 want.number = nSlot; // an empty slot keeps no number of its own
                 EXPECT_EQ(Differences(record, want), "") << "slot " << nSlot;
                 if (nSlot < FILLED) {
                     // Firmware 1.16 keeps serials of 16 bits in its memory, older of 10.
                     EXPECT_EQ(record.entries[3].serial, nVersion >= 116 ? 41003 : 41003 & 0x3FF);
                 }
             }
         }},
        {"get_log_mode", 0,
         [&] {
             std::int32_t bOverwrite = -1;
             ASSERT_EQ(Run([&](CLinkRequest& r) { return c.GetLogMode(r, bOverwrite); }), LS_OK);
             EXPECT_EQ(bOverwrite,
                       Device([](CDeviceModel& m, SimMillis) { return m.Settings().bOverwrite; }));
         }},
        {"get_input_log_mode", 0,
         [&] {
             for (int k = 0; k < INPUT_COUNT; ++k) {
                 InputLogMode mode{k, -1};
                 ASSERT_EQ(Run([&](CLinkRequest& r) { return c.GetInputLogMode(r, mode); }), LS_OK);
                 EXPECT_EQ(mode.input, k);
                 EXPECT_EQ(mode.mode, Device([k](CDeviceModel& m, SimMillis) {
                               return m.Settings().modes[k];
                           }))
                     << "input " << k;
             }
         }},
        {"get_alarm_output", 0,
         [&] {
             std::int32_t bActive = -1;
             ASSERT_EQ(Run([&](CLinkRequest& r) { return c.GetAlarmOutput(r, bActive); }), LS_OK);
             EXPECT_EQ(bActive, Device([](CDeviceModel& m, SimMillis) {
                           return m.Settings().bAlarmOutput;
                       }));
         }},
        {"get_alarm_settings", 0,
         [&] {
             // Checks the fixture's own rule before relying on it below. Input 0 is a pressure
             // input on firmware 1.20, so the helper must give 1 there and 0 on the older
             // versions.
             EXPECT_EQ(SingleAlarm(0), nVersion >= 120);
             for (int k = 0; k < INPUT_COUNT; ++k) {
                 AlarmSettings a{.input = k, .single = SingleAlarm(k)};
                 ASSERT_EQ(Run([&](CLinkRequest& r) { return c.GetAlarmSettings(r, a); }), LS_OK);
                 const DeviceSettings s =
                     Device([](CDeviceModel& m, SimMillis) { return m.Settings(); });
                 // The device keeps a second condition even where the firmware has a single one.
                 // For input 0 the answer on 1.19 includes {ALARM_P_LOW, 990}; on 1.20 an empty
                 // setpoint is expected in its place.
                 const AlarmSetpoint second = a.single ? AlarmSetpoint{} : s.alarms[k][1];
                 EXPECT_EQ(a.input, k);
                 EXPECT_EQ(a.condition1, s.alarms[k][0].nCondition) << "input " << k;
                 EXPECT_EQ(a.limit1, s.alarms[k][0].nLimit) << "input " << k;
                 EXPECT_EQ(a.condition2, second.nCondition) << "input " << k;
                 EXPECT_EQ(a.limit2, second.nLimit) << "input " << k;
             }
         }},
        {"set_date", 0,
         [&] {
             DeviceDate date{2026, 7, 1, 8, 5, 0};
             ASSERT_EQ(Run([&](CLinkRequest& r) { return c.SetDate(r, date); }), LS_OK);
             EXPECT_EQ(DateText(date), "2026-07-01 08:05:00");
             // Comparing to the second works because simulated time does not advance between the
             // command and this look at the clock.
             EXPECT_EQ(Device([](CDeviceModel& m, SimMillis nNow) { return m.Clock(nNow); }),
                       CalendarSeconds(date));
         }},
        {"set_log_interval", 0,
         [&] {
             // The value differs from the 10 minutes the device starts with, so a command that had
             // no effect would fail. The writers below likewise choose values other than those in
             // CatalogueDevice.
             std::int32_t nMinutes = 5;
             ASSERT_EQ(Run([&](CLinkRequest& r) { return c.SetLogInterval(r, nMinutes); }), LS_OK);
             EXPECT_EQ(nMinutes, 5);
             EXPECT_EQ(Device([](CDeviceModel& m, SimMillis) { return m.Settings().nPeriod; }), 5);
         }},
        {"set_log_mode", 0,
         [&] {
             std::int32_t bOverwrite = 1;
             ASSERT_EQ(Run([&](CLinkRequest& r) { return c.SetLogMode(r, bOverwrite); }), LS_OK);
             EXPECT_EQ(bOverwrite, 1);
             EXPECT_TRUE(
                 Device([](CDeviceModel& m, SimMillis) { return m.Settings().bOverwrite; }));
         }},
        {"set_input_log_mode", 0,
         [&] {
             // Input 4 starts with mode 4 % 3 = 1, which is MODE_RNG, so MODE_AVG is a real
             // change.
             InputLogMode mode{4, MODE_AVG};
             ASSERT_EQ(Run([&](CLinkRequest& r) { return c.SetInputLogMode(r, mode); }), LS_OK);
             EXPECT_EQ(mode.input, 4);
             EXPECT_EQ(mode.mode, MODE_AVG);
             EXPECT_EQ(Device([](CDeviceModel& m, SimMillis) { return m.Settings().modes[4]; }),
                       MODE_AVG);
         }},
        {"set_alarm_output", 0,
         [&] {
             std::int32_t bActive = 0;
             ASSERT_EQ(Run([&](CLinkRequest& r) { return c.SetAlarmOutput(r, bActive); }), LS_OK);
             EXPECT_EQ(bActive, 0);
             EXPECT_FALSE(
                 Device([](CDeviceModel& m, SimMillis) { return m.Settings().bAlarmOutput; }));
         }},
        {"set_alarm_settings", 0,
         [&] {
             // Input 1 is a pressure input from firmware 1.14 on; input 12 never is.
             for (AlarmSettings sent : {AlarmSettings{.input = 1,
                                       .condition1 = ALARM_P_LOW,
                                       .condition2 = ALARM_P_HIGH,
                                       .limit1 = 950,
                                       .limit2 = 1050},
                                        AlarmSettings{.input = 12,
                                        .condition1 = ALARM_RH_HIGH,
                                        .condition2 = ALARM_T_LOW,
                                        .limit1 = 80,
                                        .limit2 = -20}}) {
                 // Whether one or two conditions apply depends on the firmware under test, so it
                 // cannot be part of the table above. Input 1 is single on 1.20 and double on the
                 // older versions, while input 12 has two on all of them.
                 sent.single = SingleAlarm(sent.input);
                 AlarmSettings a = sent;
                 ASSERT_EQ(Run([&](CLinkRequest& r) { return c.SetAlarmSettings(r, a); }), LS_OK);
                 const AlarmSetpoint first{sent.condition1, sent.limit1};
                 // With a single condition the second one in the request must reach neither the
                 // device nor the returned record. On 1.20 input 1 therefore ends as {ALARM_P_LOW,
                 // 950} and an empty setpoint, even though ALARM_P_HIGH at 1050 was passed in.
                 const AlarmSetpoint second =
                     sent.single ? AlarmSetpoint{} : AlarmSetpoint{sent.condition2, sent.limit2};
                 EXPECT_EQ(a.condition1, first.nCondition);
                 EXPECT_EQ(a.limit1, first.nLimit);
                 EXPECT_EQ(a.condition2, second.nCondition);
                 EXPECT_EQ(a.limit2, second.nLimit);
                 const int k = sent.input;
                 const DeviceSettings s =
                     Device([](CDeviceModel& m, SimMillis) { return m.Settings(); });
                 EXPECT_EQ(s.alarms[k][0], first) << "input " << k;
                 EXPECT_EQ(s.alarms[k][1], second) << "input " << k;
             }
         }},
        {"save_settings", 0,
         [&] {
             // The setters above have changed settings without saving them. Without this
             // precondition the check after the command would prove nothing.
             ASSERT_TRUE(Device([](CDeviceModel& m, SimMillis) { return m.HasUnsavedSettings(); }));
             ASSERT_EQ(Run([&](CLinkRequest& r) { return c.SaveSettings(r); }), LS_OK);
             EXPECT_FALSE(
                 Device([](CDeviceModel& m, SimMillis) { return m.HasUnsavedSettings(); }));
         }},
        {"erase_memory", 0,
         [&] {
             ASSERT_EQ(Run([&](CLinkRequest& r) { return c.EraseMemory(r); }), LS_OK);
             // These checks run while the device is locked, so the three values belong to one
             // state. They are non-fatal, and a failure in one still lets the others report.
             Device([](CDeviceModel& m, SimMillis) {
                 EXPECT_EQ(m.RecordCount(), 0);
                 EXPECT_EQ(m.WriteIndex(), 0);
                 EXPECT_EQ(m.Slot(0).valid, 0);
             });
         }},
        {"top_menu", 0,
         [&] {
             // The command is expected to have no effect on the settings, so they are compared
             // before and after.
             const DeviceSettings before =
                 Device([](CDeviceModel& m, SimMillis) { return m.Settings(); });
             ASSERT_EQ(Run([&](CLinkRequest& r) { return c.TopMenu(r); }), LS_OK);
             EXPECT_TRUE(Device([](CDeviceModel& m, SimMillis) { return m.Settings(); }) == before);
         }},
    };
    for (const Row& row : rows) {
        if (nVersion < row.nFromVersion)
            continue;
        SCOPED_TRACE(row.name);
        row.run();
        // A fatal assertion inside a row leaves just its lambda. The loop has to stop itself,
        // because later rows build on what earlier ones learned or changed.
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Firmware, CatalogueOverSimTest,
                         ::testing::Values(Firmware{1, 13}, Firmware{1, 16}, Firmware{1, 19},
                                           Firmware{1, 20}),
                         [](const ::testing::TestParamInfo<Firmware>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so 1.13 becomes v1_13 without the dot.
                             return "v" + std::to_string(info.param.nMajor) + "_" +
                                    std::to_string(info.param.nMinor);
                         });

// A device with a probe of every kind and state that a memory record distinguishes.
DeviceConfig MemoryDevice() {
    DeviceConfig config;
    config.nMajor = 1;
    config.nMinor = 20;
    config.nPressureInputs = 5;
    DeviceSettings& s = config.settings;
    ProbeSettings* p = config.probes;
    // Pressure inputs: the four formats (0 to 3 decimals), a negative differential
    // pressure, drifting values logged as range and average, and a measurement error.
    p[0].nDecimals = 0;
    // Fixed pressures are given in the displayed unit, and the record holds them scaled by the
    // probe's decimals: 1013 with none stays 1013, while -12.34 with two below becomes -1234.
    p[0].fixedP = 1013;
    p[1].nDecimals = 1;
    s.modes[1] = MODE_RNG;
    p[2].nDecimals = 2;
    p[2].fixedP = -12.34;
    p[3].nDecimals = 3;
    s.modes[3] = MODE_AVG;
    p[4].bFirstError = true;
    // Humidity/temperature inputs: negative temperatures down to the lowest a record
    // holds, the highest, drifting values as range and average, no probe, a short
    // circuit, measurement errors, and a serial that needs all 16 bits.
    p[5].fixedT = -35;
    s.modes[5] = MODE_RNG; // both temperatures negative
    // One tenth below zero is -1, the value whose binary form has all bits set, so a lost sign or
    // high bit changes it noticeably. The humidity of 1000 is 100.0 %, also in tenths.
    p[6].fixedT = -1;
    p[6].fixedRh = 1000;
    p[7].fixedT = PROBE_MIN_T;
    p[7].fixedRh = 0;
    p[8].fixedT = PROBE_MAX_T;
    s.modes[9] = MODE_RNG;
    s.modes[10] = MODE_AVG;
    p[11].bPresent = false;
    p[12].bShortCircuit = true;
    p[13].bTemperatureError = true;
    s.modes[13] = MODE_AVG;
    p[14].bFirstError = true;
    p[15].nSerial = 65535;
    return config;
}

TEST_F(ProgramOverSimTest, MemoryRecordsDecodeToWhatTheDeviceLogged) {
    constexpr int FILLED = 4;
    Connect(MemoryDevice(), FILLED);
    ASSERT_FALSE(HasFatalFailure());
    // Comes before the first GetLogRecord so that the program knows this device's version and its
    // five pressure inputs.
    Identify();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(m_program.PressureInputCount(), 5);

    for (int nSlot = 0; nSlot < FILLED; ++nSlot) {
        LogRecord record;
        record.number = nSlot;
        ASSERT_EQ(Run([&](CLinkRequest& r) { return m_program.GetLogRecord(r, record); }), LS_OK);
        const LogRecord logged =
            Device([nSlot](CDeviceModel& m, SimMillis) { return m.Slot(nSlot); });
        EXPECT_EQ(Differences(record, logged), "") << "slot " << nSlot;

        // The record holds what the device was set up to show.
        const LogEntry* e = record.entries;
        EXPECT_EQ(record.valid, 1);
        // Pairs of formatA and formatB, indexed by input. Inputs 0 to 3 have 0 to 3 decimals, so
        // the row number is also the number of decimals.
        const int formats[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(e[k].kind, KIND_PRESSURE);
            EXPECT_EQ(e[k].formatA, formats[k][0]) << "input " << k;
            EXPECT_EQ(e[k].formatB, formats[k][1]) << "input " << k;
        }
        EXPECT_EQ(e[0].p1, 1013);
        // In range mode the first value is the lowest and the second the highest. This probe
        // drifts, so only their order can be stated; for the constant probe on input 5 both are
        // -35.
        EXPECT_LE(e[1].p1, e[1].p2);
        EXPECT_EQ(e[2].p1, -1234);
        EXPECT_EQ(e[4].pValid, 0);
        EXPECT_EQ(e[5].kind, KIND_HUMIDITY);
        EXPECT_EQ(e[5].t1, -35);
        EXPECT_EQ(e[5].t2, -35);
        EXPECT_EQ(e[6].t1, -1);
        EXPECT_EQ(e[6].rh1, 1000);
        EXPECT_EQ(e[7].t1, PROBE_MIN_T);
        EXPECT_EQ(e[8].t1, PROBE_MAX_T);
        EXPECT_LE(e[9].t1, e[9].t2);
        EXPECT_EQ(e[10].mode, MODE_AVG);
        EXPECT_EQ(e[11].present, 0);
        // A short-circuited probe is logged like one that is not there. In get_data's reply, by
        // contrast, the short circuit has a flag of its own.
        EXPECT_EQ(e[12].present, 0);
        // A temperature error invalidates the temperature alone and leaves the humidity usable.
        // The first error on input 14 also makes the humidity invalid.
        EXPECT_EQ(e[13].tValid, 0);
        EXPECT_EQ(e[13].rhValid, 1);
        EXPECT_EQ(e[14].rhValid, 0);
        EXPECT_EQ(e[15].serial, 65535);
    }
}

// What the setting commands change is what the reading commands return afterwards, and
// what the device logs from then on.
TEST_F(ProgramOverSimTest, SettingsChangeWhatLaterCommandsReturn) {
    DeviceConfig config;
    config.nPressureInputs = 2;
    Connect(config, 50);
    ASSERT_FALSE(HasFatalFailure());
    Identify();
    ASSERT_FALSE(HasFatalFailure());
    CConcentrator& c = m_program;

    std::int32_t nIndex = -5;
    // The three commands capture their variables by reference and can be run again and again. Each
    // run overwrites the last result, and the number in recDate or record must be set beforehand
    // to choose the slot.
    const Command getIndex = [&](CLinkRequest& r) { return c.GetLogIndex(r, nIndex); };
    LogRecDate recDate;
    const Command getRecDate = [&](CLinkRequest& r) { return c.GetLogRecDate(r, recDate); };
    LogRecord record;
    const Command getRecord = [&](CLinkRequest& r) { return c.GetLogRecord(r, record); };

    ASSERT_EQ(Run(getIndex), LS_OK);
    EXPECT_EQ(nIndex, 50);
    recDate.number = 49;
    ASSERT_EQ(Run(getRecDate), LS_OK);
    EXPECT_EQ(recDate.valid, 1);

    ASSERT_EQ(Run([&](CLinkRequest& r) { return c.EraseMemory(r); }), LS_OK);
    ASSERT_EQ(Run(getIndex), LS_OK);
    EXPECT_EQ(nIndex, 0);
    // recDate.valid is still 1 from the read before the erase, so the first pass shows that the
    // handler actively clears it for an empty slot.
    for (int nSlot : {0, 49}) {
        recDate.number = nSlot;
        ASSERT_EQ(Run(getRecDate), LS_OK);
        EXPECT_EQ(recDate.valid, 0) << "slot " << nSlot;
    }
    record.number = 49;
    ASSERT_EQ(Run(getRecord), LS_OK);
    EXPECT_EQ(record.valid, 0);

    DeviceDate date{2027, 1, 2, 3, 4, 0};
    ASSERT_EQ(Run([&](CLinkRequest& r) { return c.SetDate(r, date); }), LS_OK);
    DeviceDate now;
    ASSERT_EQ(Run([&](CLinkRequest& r) { return c.GetDate(r, now); }), LS_OK);
    EXPECT_EQ(DateText(now), "2027-01-02 03:04:00");

    std::int32_t nValue = 5;
    ASSERT_EQ(Run([&](CLinkRequest& r) { return c.SetLogInterval(r, nValue); }), LS_OK);
    // The variable is changed between setting and reading back; otherwise the 5 that was sent
    // would still be there and the comparison would pass without a reply.
    nValue = 0;
    ASSERT_EQ(Run([&](CLinkRequest& r) { return c.GetLogInterval(r, nValue); }), LS_OK);
    EXPECT_EQ(nValue, 5);

    // Both values are tried, so at least one of them differs from the mode the device had.
    for (std::int32_t bOverwrite : {0, 1}) {
        nValue = bOverwrite;
        ASSERT_EQ(Run([&](CLinkRequest& r) { return c.SetLogMode(r, nValue); }), LS_OK);
        nValue = -1;
        ASSERT_EQ(Run([&](CLinkRequest& r) { return c.GetLogMode(r, nValue); }), LS_OK);
        EXPECT_EQ(nValue, bOverwrite);
    }

    InputLogMode mode{7, MODE_RNG};
    ASSERT_EQ(Run([&](CLinkRequest& r) { return c.SetInputLogMode(r, mode); }), LS_OK);
    mode = {7, -1};
    ASSERT_EQ(Run([&](CLinkRequest& r) { return c.GetInputLogMode(r, mode); }), LS_OK);
    EXPECT_EQ(mode.mode, MODE_RNG);

    nValue = 1;
    ASSERT_EQ(Run([&](CLinkRequest& r) { return c.SetAlarmOutput(r, nValue); }), LS_OK);
    nValue = 0;
    ASSERT_EQ(Run([&](CLinkRequest& r) { return c.GetAlarmOutput(r, nValue); }), LS_OK);
    EXPECT_EQ(nValue, 1);

    // Pressure input 0 has one alarm condition on this firmware; input 3 has two.
    for (const AlarmSettings& sent :
         {AlarmSettings{.input = 0, .single = 1, .condition1 = ALARM_P_HIGH, .limit1 = 1013},
          AlarmSettings{.input = 3,
          .condition1 = ALARM_T_HIGH,
          .condition2 = ALARM_RH_LOW,
          .limit1 = 30,
          .limit2 = 20}}) {
        ASSERT_EQ(SingleAlarm(sent.input), sent.single);
        AlarmSettings a = sent;
        ASSERT_EQ(Run([&](CLinkRequest& r) { return c.SetAlarmSettings(r, a); }), LS_OK);
        // Keeps only what the request needs, the input and the number of conditions. Conditions
        // and limits must then come from the device and not from the settings just sent.
        a = AlarmSettings{.input = sent.input, .single = sent.single};
        ASSERT_EQ(Run([&](CLinkRequest& r) { return c.GetAlarmSettings(r, a); }), LS_OK);
        EXPECT_EQ(a.condition1, sent.condition1) << "input " << sent.input;
        EXPECT_EQ(a.limit1, sent.limit1) << "input " << sent.input;
        EXPECT_EQ(a.condition2, sent.condition2) << "input " << sent.input;
        EXPECT_EQ(a.limit2, sent.limit2) << "input " << sent.input;
    }

    // Ten minutes later the device has logged twice at the new period, from the new clock,
    // with the new mode.
    m_pSim->Clock().Skip(10 * MINUTE);
    ASSERT_EQ(Run(getIndex), LS_OK);
    EXPECT_EQ(nIndex, 2);
    // The clock was set to 03:04:00 and ten minutes take it to 03:14:00. With a period of 5
    // minutes, records fall due at 03:05 and 03:10, and 03:15 is not reached. The memory was
    // erased before, so they occupy slots 0 and 1.
    const char* const dates[] = {"2027-01-02 03:05:00", "2027-01-02 03:10:00"};
    for (int nSlot : {0, 1}) {
        recDate.number = nSlot;
        ASSERT_EQ(Run(getRecDate), LS_OK);
        EXPECT_EQ(recDate.valid, 1);
        EXPECT_EQ(DateText(recDate.date), dates[nSlot]);
    }
    record.number = 1;
    ASSERT_EQ(Run(getRecord), LS_OK);
    EXPECT_EQ(record.entries[7].mode, MODE_RNG);
    // Input 6 still has its initial mode, which shows that the change to input 7 did not spill
    // over to its neighbour.
    EXPECT_EQ(record.entries[6].mode, MODE_SMP);
}

// Faults on the line as the program's callers see them: retry records, then success or a
// final failure. Silence and a wrong code letter cost the full reply time-out of the command
// functions per attempt, so they appear once each.
TEST_F(ProgramOverSimTest, FaultsAppearAsTheProgramSeesThem) {
    Connect(DeviceConfig{}, 3);
    ASSERT_FALSE(HasFatalFailure());
    Identify();
    ASSERT_FALSE(HasFatalFailure());
    CConcentrator& c = m_program;

    // Taken from the device before any fault is armed, as the content that a successful read of
    // slot 1 must produce.
    const LogRecord slot1 = Device([](CDeviceModel& m, SimMillis) { return m.Slot(1); });
    ASSERT_EQ(slot1.valid, 1);
    LogRecord record;
    std::int32_t nMinutes = 0;
    VersionInfo version;
    const Command getInterval = [&](CLinkRequest& r) { return c.GetLogInterval(r, nMinutes); };
    const Command getRecord = [&](CLinkRequest& r) { return c.GetLogRecord(r, record); };
    const Command getId = [&](CLinkRequest& r) { return c.GetId(r, version); };
    // Whether the command's record holds the device's answer.
    const std::function<bool()> intervalRead = [&] { return nMinutes == 15; };
    const std::function<bool()> recordRead = [&] { return Differences(record, slot1).empty(); };
    const std::function<bool()> idRead = [&] { return version.major == 1 && version.minor == 20; };

    const struct {
        const char* name;
        std::vector<std::string> fault;
        // A reference and not a copy, because the loop recognises getRecord by comparing
        // addresses. With a copy that comparison would be false for every row and the check of the
        // untouched record would silently be skipped.
        const Command& command;
        const std::function<bool()>& read;
        std::int32_t nStatus;
        // A command has four attempts, and a failed one adds a retry record 25 percent higher. Two
        // spoiled replies give 25 and 50 before success; four give 25 to 100, and then the command
        // fails.
        std::vector<std::int32_t> retries;
    } rows[] = {
        {"broken checksums, then a good reply",
         {"checksum", "2"},
         getInterval,
         intervalRead,
         LS_OK,
         {25, 50}},
        {"broken checksums on every attempt",
         {"checksum", "4"},
         getInterval,
         intervalRead,
         LS_DATA_ERROR,
         {25, 50, 75, 100}},
        {"a broken checksum behind a memory block",
         {"checksum", "1"},
         getRecord,
         recordRead,
         LS_OK,
         {25}},
        {"bad check words, then a good one",
         {"check-word", "3"},
         getRecord,
         recordRead,
         LS_OK,
         {25, 50, 75}},
        {"bad check words on every attempt",
         {"check-word", "4"},
         getRecord,
         recordRead,
         LS_DATA_ERROR,
         {25, 50, 75, 100}},
        {"a wrong code letter is ignored until the attempt times out",
         {"code", "1"},
         getId,
         idRead,
         LS_OK,
         {25}},
        {"silence on every attempt",
         {"silent", "4"},
         getInterval,
         intervalRead,
         LS_NO_RESPONSE,
         {25, 50, 75, 100}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A command that fails leaves its record as it was.
        record = LogRecord{};
        record.number = 1;
        // The results are reset to values the device does not return. Otherwise the 15 minutes
        // read by an earlier row would make a failing command look as if it had succeeded.
        nMinutes = -1;
        version = {};
        Fault(row.fault);
        std::vector<std::int32_t> retries;
        EXPECT_EQ(Run(row.command, &retries), row.nStatus);
        EXPECT_EQ(retries, row.retries);
        // Ties the data to the status: success must come with the device's answer, and failure
        // must not.
        EXPECT_EQ(row.read(), row.nStatus == LS_OK);
        // A record is large enough to be filled in part, so after failed attempts it is compared
        // whole: nothing but the slot number put in by the test may be set.
        if (&row.command == &getRecord && row.nStatus != LS_OK) {
            EXPECT_EQ(Differences(record, LogRecord{.number = 1}), "");
        }
        // Each faulty reply took one attempt: nothing of the fault is left for the next
        // command.
        std::int32_t nAfter = 0;
        // Run appends to the vector, so the retries of the faulty command have to be removed
        // before checking that the next command needed none.
        retries.clear();
        EXPECT_EQ(Run([&](CLinkRequest& r) { return c.GetLogInterval(r, nAfter); }, &retries),
                  LS_OK);
        EXPECT_TRUE(retries.empty());
        EXPECT_EQ(nAfter, 15);
    }
}

} // namespace
