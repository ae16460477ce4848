// A concentrator whose device goes away and comes back, against the simulator: the program's
// concentrator with its acquisition cycle and data-file writer on one side, a simulated
// concentrator that is unplugged, replugged, or replaced by another on the other.
#include "RecordingContextFake.h"
#include "SimCommands.h"
#include "Simulator.h"
#include "TestFiles.h"
#include "data/DatRecord.h"
#include "data/DataFileWriter.h"
#include "protocol/Concentrator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The device clock at the start: a few seconds past a logging instant (every 15 minutes).
const std::int64_t START = CalendarSeconds({2026, 3, 10, 12, 15, 5});
constexpr auto PROMPTLY = 10s;
constexpr auto LONG_ENOUGH = 60s;

// What the concentrator tells of its connection, one text per event, in order.
class CObserverFake : public IConcentratorObserver {
public:
    void OnPortOpened(const CConcentrator&) override { Add("opened"); }
    void OnCommunicationLost(const CConcentrator&, const LossReason& reason) override {
        Add("lost: " + LossReasonText(reason));
    }
    void OnCommunicationBack(const CConcentrator&) override { Add("back"); }
    void OnIdentityMismatch(const CConcentrator&, int nKnown, int nFound) override {
        Add("other: " + std::to_string(nFound) + " for " + std::to_string(nKnown));
    }
    void OnCatchUpBegin(const CConcentrator&) override { Add("catch-up"); }
    void OnCatchUpEnd(const CConcentrator&, int nRecords) override {
        Add("caught up: " + std::to_string(nRecords));
    }

    std::vector<std::string> Events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    // Waits until the event has been told n times; false after a minute.
    bool WaitFor(const std::string& event, int n = 1) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, LONG_ENOUGH, [&] {
            return std::count(m_events.begin(), m_events.end(), event) >= n;
        });
    }

private:
    void Add(std::string event) {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
        m_cv.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::string> m_events;
};

// The program's schedule fifty times as fast: pauses of 20 ms growing to 600 ms, and a loss
// is a minute old after 1.2 s. Counts the pauses, which are the attempts to open the port.
class CFastClock : public IReconnectClock {
public:
    static constexpr int FACTOR = 50;
    TimePoint Now() override {
        const auto now = std::chrono::steady_clock::now();
        return m_origin + (now - m_origin) * FACTOR;
    }
    void Pause(std::chrono::milliseconds pause, CManualResetEvent& evClosing) override {
        evClosing.WaitFor(pause / FACTOR);
        std::lock_guard lock(m_mutex);
        ++m_nPauses;
        m_cv.notify_all();
    }

    int Pauses() const {
        std::lock_guard lock(m_mutex);
        return m_nPauses;
    }
    // Waits until n pauses have ended; false after a minute.
    bool WaitForPauses(int n) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, LONG_ENOUGH, [&] { return m_nPauses >= n; });
    }

private:
    const TimePoint m_origin = std::chrono::steady_clock::now();
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_nPauses = 0;
};

// A clock whose time moves only by the pauses it is asked for: the first pauses it is
// allowed (Allow) pass at once; the next one is held until allowed, so that a test reads the
// schedule as it stands. Once released, pauses are waited for in earnest, as the program
// does, until closing ends them.
class CVirtualClock : public IReconnectClock {
public:
    TimePoint Now() override {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    void Pause(std::chrono::milliseconds pause, CManualResetEvent& evClosing) override {
        std::unique_lock lock(m_mutex);
        const std::size_t nIndex = m_pauses.size();
        m_pauses.push_back(pause);
        m_cv.notify_all();
        m_cv.wait(lock, [&] { return nIndex < m_nAllowed || m_bReleased; });
        if (nIndex < m_nAllowed) {
            m_now += pause;
            return;
        }
        lock.unlock();
        evClosing.WaitFor(pause);
    }

    void Allow(std::size_t nPauses) {
        std::lock_guard lock(m_mutex);
        m_nAllowed = nPauses;
        m_cv.notify_all();
    }
    void Release() {
        std::lock_guard lock(m_mutex);
        m_bReleased = true;
        m_cv.notify_all();
    }
    // The pauses asked for, once there are n of them; what there is after a minute.
    std::vector<std::chrono::milliseconds> WaitForPauses(std::size_t n) {
        std::unique_lock lock(m_mutex);
        m_cv.wait_for(lock, LONG_ENOUGH, [&] { return m_pauses.size() >= n; });
        return m_pauses;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    TimePoint m_now;
    std::vector<std::chrono::milliseconds> m_pauses;
    std::size_t m_nAllowed = 0;
    bool m_bReleased = false;
};

// Releases the clock when the test ends, however it ends, so that closing the concentrator
// is not held up by a pause the test kept.
struct CReleaseAtExit {
    CVirtualClock& clock;
    ~CReleaseAtExit() { clock.Release(); }
};

// One concentrator of the program on one simulated concentrator, with folders of their own.
class CRig {
public:
    explicit CRig(IReconnectClock& clock) {
        m_context.SetDataPath(m_folder.Path());
        for (int i = 0; i < INPUT_COUNT; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "We%02d", i + 1);
            m_inputNames[i] = name;
        }
        m_concentrator.SetObserver(&m_observer);
        m_concentrator.SetReconnectClock(clock);
    }
    ~CRig() { m_concentrator.Close(); }

    std::string Port() const { return m_folder / "COM1"; }

    // The simulated concentrator (firmware 1.20, serial number 5001) with nFill records.
    CConcentratorSim* AddDevice(int nFill) {
        ConcentratorSetup setup;
        setup.strLinkPath = Port();
        setup.clock = START;
        setup.nFill = nFill;
        std::string strError;
        m_pDevice = m_sim.Add(setup, strError);
        EXPECT_NE(m_pDevice, nullptr) << strError;
        return m_pDevice;
    }
    CConcentratorSim& Device() { return *m_pDevice; }
    CSimulator& Sim() { return m_sim; }
    CConcentrator& Concentrator() { return m_concentrator; }
    CObserverFake& Observer() { return m_observer; }
    CRecordingContextFake& Context() { return m_context; }

    LinkStatus Start() {
        return m_concentrator.Start(m_context, std::make_unique<CDataFileWriter>(), "K1",
                                    m_inputNames, "COM1", Port());
    }

    void Fault(const std::vector<std::string>& words) {
        std::string strError;
        EXPECT_TRUE(m_pDevice->WithFaults([&](CFaultPlan& faults) {
            return ApplyFaultWords(words, 0, faults, strError);
        })) << strError;
    }

    void SetSerial(int nSerial) {
        m_pDevice->WithDevice(
            [nSerial](CDeviceModel& model, SimMillis) { model.SetSerial(nSerial); });
    }

    // The instants of the records in the device's memory, sorted.
    std::vector<std::time_t> MemoryInstants() {
        std::vector<std::time_t> instants =
            m_pDevice->WithDevice([](CDeviceModel& model, SimMillis) {
                std::vector<std::time_t> all;
                for (int nSlot = 0; nSlot < LOG_MEMORY_RECORDS; ++nSlot) {
                    const LogRecord& record = model.Slot(nSlot);
                    if (record.valid)
                        all.push_back(LocalSeconds(RecordDate(record)));
                }
                return all;
            });
        std::sort(instants.begin(), instants.end());
        return instants;
    }

    // The instants of the records in input 1's memory data file, sorted.
    std::vector<std::time_t> FileInstants() const {
        const std::string bytes = ReadBytes(m_folder / "K1 - We01.dat");
        std::vector<std::time_t> instants;
        for (std::size_t i = 0; i + DAT_RECORD_SIZE <= bytes.size(); i += DAT_RECORD_SIZE)
            instants.push_back(
                DecodeDatRecord(reinterpret_cast<const std::uint8_t*>(bytes.data() + i)).time);
        std::sort(instants.begin(), instants.end());
        return instants;
    }

    // Waits, within a minute, until input 1's file holds n records.
    bool WaitForRecords(std::size_t n) const {
        const auto deadline = std::chrono::steady_clock::now() + LONG_ENOUGH;
        while (FileInstants().size() < n && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        return FileInstants().size() >= n;
    }

    // Waits, within a minute, until the line has carried a whole turn through the logging
    // memory more: every slot asked for and answered once again.
    bool WaitForAMemoryTurn() const {
        // A get_log_record request and its reply carry more than 150 bytes.
        const std::uint64_t nEnough = m_pDevice->LineBytes() + LOG_MEMORY_RECORDS * 150;
        const auto deadline = std::chrono::steady_clock::now() + LONG_ENOUGH;
        while (m_pDevice->LineBytes() < nEnough && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        return m_pDevice->LineBytes() >= nEnough;
    }

    ConcentratorReadings Readings() const {
        ConcentratorReadings readings;
        m_concentrator.CopyReadings(readings);
        return readings;
    }

private:
    CTempFolder m_folder;
    CRecordingContextFake m_context;
    CObserverFake m_observer;
    std::string m_inputNames[INPUT_COUNT];
    // Simulated time stands still unless a test moves it.
    CSimulator m_sim{0.0};
    CConcentratorSim* m_pDevice = nullptr;
    // Closed first: its cycle uses everything above.
    CConcentrator m_concentrator;
};

class ReconnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
    }

    CFastClock m_clock;
};

// The cable is pulled in the middle of the memory download or of a sweep, and plugged back
// 3 s later; meanwhile the concentrator logs an hour (four records). The cycle opens the port
// again, starts over from get_id, and every record reaches the file once.
TEST_F(ReconnectTest, UnplugAndReplugLosesNoRecordAndWritesNoneTwice) {
    const struct Case {
        const char* kind;
        int nFill;
        std::vector<std::string> events;
    } cases[] = {
        // While the memory is caught up with after the start: the catch-up goes on.
        {"memory",
         600,
         {"opened", "catch-up", "lost: urządzenie odłączone", "opened", "back", "caught up: 604"}},
        // Afterwards, when the memory is read a chunk at a time between sweeps.
        {"sweep",
         300,
         {"opened", "catch-up", "caught up: 300", "lost: urządzenie odłączone", "opened", "back"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CRig rig(m_clock);
        ASSERT_NE(rig.AddDevice(c.nFill), nullptr);
        ASSERT_EQ(rig.Start(), (LinkStatus{LS_OK, 0}));
        if (c.nFill == 600)
            ASSERT_TRUE(rig.WaitForRecords(100));
        else
            ASSERT_TRUE(rig.Observer().WaitFor("caught up: 300"));
        rig.Fault({"unplug", c.kind, "3s"});
        ASSERT_TRUE(rig.Observer().WaitFor("lost: urządzenie odłączone"));
        EXPECT_FALSE(rig.Readings().bCommunicationOk);
        rig.Sim().Clock().Skip(60 * 60 * 1000);

        ASSERT_TRUE(rig.Observer().WaitFor("back"));
        ASSERT_TRUE(rig.WaitForRecords(static_cast<std::size_t>(c.nFill) + 4));
        // One more turn through the memory finds nothing more to write.
        ASSERT_TRUE(rig.WaitForAMemoryTurn());
        const std::vector<std::time_t> file = rig.FileInstants();
        EXPECT_EQ(std::adjacent_find(file.begin(), file.end()), file.end()) << "a record twice";
        EXPECT_EQ(file, rig.MemoryInstants());
        EXPECT_EQ(file.size(), static_cast<std::size_t>(c.nFill) + 4);
        rig.Concentrator().Close();
        EXPECT_EQ(rig.Observer().Events(), c.events);
        // The 3 s are two and a half minutes on the test's clock: a warning, then a note.
        EXPECT_EQ(rig.Context().Warnings(),
                  std::vector<std::string>{
                      "Brak łączności z COM1 \"K1\" od ponad minuty: brak urządzenia"});
        EXPECT_EQ(rig.Context().Notes(),
                  std::vector<std::string>{"Łączność z COM1 \"K1\" przywrócona"});
    }
}

// A port missing at start: reported by the caller with the start's status, so the observer
// hears of no loss; the concentrator stays in the list and records once the device is there.
TEST_F(ReconnectTest, PortMissingAtStartIsRecordedOnceItAppears) {
    CRig rig(m_clock);
    EXPECT_EQ(rig.Start(), (LinkStatus{LS_PORT_ERROR, ENOENT}));
    EXPECT_TRUE(rig.Concentrator().IsStarted());
    EXPECT_FALSE(rig.Readings().bCommunicationOk);
    ASSERT_NE(rig.AddDevice(20), nullptr);
    ASSERT_TRUE(rig.Observer().WaitFor("caught up: 20"));
    EXPECT_EQ(rig.FileInstants(), rig.MemoryInstants());
    rig.Concentrator().Close();
    EXPECT_EQ(rig.Observer().Events(),
              (std::vector<std::string>{"opened", "back", "catch-up", "caught up: 20"}));
}

// Two adapters swap their names: the reopened port answers with another serial number.
// Nothing of that concentrator is written, it is let go and tried again, and the event log
// names both numbers once. When the right one is back, its records of the meantime are.
TEST_F(ReconnectTest, AnotherConcentratorOnTheReopenedPortIsNotRecorded) {
    CRig rig(m_clock);
    ASSERT_NE(rig.AddDevice(30), nullptr);
    ASSERT_EQ(rig.Start(), (LinkStatus{LS_OK, 0}));
    ASSERT_TRUE(rig.Observer().WaitFor("caught up: 30"));
    rig.Device().Unplug();
    ASSERT_TRUE(rig.Observer().WaitFor("lost: urządzenie odłączone"));
    // Another concentrator, with four records the first one never had.
    rig.SetSerial(7777);
    rig.Sim().Clock().Skip(60 * 60 * 1000);
    rig.Device().Replug();
    ASSERT_TRUE(rig.Observer().WaitFor("other: 7777 for 5001"));
    // Two attempts more: it is let go each time instead of being recorded.
    ASSERT_TRUE(m_clock.WaitForPauses(m_clock.Pauses() + 2));
    EXPECT_EQ(rig.FileInstants().size(), 30u);
    const ConcentratorReadings readings = rig.Readings();
    EXPECT_FALSE(readings.bCommunicationOk);
    EXPECT_EQ(readings.serial, 5001);
    EXPECT_EQ(rig.Context().CountWarnings(
                  "Na porcie COM1 koncentrator nr 7777 zamiast nr 5001 (\"K1\"); jego dane nie "
                  "są zapisywane"),
              1);

    rig.Device().Unplug();
    rig.SetSerial(5001);
    rig.Device().Replug();
    ASSERT_TRUE(rig.Observer().WaitFor("back"));
    ASSERT_TRUE(rig.WaitForRecords(34));
    ASSERT_TRUE(rig.WaitForAMemoryTurn());
    EXPECT_EQ(rig.FileInstants(), rig.MemoryInstants());
    rig.Concentrator().Close();
    EXPECT_EQ(rig.Observer().Events(),
              (std::vector<std::string>{"opened", "catch-up", "caught up: 30",
                                        "lost: urządzenie odłączone", "opened",
                                        "other: 7777 for 5001", "back"}));
}

// The pause before each attempt doubles from 1 s up to 30 s; the warning falls due in the
// middle of a pause, at one minute; once the concentrator answers, the log says so and the
// next loss starts again at 1 s.
TEST_F(ReconnectTest, PauseGrowsToItsLimitAndALongLossIsLoggedOnce) {
    using ms = std::chrono::milliseconds;
    CVirtualClock clock;
    clock.Allow(9);
    CRig rig(clock);
    const CReleaseAtExit release{clock};
    EXPECT_EQ(rig.Start(), (LinkStatus{LS_PORT_ERROR, ENOENT}));
    EXPECT_EQ(clock.WaitForPauses(10),
              (std::vector<ms>{ms(1000), ms(2000), ms(4000), ms(8000), ms(16000), ms(29000),
                               ms(1000), ms(30000), ms(30000), ms(30000)}));
    EXPECT_EQ(
        rig.Context().Warnings(),
        std::vector<std::string>{"Brak łączności z COM1 \"K1\" od ponad minuty: brak urządzenia"});
    EXPECT_TRUE(rig.Context().Notes().empty());

    ASSERT_NE(rig.AddDevice(0), nullptr);
    clock.Allow(10);
    ASSERT_TRUE(rig.Observer().WaitFor("back"));
    EXPECT_EQ(rig.Context().Notes(),
              std::vector<std::string>{"Łączność z COM1 \"K1\" przywrócona"});
    rig.Device().Unplug();
    EXPECT_EQ(clock.WaitForPauses(11).back(), ms(1000));
    EXPECT_EQ(rig.Context().Warnings().size(), 1u);
}

// A clock whose pauses last an hour, and which says when one begins.
class CHourClock : public IReconnectClock {
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
    void Pause(std::chrono::milliseconds, CManualResetEvent& evClosing) override {
        m_pausing.Set();
        evClosing.WaitFor(std::chrono::hours(1));
    }
    CManualResetEvent m_pausing;
};

TEST_F(ReconnectTest, CloseDuringThePauseReturnsAtOnce) {
    CHourClock clock;
    CRig rig(clock);
    EXPECT_EQ(rig.Start(), (LinkStatus{LS_PORT_ERROR, ENOENT}));
    ASSERT_TRUE(clock.m_pausing.WaitFor(LONG_ENOUGH));
    auto closing = std::async(std::launch::async, [&] { return rig.Concentrator().Close(); });
    ASSERT_EQ(closing.wait_for(PROMPTLY), std::future_status::ready);
    EXPECT_EQ(closing.get(), (LinkStatus{LS_OK, 0}));
    EXPECT_FALSE(rig.Concentrator().IsStarted());
}

} // namespace
