#pragma once
// The messages sent to the broker, as topics and JSON texts: the readings of a sweep, the
// records of the logging memory, a concentrator's communication state, and the discovery
// messages that let Home Assistant show every probe without hand configuration.
//
// Topics, under the prefix (MqttTopicPrefix) and the concentrator's key (its serial number,
// or its port name, "COM1", for firmware that reports none):
//   <prefix>/<key>/<input>/reading   a reading of input 1-16 taken by the PC (not retained)
//   <prefix>/<key>/<input>/record    a record of the concentrator's logging memory
//   <prefix>/<key>/state             communication "ok" or "lost" (retained)
//   homeassistant/sensor/<unique id>/config   discovery (retained)
// Times are ISO 8601 local times with their UTC offset; values are numbers in the units and
// with the decimals the report shows (°C, %, hPa); what is not measured is null, with the
// reason in "status" and "status_text".
//
// Threads: plain functions, any thread.

#include "mqtt/MqttSink.h"
#include "protocol/CommandRecords.h"
#include "protocol/Readings.h"

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* MQTT_DISCOVERY_PREFIX = "homeassistant";
inline constexpr const char* MQTT_MANUFACTURER = "Orvex";

// A JSON string literal, quotes included.
std::string JsonString(std::string_view strText);
// "2026-03-10T12:00:00+01:00": the local time of an instant, or the date as the concentrator
// gave it with the offset in force then. Empty for a date that names no local time.
std::string IsoLocalTime(std::time_t instant);
std::string IsoLocalTime(const DeviceDate& date);

// A concentrator as the messages name it.
struct MqttDevice {
    std::string strPrefix; // the topic prefix
    std::int32_t nSerial = 0;
    std::string strPort;
    std::string strName;
    VersionInfo firmware;

    // "5001", or the port name for a concentrator that reports no serial number.
    std::string Key() const;
    // "<prefix>/<key>"
    std::string Topic() const;
    // Unique among every site: the serial number alone, or the prefix and the port.
    std::string Id() const;
    bool operator==(const MqttDevice& other) const;
};

// nInput is 0-15 throughout.
std::string MqttReadingTopic(const MqttDevice& device, int nInput);
std::string MqttRecordTopic(const MqttDevice& device, int nInput);
std::string MqttStateTopic(const MqttDevice& device);

MqttMessage ReadingMessage(const MqttDevice& device, const std::string& strInputName,
                           const InputReading& reading, std::time_t instant);
// Input nInput of a memory record; an empty topic when its date names no local time.
MqttMessage RecordMessage(const MqttDevice& device, const std::string& strInputName,
                          const LogRecord& record, int nInput);
// strReason: why communication is lost, empty while it is OK.
MqttMessage StateMessage(const MqttDevice& device, bool bOk, std::string_view strReason,
                         std::time_t now);

// The sensors of an input of kind nKind (KIND_HUMIDITY: temperature, humidity, dew point;
// KIND_PRESSURE: pressure with nDecimals). With bRemove, empty retained messages that take
// them away again.
std::vector<MqttMessage> DiscoveryMessages(const MqttDevice& device,
                                           const std::string& strAvailabilityTopic,
                                           const std::string& strInputName, int nInput,
                                           std::int32_t nKind, int nDecimals, bool bRemove = false);
