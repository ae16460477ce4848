// The device operations' jobs against the simulated concentrator, whose state is read back
// afterwards: what it holds must be what the user asked for.
#include "JobTesting.h"
#include "RecordingContextFake.h"
#include "Simulator.h"
#include "TestFiles.h"
#include "device/DeviceJobs.h"
#include "protocol/Concentrator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

// The order in which things happen during one test: the job's lines and the connection's
// events, as "lost", "job ended", and so on.
class CEventOrder : public IConcentratorObserver {
public:
    void Add(const std::string& strEvent) {
        {
            std::lock_guard lock(m_mutex);
            m_events.push_back(strEvent);
        }
        m_changed.notify_all();
    }
    std::vector<std::string> Events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    // Waits until strEvent has happened; false after the time given.
    bool WaitFor(const std::string& strEvent, std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] {
            return std::find(m_events.begin(), m_events.end(), strEvent) != m_events.end();
        });
    }

    void OnPortOpened(const CConcentrator&) override { Add("port opened"); }
    void OnCommunicationLost(const CConcentrator&, const LossReason&) override { Add("lost"); }
    void OnCommunicationBack(const CConcentrator&) override {}
    void OnIdentityMismatch(const CConcentrator&, int, int) override {}
    void OnCatchUpBegin(const CConcentrator&) override {}
    void OnCatchUpEnd(const CConcentrator&, int) override {}

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

// The program's concentrator running its acquisition cycle on the simulated one, as in the
// program, with the memory read beside it.
class MemoryReadBesideTheCycleTest : public DeviceJobsOverSimTest {
protected:
    // Starts the concentrator; its cycle takes the lock for its first step at once.
    void StartCycle(int nFill, bool bSilent = false) {
        ConcentratorSetup setup;
        setup.strLinkPath = m_folder / "COM1";
        setup.clock = START;
        setup.nFill = nFill;
        std::string strError;
        m_pDevice = m_pSim->Add(setup, strError);
        ASSERT_NE(m_pDevice, nullptr) << strError;
        if (bSilent)
            m_pDevice->WithFaults([](CFaultPlan& faults) { faults.SilenceRequests(FAULT_ALWAYS); });
        m_context.SetDataPath(m_folder / "data");
        m_program.SetObserver(&m_order);
        const std::string inputNames[INPUT_COUNT];
        ASSERT_EQ(m_program
                      .Start(m_context, std::make_unique<CRecordsKept>(), "K1", inputNames, "COM1",
                             setup.strLinkPath)
                      .code,
                  LS_OK);
        ASSERT_TRUE(m_order.WaitFor("port opened", std::chrono::seconds(5)));
        // The port is told opened just before the cycle takes the lock for its first step;
        // a job started in between would take the line first.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline && m_program.CycleLock().try_lock()) {
            m_program.CycleLock().unlock();
            std::this_thread::yield();
        }
    }

    // Runs the job on a thread of its own; "job ended" joins the order when it returns.
    void StartJob(CTransferJob& job) {
        ASSERT_EQ(job.Begin(m_program, m_display).code, LS_OK);
        m_jobThread = std::thread([&] {
            m_nResult = job.Execute();
            m_order.Add("job ended");
        });
    }
    int JoinJob(CTransferJob& job) {
        m_jobThread.join();
        job.End();
        return m_nResult;
    }

    CRecordingContextFake m_context;
    CEventOrder m_order;
    std::thread m_jobThread;
    int m_nResult = -1;
};

// A cancel while the read waits for a silent concentrator's cycle step ends the read there:
// before that step has spent its attempts and reported the loss.
TEST_F(MemoryReadBesideTheCycleTest, CancelEndsTheWaitForASilentCycleStep) {
    StartCycle(0, true);
    m_display.m_fnHook = [this](const std::string& strLine) {
        if (strLine == "state Oczekiwanie na rozpoczęcie transmisji ...")
            m_order.Add("job waits");
    };
    CRecordsKept writer;
    DeviceDate lastRead;
    CMemoryReadJob job(writer, lastRead);
    StartJob(job);
    EXPECT_TRUE(m_order.WaitFor("job waits", std::chrono::seconds(5)));
    job.Cancel();
    EXPECT_EQ(JoinJob(job), 0);
    EXPECT_EQ(job.LastStatus(), (LinkStatus{LS_CANCELLED, 0}));
    EXPECT_EQ(m_order.Events(),
              (std::vector<std::string>{"port opened", "job waits", "job ended"}));
    EXPECT_EQ(m_display.Lines("state").back(), "state Operacja przerwana");
    EXPECT_TRUE(writer.m_records.empty());
}

// The read comes in between two steps of a cycle that runs at full speed beside it.
TEST_F(MemoryReadBesideTheCycleTest, ReadRunsBesideARunningCycle) {
    StartCycle(30);
    CRecordsKept writer;
    DeviceDate lastRead;
    CMemoryReadJob job(writer, lastRead);
    StartJob(job);
    EXPECT_EQ(JoinJob(job), 1);
    EXPECT_EQ(writer.m_records.size(), 30u);
}

} // namespace
