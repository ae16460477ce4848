/*
 * Works out the topic prefix and, from it, the availability topic.
 */
#include "mqtt/MqttSink.h"

#include <climits>
#include <unistd.h>

std::string MqttTopicPrefix(const MqttSettings& settings) {
    if (!settings.strTopicPrefix.empty())
        return settings.strTopicPrefix;
    // Zeroed and filled one byte short, so even a cut-off name ends in a null.
    char szHost[HOST_NAME_MAX + 1] = {};
    if (gethostname(szHost, sizeof szHost - 1) != 0 || szHost[0] == '\0')
        return "orvex/localhost";
    return std::string("orvex/") + szHost;
}

std::string MqttAvailabilityTopic(const MqttSettings& settings) {
    return MqttTopicPrefix(settings) + "/status";
}
