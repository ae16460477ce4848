// The simulator's language: command-line options and standard-input commands.
#include "SimCommands.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Checks how text becomes simulator state, along two paths. Option lists run through
// ParseCommandLine, with a program name put in front as argv[0], and the returned Scenario and
// error list are inspected without starting anything. Command lines run through a
// CCommandInterpreter against a live CSimulator with two concentrators, and the tests then read
// the device models and fault plans behind it. Bad input is table-driven on both paths: each row
// pairs an input with a fragment its message must contain, so the rest of the wording may change
// freely.
Scenario Parse(std::initializer_list<const char*> args, std::vector<std::string>& errors) {
    std::vector<const char*> argv{"orvex-sim"};
    argv.insert(argv.end(), args.begin(), args.end());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), errors);
}

// Position decides scope: --period comes before the first --concentrator and so reaches both,
// while --firmware or --fill after COM1 touch COM1 alone. Both spellings of a value are used,
// "--period=5" and "--time-scale 600".
TEST(ParseCommandLine, DefaultsGoToEveryConcentratorAndLaterOptionsToTheLast) {
    std::vector<std::string> errors;
    const Scenario s = Parse({"--time-scale",
                              "600",
                              "--period=5",
                              "--concentrator",
                              "/tmp/a/COM1",
                              "--firmware",
                              "1.16",
                              "--pressure-inputs",
                              "2",
                              "--probe",
                              "3,serial=1234,t=-5.5,rh=80",
                              "--probe",
                              "1,absent",
                              "--mode",
                              "4,R",
                              "--alarm",
                              "2,T,30,t,-10",
                              "--alarm-output",
                              "on",
                              "--memory-full",
                              "block",
                              "--clock",
                              "2026-03-10 12:00",
                              "--fill",
                              "100",
                              "--fault",
                              "silent,3",
                              "--concentrator",
                              "/tmp/a/COM2",
                              "--trace"},
                             errors);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(s.dTimeScale, 600.0);
    // --trace stands after the second --concentrator, yet it sets a field of the whole scenario.
    EXPECT_TRUE(s.bTrace);
    // Fatal on purpose, since the indexing below needs both elements.
    ASSERT_EQ(s.concentrators.size(), 2u);

    const ConcentratorSetup& a = s.concentrators[0];
    EXPECT_EQ(a.strLinkPath, "/tmp/a/COM1");
    EXPECT_EQ(a.config.settings.nPeriod, 5);
    EXPECT_EQ(a.config.nMinor, 16);
    EXPECT_EQ(a.config.nPressureInputs, 2);
    EXPECT_EQ(a.config.probes[3].nSerial, 1234);
    // Probe values are held as integers in tenths: t=-5.5 becomes -55 and rh=80 becomes 800.
    EXPECT_EQ(a.config.probes[3].fixedT, -55);
    EXPECT_EQ(a.config.probes[3].fixedRh, 800);
    EXPECT_FALSE(a.config.probes[1].bPresent);
    EXPECT_TRUE(a.config.probes[7].bPresent);
    EXPECT_FALSE(a.config.probes[8].bPresent); // inputs 8 to 15 start without probes
    EXPECT_EQ(a.config.settings.modes[4], MODE_RNG);
    // One option fills both setpoints of an input. The condition letter becomes a number, T giving
    // 1 and t giving 2, and the threshold stays in whole units, unlike the probe values.
    EXPECT_EQ(a.config.settings.alarms[2][0], (AlarmSetpoint{1, 30}));
    EXPECT_EQ(a.config.settings.alarms[2][1], (AlarmSetpoint{2, -10}));
    EXPECT_TRUE(a.config.settings.bAlarmOutput);
    // "block" clears the overwrite flag.
    EXPECT_FALSE(a.config.settings.bOverwrite);
    EXPECT_EQ(a.clock, CalendarSeconds({2026, 3, 10, 12, 0, 0}));
    EXPECT_EQ(a.nFill, 100);
    EXPECT_EQ(a.faults.size(), 1u);

    // The second has the defaults and nothing of the first.
    const ConcentratorSetup& b = s.concentrators[1];
    // The 5 comes from the shared --period; without that option the value would be 15, as the next
    // test shows.
    EXPECT_EQ(b.config.settings.nPeriod, 5);
    EXPECT_EQ(b.config.nMinor, 20);
    EXPECT_TRUE(b.config.probes[1].bPresent);
    EXPECT_FALSE(b.clock.has_value());
}

// A refused option must cost exactly one error and leave its setting at the default. The
// concentrator must survive too, even when the bad word comes before it, as with --bogus and
// stray.
TEST(ParseCommandLine, BadOptionsAreReportedAndTheRestStands) {
    const struct {
        std::vector<const char*> args;
        const char* error; // a part of the message
    } rows[] = {
        {{"--bogus", "--concentrator", "/tmp/x"}, "unknown option --bogus"},
        {{"--concentrator", "/tmp/x", "--period", "0"}, "logging period"},
        {{"--concentrator", "/tmp/x", "--firmware", "2"}, "firmware version"},
        {{"--concentrator", "/tmp/x", "--firmware", "1.13", "--pressure-inputs", "2"},
         "no pressure inputs"},
        {{"--concentrator", "/tmp/x", "--probe", "16,absent"}, "inputs are 0 to 15"},
        {{"--concentrator", "/tmp/x", "--probe", "2,hot"}, "not a probe setting"},
        {{"--concentrator", "/tmp/x", "--alarm", "2,X,30"}, "alarm condition"},
        {{"--concentrator", "/tmp/x", "--clock", "2026-02-30 10:00"}, "clock setting"},
        {{"--concentrator", "/tmp/x", "--fault", "smoke,1"}, "not a fault"},
        {{"--concentrator", "/tmp/x", "--fill"}, "needs a value"},
        {{"--concentrator", "/tmp/x", "--mode", "--trace"}, "needs a value"},
        {{"stray", "--concentrator", "/tmp/x"}, "not an option"},
    };
    // In the row with "--mode" followed by "--trace", the second word must not be swallowed as a
    // value. A failed ASSERT leaves the whole test, so later rows then go unchecked.
    for (const auto& row : rows) {
        std::vector<const char*> argv{"orvex-sim"};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        std::vector<std::string> errors;
        const Scenario s = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), errors);
        ASSERT_EQ(errors.size(), 1u) << row.error;
        EXPECT_NE(errors[0].find(row.error), std::string::npos) << errors[0];
        ASSERT_EQ(s.concentrators.size(), 1u) << row.error;
        EXPECT_EQ(s.concentrators[0].config.settings.nPeriod, 15) << row.error;
        EXPECT_EQ(s.concentrators[0].config.nPressureInputs, 0) << row.error;
    }
}

// Gives each test two running concentrators, COM1 and COM2, with clocks set to the same instant.
// The time scale of 0 keeps those clocks still, which is why exact times and record counts can be
// compared.
class CommandInterpreterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_folder.Path().empty());
        for (const char* name : {"COM1", "COM2"}) {
            ConcentratorSetup setup;
            setup.strLinkPath = (m_folder / name);
            setup.clock = CalendarSeconds({2026, 3, 10, 12, 0, 0});
            std::string strError;
            ASSERT_NE(m_sim.Add(setup, strError), nullptr) << strError;
        }
    }

    // GoogleTest calls this even after a fatal failure in SetUp. Stopping here happens before any
    // member is destroyed, so the folder still exists while the links are removed.
    void TearDown() override { m_sim.StopAll(); }

    // Runs a line; returns its complaint, or "" when there is none.
    std::string Run(const std::string& line) {
        std::string strError;
        // Cleared so that m_out holds the output of the latest line only.
        m_out.clear();
        // A true result means carry on, and it is expected for refused lines as well. "quit"
        // therefore can't go through this helper.
        EXPECT_TRUE(m_interpreter.Execute(line, m_out, strError)) << line;
        return strError;
    }

    // Runs f on a device through WithDevice and hands back its result by value. The index counts
    // from 0 while the "@" prefix counts from 1, so "@2" is checked with Device(1, ...).
    template <class F>
    auto Device(int n, F f) {
        return m_sim.Concentrators()[n]->WithDevice(
            [&](CDeviceModel& model, SimMillis nNow) { return f(model, nNow); });
    }

    CTempFolder m_folder;
    // Declared after the folder and before the interpreter, which is built on it; destruction runs
    // in reverse, so the interpreter goes first and the folder last.
    CSimulator m_sim{0.0};
    CCommandInterpreter m_interpreter{m_sim};
    std::string m_out;
};

// A line without a prefix acts on the first concentrator, "@2" and "@COM2" both name the second,
// and "@all" reaches both. Each setting sent to one is best checked on the other too, as done here
// for the period and the delay.
TEST_F(CommandInterpreterTest, CommandsChangeTheChosenConcentrator) {
    EXPECT_EQ(Run("probe 3 t=30 rh=50.5 serial=99"), "");
    EXPECT_EQ(Run("@2 period 5"), "");
    EXPECT_EQ(Run("@COM2 mode 4 A"), "");
    EXPECT_EQ(Run("@all alarm 2 H 80 h 20"), "");
    EXPECT_EQ(Run("fault delay 10"), "");
    EXPECT_EQ(Run("@2 memory-full block"), "");
    EXPECT_EQ(Run("@2 firmware 1.13"), "");
    EXPECT_EQ(Run("clock 2026-03-10 18:30"), "");

    Device(0, [](CDeviceModel& model, SimMillis nNow) {
        EXPECT_EQ(model.Probe(3).fixedT, 300);
        EXPECT_EQ(model.Probe(3).fixedRh, 505);
        EXPECT_EQ(model.Probe(3).nSerial, 99);
        EXPECT_EQ(model.Settings().nPeriod, 15);
        // The "@all" alarm is verified in halves: its second setpoint here, its first on the other
        // device.
        EXPECT_EQ(model.Settings().alarms[2][1], (AlarmSetpoint{4, 20}));
        EXPECT_EQ(model.Clock(nNow), CalendarSeconds({2026, 3, 10, 18, 30, 0}));
    });
    Device(1, [](CDeviceModel& model, SimMillis) {
        EXPECT_EQ(model.Settings().nPeriod, 5);
        EXPECT_EQ(model.Settings().modes[4], MODE_AVG);
        EXPECT_EQ(model.Settings().alarms[2][0], (AlarmSetpoint{3, 80}));
        EXPECT_FALSE(model.Settings().bOverwrite);
        // The version is major times 100 plus minor, so 1.13 reads as 113.
        EXPECT_EQ(model.Version(), 113);
    });
    EXPECT_EQ(m_sim.Concentrators()[0]->WithFaults([](CFaultPlan& f) { return f.Delay(); }),
              std::chrono::milliseconds(10));
    EXPECT_EQ(m_sim.Concentrators()[1]->WithFaults([](CFaultPlan& f) { return f.Delay(); }),
              std::chrono::milliseconds(0));
}

TEST_F(CommandInterpreterTest, MemoryAndTimeCommands) {
    EXPECT_EQ(Run("fill 3"), "");
    EXPECT_EQ(Device(0, [](CDeviceModel& model, SimMillis) { return model.RecordCount(); }), 3);
    EXPECT_EQ(Run("memory 2"), "");
    // Slots count from 0, so after "fill 3" slot 2 is the newest record, stamped with the current
    // clock.
    EXPECT_NE(m_out.find("slot 2: 2026-03-10 12:00"), std::string::npos) << m_out;
    EXPECT_EQ(Run("skip 30m"), ""); // time stands still otherwise (scale 0)
    // Skipping 30 minutes at the default period of 15 logs two more records, 3 + 2 = 5.
    EXPECT_EQ(Device(0, [](CDeviceModel& model, SimMillis) { return model.RecordCount(); }), 5);
    EXPECT_EQ(Run("erase"), "");
    EXPECT_EQ(Device(0, [](CDeviceModel& model, SimMillis) { return model.RecordCount(); }), 0);

    EXPECT_EQ(Run("period 1"), "");
    // Restarting brings back the stored settings, so the period returns from 1 to 15.
    EXPECT_EQ(Run("power-cycle"), ""); // the period was never saved
    EXPECT_EQ(Device(0, [](CDeviceModel& model, SimMillis) { return model.Settings().nPeriod; }),
              15);

    EXPECT_EQ(Run("state"), "");
    EXPECT_NE(m_out.find("COM1: " + (m_folder / "COM1") + " -> /dev/pts/"), std::string::npos)
        << m_out;
    EXPECT_NE(m_out.find("firmware 1.20"), std::string::npos);
}

// Covers faults at each level of a line: the prefix, the command word, the argument count and the
// argument values.
TEST_F(CommandInterpreterTest, BadLinesAreReportedAndTheSimulatorGoesOn) {
    const struct {
        const char* line;
        const char* error; // a part of the message
    } rows[] = {
        {"frobnicate", "unknown command"},
        {"period 0", "logging period"},
        {"period", "wrong arguments"},
        {"probe 16 absent", "inputs are 0 to 15"},
        {"probe 2 t=hot", "not a value"},
        {"clock 2026-13-01 00:00", "clock setting"},
        {"@9 state", "no concentrator"},
        {"@2", "must follow"},
        {"fault silent", "takes one argument"},
        {"fault delay soon", "does not fit"},
        {"fault unplug soon", "sweep or memory"},
        {"fault unplug sweep later", "not a time"},
        {"pressure-inputs 17", "pressure inputs"},
        {"memory 908", "memory slot"},
        {"time-scale fast", "time-scale"},
    };
    for (const auto& row : rows) {
        const std::string strError = Run(row.line);
        // An empty complaint fails here as well, because none of the fragments can be found in it.
        EXPECT_NE(strError.find(row.error), std::string::npos) << row.line << ": " << strError;
    }
    EXPECT_EQ(Run("# a comment"), "");
    EXPECT_EQ(Run(""), "");
    // Calls Execute directly, because here the expected result is false.
    std::string strOut, strError;
    EXPECT_FALSE(m_interpreter.Execute("quit", strOut, strError));
}

} // namespace
