#include "mqtt/MqttClientFactory.h"

#include "mqtt/MqttClient.h"
#include "protocol/RecordingContext.h"

std::unique_ptr<IMqttSink> MakeMqttClient(const MqttSettings& settings,
                                          IRecordingContext& context) {
    auto pClient = std::make_unique<CMqttClient>();
    // The client reports from its own thread; the context's entries may be written from any.
    MqttReporting reporting{[&context](std::string_view strText) { context.LogWarning(strText); },
                            [&context](std::string_view strText) { context.LogNote(strText); }};
    // The outbox lives in the data folder; without one there is nowhere to keep it.
    const std::string strDataPath = context.GetDataPath();
    if (strDataPath.empty()) {
        context.LogWarning("Publikowanie MQTT wyłączone: brak katalogu na pliki z danymi, w "
                           "którym czekają wiadomości do wysłania");
        return nullptr;
    }
    const std::string strOutbox = strDataPath + "/" + MQTT_OUTBOX_FOLDER;
    if (!pClient->Start(settings, strOutbox, std::move(reporting)))
        return nullptr;
    return pClient;
}
