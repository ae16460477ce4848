#pragma once
// The connection to the MQTT broker: a thread of its own that keeps the connection up, sends
// the outbox's messages in order with QoS 1 and takes each off when the broker acknowledges
// it. Whoever publishes hands the message over and goes on (Publish never waits for the
// network); the messages wait in the outbox on disk while the broker is away.
//
// Use:
//     CMqttClient client;
//     client.Start(settings, strDataPath + "/" + MQTT_OUTBOX_FOLDER, {fnWarning, fnNote});
//     client.Publish({...});          // any thread, any time
//     client.Stop();                  // publishes "offline", disconnects, ends the thread
//
// On each connection the client publishes "online" (retained) to MqttAvailabilityTopic; the
// broker publishes "offline" (retained) there as the client's last will when the connection
// breaks, and Stop publishes it before disconnecting.
//
// Problems a user can act on (host not found, connection refused, no answer, login refused,
// a server certificate that does not verify, a file that cannot be read) are reported as one
// Polish line through MqttReporting::fnWarning, once while the same cause lasts (again when
// the cause changes); the client tries again after 1 s, 2 s, 4 s ... up to 60 s, and reports
// the return to normal once through fnNote. A connection that breaks after it worked is
// simply tried again: only a failed attempt is reported. The password is read from the
// first line of the password file at each attempt (a corrected file needs no restart) and
// is never reported. A full outbox is reported when it starts dropping messages, and the
// number dropped once it has emptied (or at Stop).
//
// Threads: Start and Stop on the owner's thread; Publish and the queries from any thread. The
// reporting functions are called on the client's thread (and by Start on the caller's when the
// outbox cannot be opened); they must not call Stop.

#include "mqtt/MqttSettings.h"
#include "mqtt/MqttSink.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The outbox folder's usual name, in the data folder beside raport.log.
inline constexpr const char* MQTT_OUTBOX_FOLDER = "mqtt-outbox";

// Pauses between connection attempts: the first, doubled after each failure up to the last.
inline constexpr std::chrono::milliseconds MQTT_FIRST_PAUSE{1000};
inline constexpr std::chrono::milliseconds MQTT_PAUSE_LIMIT{60000};
// An attempt that has not been answered (connection accepted or refused) by then has failed.
inline constexpr std::chrono::milliseconds MQTT_CONNECT_TIMEOUT{30000};
inline constexpr int MQTT_KEEPALIVE_SECONDS = 30;
// Messages sent and not yet acknowledged, at most. The library goes through every message
// in flight after each acknowledgement, so a larger window costs processor time per message
// (at 1000 a fifth more than at 500, for no faster drain to a local broker); 500 still
// allows 10,000 messages per second over a link with 50 ms of round trip.
inline constexpr int MQTT_MAX_INFLIGHT = 500;
// Messages handed over and not yet in the outbox, at most; beyond it the oldest are dropped
// (only when the client's thread cannot keep up, or is not running).
inline constexpr std::size_t MQTT_HANDOVER_LIMIT = 100000;

struct MqttReporting {
    std::function<void(std::string_view)> fnWarning; // a problem (raport.log warning)
    std::function<void(std::string_view)> fnNote;    // back to normal (a plain entry)
};

class CMqttClient final : public IMqttSink {
public:
    CMqttClient();
    ~CMqttClient() override; // Stop
    CMqttClient(const CMqttClient&) = delete;
    CMqttClient& operator=(const CMqttClient&) = delete;

    // Opens the outbox in strOutboxFolder (made when missing) and starts the client's thread,
    // which connects at once. False when the outbox cannot be opened (reported) or the client
    // already runs. Messages handed over before Start go out after it.
    bool Start(const MqttSettings& settings, const std::string& strOutboxFolder,
               MqttReporting reporting);
    // Sends what it still can within a few seconds, publishes "offline" (retained),
    // disconnects and ends the thread; what the broker has not acknowledged stays in the
    // outbox for the next Start. Returns at once when not started.
    void Stop();

    void Publish(MqttMessage message) override;

    // True while the broker has accepted the connection.
    bool IsConnected() const { return m_bConnected.load(); }
    // Waits until every message handed over has been acknowledged by the broker (or dropped);
    // false when the time ran out first.
    bool WaitUntilDelivered(std::chrono::milliseconds timeout);
    // Messages dropped since Start because the outbox was full, or because more than
    // MQTT_HANDOVER_LIMIT waited to be taken into it (also while the client was not running);
    // the latter are reported as a warning each time the client's thread finds them.
    std::uint64_t DroppedCount() const { return m_nDropped.load(); }

private:
    class CSession;

    void Run(std::unique_ptr<CSession> pSession);
    void Wake();

    int m_fdWake = -1; // eventfd: Publish and Stop wake the client's thread
    std::thread m_thread;
    std::atomic<bool> m_bConnected{false};
    std::atomic<std::uint64_t> m_nDropped{0};

    // Guarded by m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_cvDelivered;
    std::vector<MqttMessage> m_handedOver;
    bool m_bStopping = false;
    bool m_bDelivered = true;             // handed-over messages all acknowledged (or dropped)
    std::uint64_t m_nHandoverDropped = 0; // not yet taken up by the client's thread
};
