#pragma once
// Section "Mqtt" of orvexcfg.ini: where the broker is and what is sent to it. The password
// is never in the file: "PasswordFile" names a file whose first line holds it.
//
//   Enabled=0|1  Host=  Port=1883 (8883 with Tls=1)  Tls=0|1  CaFile=  CertFile=  KeyFile=
//   User=  PasswordFile=  TopicPrefix= (empty: orvex/<host name>)  EveryReading=0|1
//   OutboxLimitMB=100
//
// Threads: the user-interface thread, as for the rest of the store.

#include "mqtt/MqttSettings.h"

#include <string>
#include <vector>

class CIniFile;

inline constexpr const char* CFG_SECTION_MQTT = "Mqtt";
inline constexpr int CFG_MQTT_OUTBOX_MB_MIN = 1;
inline constexpr int CFG_MQTT_OUTBOX_MB_MAX = 100000;

MqttSettings ReadMqttSettings(const CIniFile& store);
void WriteMqttSettings(CIniFile& store, const MqttSettings& settings);

// The setting that a refusal is about, so that a dialog can put the cursor there.
enum MqttField {
    MQTT_FIELD_HOST,
    MQTT_FIELD_PORT,
    MQTT_FIELD_CA_FILE,
    MQTT_FIELD_CERT_FILE,
    MQTT_FIELD_KEY_FILE,
    MQTT_FIELD_USER,
    MQTT_FIELD_PASSWORD_FILE,
    MQTT_FIELD_TOPIC_PREFIX,
    MQTT_FIELD_OUTBOX_LIMIT,
};

struct MqttProblem {
    MqttField field;
    std::string strText; // Polish, one sentence for a message box or raport.log
};

// What keeps the settings from working or from being stored, in the order of the dialog's
// controls. Settings that are switched off are checked only for what the file can hold.
std::vector<MqttProblem> CheckMqttSettings(const MqttSettings& settings);

// A warning for a password file that users other than its owner may read; empty otherwise,
// and for a file that cannot be examined (CheckMqttSettings says so).
std::string MqttPasswordFileWarning(const std::string& strPath);
