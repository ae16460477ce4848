#pragma once
// Where the messages for the broker go: the publishing thread's queue. Whoever builds a
// message hands it over and goes on; the sink never waits for the network.

#include "mqtt/MqttSettings.h"

#include <string>

struct MqttMessage {
    std::string strTopic; // whole, prefix included
    std::string strPayload;
    bool bRetain = false;
};

class IMqttSink {
public:
    virtual ~IMqttSink() = default;
    // Any thread; returns at once.
    virtual void Publish(MqttMessage message) = 0;
};

// The topic prefix in use: the configured one, or "orvex/<host name>".
std::string MqttTopicPrefix(const MqttSettings& settings);
// "<prefix>/status": "online" (retained) while the program publishes, "offline" (retained,
// also as the broker's last will) when it ended or was cut off.
std::string MqttAvailabilityTopic(const MqttSettings& settings);
