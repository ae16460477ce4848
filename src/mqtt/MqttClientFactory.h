#pragma once
// Where the program gets the client that carries its messages to the broker: started on the
// settings, its outbox in the data folder, its errors written through the context (raport.log,
// and the recorder's standard error). Null when no client can be had; the reason has then
// been written through the context.
//
// Threads: the user-interface thread, at start-up.

#include "mqtt/MqttSettings.h"
#include "mqtt/MqttSink.h"

#include <memory>

class IRecordingContext;

std::unique_ptr<IMqttSink> MakeMqttClient(const MqttSettings& settings, IRecordingContext& context);
