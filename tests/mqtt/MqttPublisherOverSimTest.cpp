// The publisher fed by the program's concentrator against a simulated one: every memory record
// the download copies reaches the sink once per input with the concentrator's time, readings
// leave at every sweep or once per recording period, the discovery messages describe every
// probe present, and the communication state follows an unplugged cable.
#include "PayloadField.h"
#include "RecordingContextFake.h"
#include "SimCommands.h"
#include "Simulator.h"
#include "TestFiles.h"
#include "app/ObserverFanOut.h"
#include "data/DataFileWriter.h"
#include "mqtt/MqttPublisher.h"
#include "protocol/Concentrator.h"
#include "protocol/ValueText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::int64_t START = CalendarSeconds({2026, 3, 10, 12, 15, 5});
constexpr auto LONG_ENOUGH = 60s;
constexpr int SERIAL = 5001;
constexpr int FILL = 30;
constexpr int ABSENT_INPUT = 5;
constexpr int SHORTED_INPUT = 6;

// Keeps every message, in the order handed over.
class CCapturingSink : public IMqttSink {
public:
    void Publish(MqttMessage message) override {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(std::move(message));
        m_cv.notify_all();
    }
    std::vector<MqttMessage> Messages() const {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    // Waits, within a minute, until the messages satisfy the test.
    bool WaitUntil(const std::function<bool(const std::vector<MqttMessage>&)>& test) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, LONG_ENOUGH, [&] { return test(m_messages); });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<MqttMessage> m_messages;
};

// Counts the sweeps, so that a test knows some have passed.
class CSweepCounter : public IConcentratorObserver {
public:
    void OnPortOpened(const CConcentrator&) override {}
    void OnCommunicationLost(const CConcentrator&, const LossReason&) override {}
    void OnCommunicationBack(const CConcentrator&) override {}
    void OnIdentityMismatch(const CConcentrator&, int, int) override {}
    void OnCatchUpBegin(const CConcentrator&) override {}
    void OnCatchUpEnd(const CConcentrator&, int) override {}
    void OnSweep(const CConcentrator&, const ConcentratorReadings&, std::time_t) override {
        std::lock_guard lock(m_mutex);
        ++m_nSweeps;
        m_cv.notify_all();
    }
    int Sweeps() const {
        std::lock_guard lock(m_mutex);
        return m_nSweeps;
    }
    bool WaitFor(int nSweeps) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, LONG_ENOUGH, [&] { return m_nSweeps >= nSweeps; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_nSweeps = 0;
};

std::size_t CountWith(const std::vector<MqttMessage>& messages, const std::string& strPart) {
    return static_cast<std::size_t>(
        std::count_if(messages.begin(), messages.end(), [&](const MqttMessage& m) {
            return m.strTopic.find(strPart) != std::string::npos;
        }));
}

class MqttPublisherOverSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
        m_context.SetDataPath(m_folder.Path());
        m_context.m_nLogPeriod = 60;
        for (int i = 0; i < INPUT_COUNT; ++i)
            m_inputNames[i] = DefaultInputName(i);
        m_now = LocalSeconds({2026, 3, 10, 12, 0, 37});
        m_concentrator.SetPcClock([this] { return m_now.load(); });
    }
    void TearDown() override { m_concentrator.Close(); }

    // Firmware 1.20 with two pressure inputs, an absent and a short-circuited probe, and FILL
    // records in its memory; the publisher and the sweep counter listen.
    void Start(bool bEveryReading) {
        ConcentratorSetup setup;
        setup.strLinkPath = m_folder / "COM1";
        setup.clock = START;
        setup.nFill = FILL;
        setup.config.nSerial = SERIAL;
        setup.config.nPressureInputs = 2;
        setup.config.probes[ABSENT_INPUT].bPresent = false;
        setup.config.probes[SHORTED_INPUT].bShortCircuit = true;
        std::string strError;
        m_pDevice = m_sim.Add(setup, strError);
        ASSERT_NE(m_pDevice, nullptr) << strError;

        MqttSettings settings;
        settings.strTopicPrefix = "orvex/test";
        settings.bEveryReading = bEveryReading;
        m_pPublisher = std::make_unique<CMqttPublisher>(m_sink, settings, m_context);
        m_observers.Add(m_pPublisher.get());
        m_observers.Add(&m_sweeps);
        m_concentrator.SetObserver(&m_observers);
        ASSERT_EQ(m_concentrator.Start(m_context, std::make_unique<CDataFileWriter>(), "K1",
                                       m_inputNames, "COM1", setup.strLinkPath),
                  (LinkStatus{LS_OK, 0}));
    }

    // The times of the records in the device's memory, as the messages write them.
    std::set<std::string> MemoryTimes() {
        return m_pDevice->WithDevice([](CDeviceModel& model, SimMillis) {
            std::set<std::string> times;
            for (int nSlot = 0; nSlot < LOG_MEMORY_RECORDS; ++nSlot) {
                if (model.Slot(nSlot).valid)
                    times.insert(IsoLocalTime(RecordDate(model.Slot(nSlot))));
            }
            return times;
        });
    }

    CTempFolder m_folder;
    CRecordingContextFake m_context;
    std::string m_inputNames[INPUT_COUNT];
    std::atomic<std::time_t> m_now{0};
    CCapturingSink m_sink;
    CSweepCounter m_sweeps;
    std::unique_ptr<CMqttPublisher> m_pPublisher;
    CObserverFanOut m_observers;
    // Simulated time stands still unless a test moves it.
    CSimulator m_sim{0.0};
    CConcentratorSim* m_pDevice = nullptr;
    // Closed first: its cycle uses everything above.
    CConcentrator m_concentrator;
};

TEST_F(MqttPublisherOverSimTest, MemoryRecordsAndReadingsAtThePeriodReachTheSinkOnce) {
    Start(false);
    const std::size_t nRecordMessages = FILL * INPUT_COUNT;
    ASSERT_TRUE(m_sink.WaitUntil([&](const std::vector<MqttMessage>& messages) {
        return CountWith(messages, "/record") >= nRecordMessages &&
               CountWith(messages, "/reading") >= INPUT_COUNT;
    }));
    // More sweeps while the PC clock stands within the period send no more readings.
    ASSERT_TRUE(m_sweeps.WaitFor(m_sweeps.Sweeps() + 3));
    std::vector<MqttMessage> messages = m_sink.Messages();
    EXPECT_EQ(CountWith(messages, "/reading"), static_cast<std::size_t>(INPUT_COUNT));

    // Each record of the memory once per input, with the concentrator's time.
    const std::set<std::string> memoryTimes = MemoryTimes();
    ASSERT_EQ(memoryTimes.size(), static_cast<std::size_t>(FILL));
    std::map<std::string, std::multiset<std::string>> recordTimes; // by topic
    for (const MqttMessage& m : messages) {
        if (m.strTopic.ends_with("/record")) {
            EXPECT_FALSE(m.bRetain);
            recordTimes[m.strTopic].insert(Field(m.strPayload, "time"));
        }
    }
    ASSERT_EQ(recordTimes.size(), static_cast<std::size_t>(INPUT_COUNT));
    for (const auto& [topic, times] : recordTimes) {
        SCOPED_TRACE(topic);
        std::set<std::string> quoted;
        for (const std::string& time : memoryTimes)
            quoted.insert('"' + time + '"');
        EXPECT_EQ(std::set<std::string>(times.begin(), times.end()), quoted);
        EXPECT_EQ(times.size(), quoted.size()) << "a record twice";
    }

    // The state before the first readings, once, retained.
    const auto state = std::find_if(messages.begin(), messages.end(), [](const MqttMessage& m) {
        return m.strTopic == "orvex/test/5001/state";
    });
    ASSERT_NE(state, messages.end());
    EXPECT_TRUE(state->bRetain);
    EXPECT_EQ(Field(state->strPayload, "communication"), "\"ok\"");
    EXPECT_EQ(CountWith(messages, "/state"), 1u);
    const auto firstReading =
        std::find_if(messages.begin(), messages.end(),
                     [](const MqttMessage& m) { return m.strTopic.ends_with("/reading"); });
    EXPECT_LT(state, firstReading);

    // The readings of the sweep carry the start of the period and the simulator's values.
    const InputReading probe = m_pDevice->WithDevice([](CDeviceModel& model, SimMillis nNow) {
        const ProbeSample s = model.Reading(2, nNow);
        InputReading r;
        r.t = s.t;
        r.rh = s.rh;
        return r;
    });
    std::map<std::string, std::string> readings; // payload by topic
    for (const MqttMessage& m : messages) {
        if (m.strTopic.ends_with("/reading"))
            readings[m.strTopic] = m.strPayload;
    }
    ASSERT_EQ(readings.size(), static_cast<std::size_t>(INPUT_COUNT));
    const std::string& input3 = readings["orvex/test/5001/3/reading"];
    EXPECT_EQ(Field(input3, "time"), "\"2026-03-10T12:00:00+01:00\"");
    EXPECT_EQ(Field(input3, "temperature"), TenthsText(probe.t, '.'));
    EXPECT_EQ(Field(input3, "humidity"), TenthsText(probe.rh, '.'));
    EXPECT_EQ(Field(readings["orvex/test/5001/1/reading"], "kind"), "\"pressure\"");
    EXPECT_EQ(Field(readings["orvex/test/5001/6/reading"], "status"), "\"absent\"");
    EXPECT_EQ(Field(readings["orvex/test/5001/7/reading"], "status"), "\"short_circuit\"");

    // Discovery of each present probe's quantities, retained, each once.
    std::set<std::string> discovery;
    for (const MqttMessage& m : messages) {
        if (m.strTopic.starts_with("homeassistant/")) {
            EXPECT_TRUE(m.bRetain);
            EXPECT_TRUE(discovery.insert(m.strTopic).second) << m.strTopic;
        }
    }
    EXPECT_EQ(discovery.size(), 2u + 3u * (INPUT_COUNT - 2 - 2));
    EXPECT_TRUE(discovery.contains("homeassistant/sensor/orvex_5001_1_pressure/config"));
    EXPECT_TRUE(discovery.contains("homeassistant/sensor/orvex_5001_3_dew_point/config"));
    EXPECT_FALSE(discovery.contains("homeassistant/sensor/orvex_5001_6_temperature/config"));

    // The next period: the first sweep at or after its start sends the readings again.
    m_now = m_now + 60;
    ASSERT_TRUE(m_sink.WaitUntil([](const std::vector<MqttMessage>& all) {
        return CountWith(all, "/reading") >= 2 * INPUT_COUNT;
    }));
    messages = m_sink.Messages();
    EXPECT_EQ(Field(messages.back().strPayload, "time"), "\"2026-03-10T12:01:00+01:00\"");
}

TEST_F(MqttPublisherOverSimTest, EverySweepIsSentAndTheStateFollowsTheCable) {
    Start(true);
    ASSERT_TRUE(m_sweeps.WaitFor(3));
    ASSERT_TRUE(m_sink.WaitUntil([](const std::vector<MqttMessage>& messages) {
        return CountWith(messages, "/reading") >= 3 * INPUT_COUNT;
    }));

    std::string strError;
    ASSERT_TRUE(m_pDevice->WithFaults([&](CFaultPlan& faults) {
        return ApplyFaultWords({"unplug", "sweep", "2s"}, 0, faults, strError);
    })) << strError;
    const auto States = [](const std::vector<MqttMessage>& messages) {
        std::vector<std::string> states;
        for (const MqttMessage& m : messages) {
            if (m.strTopic == "orvex/test/5001/state")
                states.push_back(Field(m.strPayload, "communication") + " " +
                                 Field(m.strPayload, "reason"));
        }
        return states;
    };
    ASSERT_TRUE(m_sink.WaitUntil(
        [&](const std::vector<MqttMessage>& messages) { return States(messages).size() >= 3; }));
    EXPECT_EQ(States(m_sink.Messages()),
              (std::vector<std::string>{"\"ok\" null", "\"lost\" \"urządzenie odłączone\"",
                                        "\"ok\" null"}));
}

} // namespace
