#pragma once
// Turns what the concentrators do into messages for the broker: the readings of each sweep
// (every sweep, or one per recording period), each memory record as it reaches the data
// files, each concentrator's communication state, and the discovery messages of every probe
// seen present. It only formats and hands the messages to the sink, which never waits, so
// the acquisition cycles it listens to are never held up by the network.
//
// A concentrator is named by its serial number (its port for firmware that reports none), so
// nothing is sent of it until its identity is known: its first complete sweep, or the first
// memory record after get_extended_info.
//
// Threads: the observer functions are called on the concentrators' acquisition threads and a
// memory download's job thread, several at once; one lock guards what is kept per
// concentrator, and messages of one concentrator leave in the order they were made.

#include "mqtt/MqttPayload.h"
#include "mqtt/MqttSettings.h"
#include "mqtt/MqttSink.h"
#include "protocol/ConcentratorObserver.h"
#include "protocol/RecordingContext.h"

#include <map>
#include <mutex>

class CMqttPublisher : public IConcentratorObserver {
public:
    // The sink and the context outlive the publisher; the context gives the recording period.
    CMqttPublisher(IMqttSink& sink, const MqttSettings& settings, const IRecordingContext& context);

    void OnPortOpened(const CConcentrator&) override {}
    void OnCommunicationLost(const CConcentrator& concentrator, const LossReason& reason) override;
    void OnCommunicationBack(const CConcentrator&) override {}
    void OnIdentityMismatch(const CConcentrator&, int, int) override {}
    void OnCatchUpBegin(const CConcentrator&) override {}
    void OnCatchUpEnd(const CConcentrator&, int) override {}
    void OnSweep(const CConcentrator& concentrator, const ConcentratorReadings& readings,
                 std::time_t now) override;
    void OnMemoryRecord(const CConcentrator& concentrator, const LogRecord& record,
                        InputSet written) override;

private:
    // What has been said of one concentrator. Under m_mutex.
    struct Seen {
        bool bKnown = false; // device holds its identity
        MqttDevice device;
        bool bStateOk = false;
        std::time_t lastInstant = 0;
        // The kind each input's sensors were announced with (0: none), and a pressure's
        // decimals.
        std::int32_t announcedKind[INPUT_COUNT] = {};
        int announcedDecimals[INPUT_COUNT] = {};
    };

    MqttDevice DeviceOf(const CConcentrator& concentrator,
                        const ConcentratorReadings& readings) const;
    // Under m_mutex: the instant the sweep's readings are sent for, or -1 for none.
    std::time_t ReadingInstant(Seen& seen, std::time_t now) const;
    void Announce(Seen& seen, const CConcentrator& concentrator, const InputReading& reading);
    void Send(MqttMessage message) { m_sink.Publish(std::move(message)); }

    IMqttSink& m_sink;
    const IRecordingContext& m_context;
    const std::string m_strPrefix;
    const std::string m_strAvailabilityTopic;
    const bool m_bEveryReading;

    std::mutex m_mutex;
    std::map<const CConcentrator*, Seen> m_seen; // under m_mutex
};
