// orvexd recording a simulated concentrator and publishing to a real mosquitto broker: what a
// subscriber on "#" receives matches the concentrator, and nothing is lost or repeated while
// the broker is away or orvexd itself restarts with messages in its outbox.
#include "MosquittoBroker.h"
#include "MqttTesting.h"
#include "PayloadField.h"
#include "RecorderProcess.h"
#include "Simulator.h"
#include "TestFiles.h"
#include "config/CodePage.h"
#include "mqtt/MqttPayload.h"
#include "protocol/ValueText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int SERIAL = 5001;
constexpr int FILL = 5;
constexpr const char* STATUS_TOPIC = "orvex/test/status";

std::vector<std::string> Times(const std::vector<ReceivedMessage>& messages) {
    std::vector<std::string> times;
    for (const ReceivedMessage& message : messages)
        times.push_back(Field(message.strPayload, "time"));
    return times;
}

std::string ReadingTopic(int nInput) {
    return "orvex/test/" + std::to_string(SERIAL) + "/" + std::to_string(nInput) + "/reading";
}

class MqttRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (MosquittoProgram().empty())
            GTEST_SKIP() << "mosquitto is not installed (scripts/install-deps installs it)";
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
        std::filesystem::create_directories(m_folder / "broker");
        ASSERT_TRUE(m_broker.Start()) << ReadBytes(m_broker.LogFile());

        // The device's time stands still: its memory and its readings stay as the test read
        // them.
        ConcentratorSetup setup;
        setup.strLinkPath = m_folder / "COM1";
        setup.clock = CalendarSeconds({2026, 3, 10, 12, 15, 5});
        setup.nFill = FILL;
        setup.config.nSerial = SERIAL;
        std::string strError;
        m_pDevice = m_sim.Add(setup, strError);
        ASSERT_NE(m_pDevice, nullptr) << strError;

        // PC-side readings once a second, so that the tests see many in a short time.
        WriteBytes(m_recorder.Config(), RecorderConfig(m_folder / "dane", {setup.strLinkPath}, 1) +
                                            "[Mqtt]\r\nEnabled=1\r\nHost=127.0.0.1\r\nPort=" +
                                            std::to_string(m_broker.Port()) +
                                            "\r\nTopicPrefix=orvex/test\r\n");
        // A session the broker keeps: what arrives while the subscriber is away waits for it.
        m_pSubscriber = std::make_unique<CTestSubscriber>(m_broker.Port(), "#", "orvex-e2e");
        ASSERT_TRUE(m_pSubscriber->WaitSubscribed());
    }

    void StartRecorder() { m_recorder.Start({"TZ=Europe/Warsaw", "NOTIFY_SOCKET"}); }
    // Waits for nCount sweeps' readings (input 16's come last in each).
    bool WaitForReadings(std::size_t nCount) {
        return m_pSubscriber->WaitForCount(ReadingTopic(INPUT_COUNT), nCount, 60s);
    }
    // Ends orvexd; it sends what it can and says "offline" last.
    void StopRecorder() {
        EXPECT_EQ(m_recorder.Stop(), 0);
        EXPECT_TRUE(m_pSubscriber->WaitFor([](const std::vector<ReceivedMessage>& messages) {
            return !messages.empty() && messages.back().strTopic == STATUS_TOPIC &&
                   messages.back().strPayload == "offline";
        }));
    }
    // The instants of the lines of input k's PC-side text file, as the messages write them.
    std::vector<std::string> FileInstants(int k) {
        char szSuffix[32];
        std::snprintf(szSuffix, sizeof szSuffix, "We%02d (PC).txt", k);
        std::vector<std::string> instants;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder / "dane")) {
            if (!entry.path().string().ends_with(szSuffix))
                continue;
            std::istringstream text(ReadBytes(entry.path()));
            std::string strLine;
            std::getline(text, strLine); // the header
            // "2026.03.10 12:00:00" as "2026-03-10T12:00:00".
            while (std::getline(text, strLine)) {
                std::string strTime = strLine.substr(0, 19);
                std::replace(strTime.begin(), strTime.end(), '.', '-');
                strTime[10] = 'T';
                instants.push_back(strTime);
            }
        }
        return instants;
    }
    // Every input's readings arrived once each and in order: their times are the lines of
    // the input's PC-side text file, which orvexd writes at the same instants.
    void ExpectEveryReadingOnceInOrder() {
        for (int k = 1; k <= INPUT_COUNT; ++k) {
            SCOPED_TRACE(k);
            std::vector<std::string> times;
            for (const std::string& strTime : Times(m_pSubscriber->On(ReadingTopic(k))))
                times.push_back(strTime.substr(1, 19));
            EXPECT_GE(times.size(), 3u);
            EXPECT_EQ(times, FileInstants(k));
        }
    }

    CTempFolder m_folder;
    CMosquittoBroker m_broker{m_folder / "broker"};
    CSimulator m_sim{0.0};
    CConcentratorSim* m_pDevice = nullptr;
    std::unique_ptr<CTestSubscriber> m_pSubscriber;
    CRecorderProcess m_recorder{ORVEXD_PATH, m_folder.Path()};
};

TEST_F(MqttRecorderTest, PublishesDiscoveryReadingsAndEachMemoryRecordOnce) {
    StartRecorder();
    const std::string strRecord3 = "orvex/test/5001/3/record";
    ASSERT_TRUE(m_pSubscriber->WaitForCount("orvex/test/5001/16/record", FILL, 60s));
    ASSERT_TRUE(WaitForReadings(3));
    StopRecorder();
    const std::vector<ReceivedMessage> status = m_pSubscriber->On(STATUS_TOPIC);
    EXPECT_EQ(status.front().strPayload, "online");
    ExpectEveryReadingOnceInOrder();

    // Discovery of each probe's three quantities, once each, kept by the broker for whoever
    // comes later.
    std::set<std::string> discovery;
    m_pSubscriber->WaitFor([&](const std::vector<ReceivedMessage>& messages) {
        for (const ReceivedMessage& message : messages) {
            if (message.strTopic.starts_with("homeassistant/")) {
                EXPECT_TRUE(discovery.insert(message.strTopic).second) << message.strTopic;
            }
        }
        return true;
    });
    EXPECT_EQ(discovery.size(), 3u * INPUT_COUNT);
    CTestSubscriber late(m_broker.Port(), "homeassistant/#");
    ASSERT_TRUE(late.WaitFor([&](const std::vector<ReceivedMessage>& messages) {
        return messages.size() >= discovery.size();
    }));
    const std::vector<ReceivedMessage> kept =
        late.On("homeassistant/sensor/orvex_5001_3_temperature/config");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].bRetain);
    EXPECT_NE(kept[0].strPayload.find("\"unique_id\":\"orvex_5001_3_temperature\""),
              std::string::npos)
        << kept[0].strPayload;

    // Each memory record once per input, with the concentrator's time and values.
    struct Slot {
        std::string strTime;
        std::string strTemperature;
    };
    const std::vector<Slot> memory = m_pDevice->WithDevice([](CDeviceModel& model, SimMillis) {
        std::vector<Slot> slots;
        for (int nSlot = 0; nSlot < LOG_MEMORY_RECORDS; ++nSlot)
            if (model.Slot(nSlot).valid)
                slots.push_back({'"' + IsoLocalTime(RecordDate(model.Slot(nSlot))) + '"',
                                 TenthsText(model.Slot(nSlot).entries[2].t1, '.')});
        return slots;
    });
    ASSERT_EQ(memory.size(), static_cast<std::size_t>(FILL));
    for (int k = 1; k <= INPUT_COUNT; ++k) {
        SCOPED_TRACE(k);
        const std::string strTopic = "orvex/test/5001/" + std::to_string(k) + "/record";
        std::multiset<std::string> times;
        for (const ReceivedMessage& message : m_pSubscriber->On(strTopic)) {
            EXPECT_EQ(Field(message.strPayload, "serial"), "5001");
            EXPECT_EQ(Field(message.strPayload, "input"), std::to_string(k));
            times.insert(Field(message.strPayload, "time"));
        }
        std::multiset<std::string> expected;
        for (const Slot& slot : memory)
            expected.insert(slot.strTime);
        EXPECT_EQ(times, expected);
    }
    std::map<std::string, std::string> temperatures; // by time
    for (const ReceivedMessage& message : m_pSubscriber->On(strRecord3))
        temperatures[Field(message.strPayload, "time")] = Field(message.strPayload, "temperature");
    for (const Slot& slot : memory)
        EXPECT_EQ(temperatures[slot.strTime], slot.strTemperature) << slot.strTime;

    // The readings carry the device's values.
    const std::string strProbe = m_pDevice->WithDevice([](CDeviceModel& model, SimMillis nNow) {
        const ProbeSample s = model.Reading(2, nNow);
        return TenthsText(s.t, '.') + " " + TenthsText(s.rh, '.');
    });
    const std::string strReading = m_pSubscriber->On(ReadingTopic(3)).back().strPayload;
    EXPECT_EQ(Field(strReading, "serial"), "5001");
    EXPECT_EQ(Field(strReading, "temperature") + " " + Field(strReading, "humidity"), strProbe);
}

TEST_F(MqttRecorderTest, BrokerAwayWhileRecordingLosesAndRepeatsNothing) {
    StartRecorder();
    ASSERT_TRUE(WaitForReadings(2));
    // The broker stopped takes back nothing the subscriber already acknowledged.
    ASSERT_TRUE(m_pSubscriber->Sync());
    m_broker.Stop();
    const std::string strErrors = m_recorder.ErrorFile();
    // orvexd goes on recording; it reports the broker gone once it has tried again.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (ReadBytes(strErrors).find("odmawia połączenia") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    ASSERT_NE(ReadBytes(strErrors).find("odmawia połączenia"), std::string::npos)
        << ReadBytes(strErrors);
    const std::size_t nBefore = m_pSubscriber->On(ReadingTopic(INPUT_COUNT)).size();
    ASSERT_TRUE(m_broker.Start());
    // Readings of the time away, then new ones.
    ASSERT_TRUE(WaitForReadings(nBefore + 6));
    StopRecorder();
    ExpectEveryReadingOnceInOrder();
}

TEST_F(MqttRecorderTest, RestartedRecorderDeliversItsOutboxAndSaysOfflineAtTheEnd) {
    StartRecorder();
    ASSERT_TRUE(WaitForReadings(2));
    ASSERT_TRUE(m_pSubscriber->Sync());
    m_broker.Stop();
    // Readings pile up in the outbox on disk while the broker is away.
    const std::size_t nDelivered = m_pSubscriber->On(ReadingTopic(INPUT_COUNT)).size();
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (FileInstants(INPUT_COUNT).size() < nDelivered + 3 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    ASSERT_GE(FileInstants(INPUT_COUNT).size(), nDelivered + 3);
    EXPECT_EQ(m_recorder.Stop(), 0);
    // A restart within the same second would rightly send that second's readings again
    // (the data file keeps one line): the new run begins in the next.
    std::this_thread::sleep_until(std::chrono::system_clock::from_time_t(std::time(nullptr) + 1));

    ASSERT_TRUE(m_broker.Start());
    StartRecorder();
    ASSERT_TRUE(WaitForReadings(nDelivered + 10));
    StopRecorder();
    ExpectEveryReadingOnceInOrder();
    // The memory records went once: the restart found them in the data files.
    EXPECT_EQ(m_pSubscriber->On("orvex/test/5001/1/record").size(), static_cast<std::size_t>(FILL));

    // "offline" stays for whoever comes later.
    CTestSubscriber late(m_broker.Port(), STATUS_TOPIC);
    ASSERT_TRUE(late.WaitForCount(STATUS_TOPIC, 1));
    EXPECT_EQ(late.On(STATUS_TOPIC).front().strPayload, "offline");
    EXPECT_TRUE(late.On(STATUS_TOPIC).front().bRetain);
}

// SIGHUP with [Mqtt] edited takes it over while recording goes on: the client under the old
// prefix says "offline" and a new one publishes under the new prefix; switched off, the last
// says "offline" too, and raport.log names each change.
TEST_F(MqttRecorderTest, ReloadTakesOverChangedPublishing) {
    StartRecorder();
    ASSERT_TRUE(WaitForReadings(2));
    std::string config = ReadBytes(m_recorder.Config());
    const auto edit = [&](const std::string& strFrom, const std::string& strTo) {
        Replace(config, strFrom, strTo);
        WriteBytes(m_recorder.Config(), config);
        kill(m_recorder.Pid(), SIGHUP);
    };
    const auto lastStatus = [this](const std::string& strTopic, const std::string& strPayload) {
        return m_pSubscriber->WaitFor([&](const std::vector<ReceivedMessage>& messages) {
            for (auto it = messages.rbegin(); it != messages.rend(); ++it)
                if (it->strTopic == strTopic)
                    return it->strPayload == strPayload;
            return false;
        });
    };
    const auto log = [this] { return Utf8FromCp1250(ReadBytes(m_folder / "dane/raport.log")); };

    edit("TopicPrefix=orvex/test", "TopicPrefix=orvex/other");
    EXPECT_TRUE(lastStatus(STATUS_TOPIC, "offline"));
    EXPECT_TRUE(lastStatus("orvex/other/status", "online"));
    EXPECT_TRUE(m_pSubscriber->WaitForCount("orvex/other/5001/16/reading", 2, 30s));
    EXPECT_NE(log().find(": publikowanie MQTT zmienione: TopicPrefix\t"), std::string::npos)
        << log();

    edit("Enabled=1", "Enabled=0");
    EXPECT_TRUE(lastStatus("orvex/other/status", "offline"));
    EXPECT_NE(log().find(": publikowanie MQTT wyłączone\t"), std::string::npos) << log();
    EXPECT_EQ(m_recorder.Stop(), 0);
}

// Publishing that could not start (its password file missing) is tried again by a reload
// of the same file once the file is there; a new data folder takes a new client, whose
// outbox lies in the new folder.
TEST_F(MqttRecorderTest, ReloadRetriesPublishingAndFollowsTheDataFolder) {
    const std::string strPasswordFile = m_folder / "password";
    std::string config =
        ReadBytes(m_recorder.Config()) + "User=orvex\r\nPasswordFile=" + strPasswordFile + "\r\n";
    WriteBytes(m_recorder.Config(), config);
    StartRecorder();
    const auto log = [this](const std::string& strFolder) {
        return Utf8FromCp1250(ReadBytes(m_folder / (strFolder + "/raport.log")));
    };
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (log("dane").find("Publikowanie MQTT wyłączone") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    ASSERT_NE(log("dane").find("Publikowanie MQTT wyłączone"), std::string::npos) << log("dane");

    WriteBytes(strPasswordFile, "secret\n");
    chmod(strPasswordFile.c_str(), 0600);
    kill(m_recorder.Pid(), SIGHUP);
    ASSERT_TRUE(m_pSubscriber->WaitForCount(STATUS_TOPIC, 1));
    EXPECT_EQ(m_pSubscriber->On(STATUS_TOPIC).back().strPayload, "online");
    EXPECT_NE(log("dane").find(": bez zmian\t"), std::string::npos) << log("dane");

    const auto at = config.find("Path=");
    config.replace(at, config.find("\r\n", at) - at, "Path=" + m_folder / "nowe");
    WriteBytes(m_recorder.Config(), config);
    kill(m_recorder.Pid(), SIGHUP);
    ASSERT_TRUE(m_pSubscriber->WaitForCount(STATUS_TOPIC, 3));
    const auto status = m_pSubscriber->On(STATUS_TOPIC);
    EXPECT_EQ(status[1].strPayload, "offline");
    EXPECT_EQ(status[2].strPayload, "online");
    EXPECT_TRUE(std::filesystem::is_directory(m_folder / "nowe/mqtt-outbox"));
    StopRecorder();
}

} // namespace
