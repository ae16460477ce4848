// The device operations' jobs against the simulated concentrator, whose state is read back
// afterwards: what it holds must be what the user asked for.
#include "JobTesting.h"
#include "Simulator.h"
#include "TestFiles.h"
#include "device/DeviceJobs.h"
#include "protocol/Concentrator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// 2026-03-10 12:00:00 on the device clock; simulated time stands still unless a test moves it.
const std::int64_t START = CalendarSeconds({2026, 3, 10, 12, 0, 0});
constexpr SimMillis MINUTE = 60'000;

class DeviceJobsOverSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
        m_pSim = std::make_unique<CSimulator>(0.0);
    }

    void TearDown() override {
        m_program.Close();
        m_pSim.reset();
    }

    void Connect(const DeviceConfig& config, int nFill = 0) {
        ConcentratorSetup setup;
        setup.strLinkPath = m_folder / "COM1";
        setup.config = config;
        setup.clock = START;
        setup.nFill = nFill;
        std::string strError;
        m_pDevice = m_pSim->Add(setup, strError);
        ASSERT_NE(m_pDevice, nullptr) << strError;
        ASSERT_EQ(m_program.OpenLink(setup.strLinkPath.c_str()).code, LS_OK);
        // What the acquisition cycle would have learnt.
        m_program.SetVersion({config.nMajor, config.nMinor});
        m_program.SetPressureInputCount(config.nPressureInputs);
        SyncReadingsClock();
    }

    // The concentrator's clock as the acquisition cycle would show it.
    void SyncReadingsClock() {
        const std::int64_t nClock = m_pDevice->WithDevice(
            [](CDeviceModel& model, SimMillis nNow) { return model.Clock(nNow); });
        m_program.Readings().SetClock(CalendarDate(nClock));
    }

    template <class F>
    auto Device(F&& f) {
        return m_pDevice->WithDevice(std::forward<F>(f));
    }

    int Run(CTransferJob& job) { return RunJob(job, m_program, m_display); }

    CTempFolder m_folder;
    std::unique_ptr<CSimulator> m_pSim;
    CConcentratorSim* m_pDevice = nullptr;
    CConcentrator m_program;
    CRecordingDisplay m_display;
};

TEST_F(DeviceJobsOverSimTest, ClockSynchronisationSetsTheClockAndErasesTheMemory) {
    Connect(DeviceConfig{}, 200);
    const std::time_t now = LocalTime({2027, 1, 2, 8, 15, 40});
    CClockJob clock([now] { return now; });
    ASSERT_EQ(Run(clock), 1);
    CEraseJob erase;
    ASSERT_EQ(Run(erase), 1);
    Device([](CDeviceModel& model, SimMillis nNow) {
        EXPECT_EQ(model.Clock(nNow), CalendarSeconds({2027, 1, 2, 8, 15, 0}));
        EXPECT_EQ(model.RecordCount(), 0);
        EXPECT_FALSE(model.MemoryFull());
    });
}

TEST_F(DeviceJobsOverSimTest, LogModeChangesReachTheDeviceAndAreSaved) {
    Connect(DeviceConfig{});
    LogModeSettings shown;
    CLogModeJob job([&](LogModeSettings& settings) {
        shown = settings;
        settings.nPeriod = 30;
        settings.nOverwrite = 0;
        settings.modes[4] = MODE_RNG;
        settings.modes[15] = MODE_AVG;
        return true;
    });
    ASSERT_EQ(Run(job), 1);
    EXPECT_EQ(shown.nPeriod, 15);
    EXPECT_EQ(shown.nOverwrite, 1);
    Device([](CDeviceModel& model, SimMillis) {
        const DeviceSettings& s = model.Settings();
        EXPECT_EQ(s.nPeriod, 30);
        EXPECT_FALSE(s.bOverwrite);
        for (int k = 0; k < INPUT_COUNT; ++k)
            EXPECT_EQ(s.modes[k], k == 4 ? MODE_RNG : k == 15 ? MODE_AVG : MODE_SMP) << k;
        EXPECT_FALSE(model.HasUnsavedSettings());
    });
}

TEST_F(DeviceJobsOverSimTest, AlarmChangesReachTheDeviceAndAreSaved) {
    DeviceConfig config;
    config.nPressureInputs = 2;
    config.settings.alarms[0][0] = {ALARM_P_HIGH, 1020};
    config.settings.alarms[2][0] = {ALARM_T_HIGH, 30};
    Connect(config);
    AlarmDialogSettings shown;
    CAlarmJob job([&](AlarmDialogSettings& settings) {
        shown = settings;
        settings.limit1[0] = 1030;
        settings.condition1[1] = ALARM_P_LOW;
        settings.limit1[1] = 950;
        settings.condition2[2] = ALARM_RH_LOW;
        settings.limit2[2] = 25;
        settings.nAlarmOutput = 1;
        return true;
    });
    ASSERT_EQ(Run(job), 1);
    EXPECT_EQ(shown.condition1[0], ALARM_P_HIGH);
    EXPECT_EQ(shown.limit1[0], 1020);
    EXPECT_EQ(shown.condition1[2], ALARM_T_HIGH);
    EXPECT_EQ(shown.limit1[2], 30);
    Device([](CDeviceModel& model, SimMillis) {
        const DeviceSettings& s = model.Settings();
        EXPECT_EQ(s.alarms[0][0], (AlarmSetpoint{ALARM_P_HIGH, 1030}));
        EXPECT_EQ(s.alarms[1][0], (AlarmSetpoint{ALARM_P_LOW, 950}));
        EXPECT_EQ(s.alarms[2][0], (AlarmSetpoint{ALARM_T_HIGH, 30}));
        EXPECT_EQ(s.alarms[2][1], (AlarmSetpoint{ALARM_RH_LOW, 25}));
        EXPECT_TRUE(s.bAlarmOutput);
        EXPECT_FALSE(model.HasUnsavedSettings());
    });
}

// An editor that hands back a condition without a letter (as the dialog once did for a list
// it could not show): that input is not written, and the rest is written and saved.
TEST_F(DeviceJobsOverSimTest, AlarmConditionOutsideTheSetIsNeverSent) {
    DeviceConfig config;
    config.settings.alarms[2][0] = {ALARM_T_HIGH, 30};
    Connect(config);
    CAlarmJob job([&](AlarmDialogSettings& settings) {
        settings.condition1[2] = -1;
        settings.limit1[2] = 50;
        settings.condition2[5] = 7;
        settings.condition1[0] = ALARM_T_LOW;
        settings.limit1[0] = -5;
        return true;
    });
    ASSERT_EQ(Run(job), 1);
    Device([](CDeviceModel& model, SimMillis) {
        const DeviceSettings& s = model.Settings();
        EXPECT_EQ(s.alarms[0][0], (AlarmSetpoint{ALARM_T_LOW, -5}));
        EXPECT_EQ(s.alarms[2][0], (AlarmSetpoint{ALARM_T_HIGH, 30}));
        EXPECT_EQ(s.alarms[5][1], AlarmSetpoint{});
        EXPECT_FALSE(model.HasUnsavedSettings());
    });
}

TEST_F(DeviceJobsOverSimTest, MemoryReadTakesAWrappedRingOldestFirstThenOnlyNewRecords) {
    Connect(DeviceConfig{}, 1000); // overwrite mode: the ring has wrapped
    const int nWrite = Device([](CDeviceModel& model, SimMillis) { return model.WriteIndex(); });
    ASSERT_EQ(nWrite, 1000 % LOG_MEMORY_RECORDS);
    CRecordsKept writer;
    DeviceDate lastRead;
    CMemoryReadJob first(writer, lastRead);
    ASSERT_EQ(Run(first), 1);
    ASSERT_EQ(writer.m_records.size(), static_cast<std::size_t>(LOG_MEMORY_RECORDS));
    EXPECT_EQ(writer.m_records.front().number, nWrite);
    for (std::size_t i = 1; i < writer.m_records.size(); ++i)
        ASSERT_GT(DateDiff(RecordDate(writer.m_records[i]), RecordDate(writer.m_records[i - 1])), 0)
            << i;
    const LogRecord newest =
        Device([&](CDeviceModel& model, SimMillis) { return model.Slot(nWrite - 1); });
    EXPECT_EQ(lastRead, RecordDate(newest));

    // Two logging periods later, the second read takes the two new records only.
    m_pSim->Clock().Skip(30 * MINUTE);
    SyncReadingsClock();
    writer.m_records.clear();
    CMemoryReadJob second(writer, lastRead);
    ASSERT_EQ(Run(second), 1);
    ASSERT_EQ(writer.m_records.size(), 2u);
    EXPECT_EQ(writer.m_records[0].number, nWrite);
    EXPECT_EQ(writer.m_records[1].number, nWrite + 1);
}

TEST_F(DeviceJobsOverSimTest, MemoryReadOfAnErasedMemoryWritesNothing) {
    Connect(DeviceConfig{}, 0);
    CRecordsKept writer;
    DeviceDate lastRead{2026, 3, 1, 0, 0, 0};
    CMemoryReadJob job(writer, lastRead);
    ASSERT_EQ(Run(job), 1);
    EXPECT_TRUE(writer.m_records.empty());
    EXPECT_EQ(lastRead, DeviceDate{});
}

} // namespace
