// The client comes with its own change; until then publishing is switched on in vain, and
// says so once.
#include "mqtt/MqttClientFactory.h"

#include "protocol/RecordingContext.h"

std::unique_ptr<IMqttSink> MakeMqttClient(const MqttSettings&, IRecordingContext& context) {
    context.LogWarning("Publikowanie MQTT włączone, ale ten program zbudowano bez klienta MQTT");
    return nullptr;
}
