#pragma once
// What publishing to an MQTT broker needs to know: where the broker is, how to prove who we
// are, and what to send. Read from and written to the [Mqtt] section of orvexcfg.ini; the
// password itself is never there, only the path of a file that holds it.

#include <cstdint>
#include <string>

inline constexpr int MQTT_PORT_DEFAULT = 1883;
inline constexpr int MQTT_TLS_PORT_DEFAULT = 8883;
inline constexpr std::uint64_t MQTT_OUTBOX_LIMIT_DEFAULT = 100ull * 1024 * 1024;

struct MqttSettings {
    bool bEnabled = false;
    std::string strHost;
    int nPort = MQTT_PORT_DEFAULT;
    bool bTls = false;
    std::string strCaFile;       // empty: the system's certificate authorities
    std::string strCertFile;     // client certificate; empty: none
    std::string strKeyFile;      // its private key
    std::string strUser;         // empty: no login
    std::string strPasswordFile; // the first line is the password; empty: none
    std::string strTopicPrefix;  // empty: "orvex/<host name>" (MqttTopicPrefix)
    // PC-side readings at every sweep (true) or at the recording period (false).
    bool bEveryReading = false;
    std::uint64_t nOutboxLimit = MQTT_OUTBOX_LIMIT_DEFAULT; // bytes

    bool operator==(const MqttSettings&) const = default;
};
