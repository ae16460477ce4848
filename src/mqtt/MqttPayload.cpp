/*
 * Builds the MQTT topics and JSON payloads for live readings, stored records, a device's
 * communication state and sensor discovery. Readings and records both start from InputObject, pass
 * their probe's condition through ProbeStatus and AddStatus, and then add the values, where an
 * invalid one is written as null so that its member stays in place. Topics derive from
 * MqttDevice::Topic, while discovery ids derive from MqttDevice::Id. The discovery messages point
 * at the reading topic and name members of its JSON, so ReadingMessage and the quantity tables
 * must change together. Inputs are numbered from 0 in the code and from 1 in topics, ids and
 * payloads.
 */
#include "mqtt/MqttPayload.h"

#include "protocol/ValueText.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Goes out through Raw; passed to Text it would be quoted and arrive as the string "null".
constexpr char JSON_NULL[] = "null";

// The members of one JSON object, written in the order they are added.
class CJsonObject {
public:
    // Adds a member whose value is already valid JSON. The key is written without escaping, so it
    // must need none. A size of 1 means that only the opening brace is there, and therefore the
    // first member gets no comma before it.
    CJsonObject& Raw(std::string_view strKey, std::string_view strJson) {
        m_strText += m_strText.size() == 1 ? "\"" : ",\"";
        m_strText.append(strKey).append("\":").append(strJson);
        return *this;
    }
    CJsonObject& Text(std::string_view strKey, std::string_view strValue) {
        return Raw(strKey, JsonString(strValue));
    }
    CJsonObject& Number(std::string_view strKey, long long nValue) {
        return Raw(strKey, std::to_string(nValue));
    }
    CJsonObject& Bool(std::string_view strKey, bool bValue) {
        return Raw(strKey, bValue ? "true" : "false");
    }
    // Returns a finished copy and leaves the stored text open, without the closing brace.
    std::string Close() { return m_strText + '}'; }

private:
    std::string m_strText = "{";
};

// Tenths (temperature, humidity) as a JSON number, or null.
std::string Tenths(std::int32_t nValue, bool bValid) {
    return bValid ? TenthsText(nValue, '.') : JSON_NULL;
}

// The two format values of the probe decide how many decimals the scaled integer has, so they must
// come from the same reading or entry as nValue.
std::string Pressure(std::int32_t nValue, std::int32_t formatA, std::int32_t formatB, bool bValid) {
    return bValid ? ScaledText(nValue, PressureDecimals(formatA, formatB), '.') : JSON_NULL;
}

// Any kind other than KIND_PRESSURE counts as humidity, which matches how the message builders
// choose their value members.
const char* KindName(std::int32_t nKind) {
    return nKind == KIND_PRESSURE ? "pressure" : "humidity";
}

// What a consumer checks before the values: "ok", "absent", "short_circuit" or "error", and
// the program's own words for it.
struct ProbeStatus {
    const char* pszCode = "ok";
    std::string strText;

    // Errors accumulate: the code stays "error" while the texts are joined in call order. A
    // calibration error followed by a temperature error gives "błąd kalibracji, błąd pomiaru
    // temperatury".
    void AddError(const char* pszText) {
        pszCode = "error";
        strText += strText.empty() ? pszText : std::string(", ") + pszText;
    }
};

constexpr char TEXT_ABSENT[] = "brak sondy";
constexpr char TEXT_SHORT[] = "zwarcie";
constexpr char TEXT_CALIBRATION[] = "błąd kalibracji";
constexpr char TEXT_T_ERROR[] = "błąd pomiaru temperatury";
constexpr char TEXT_RH_ERROR[] = "błąd pomiaru wilgotności";
constexpr char TEXT_P_ERROR[] = "błąd pomiaru ciśnienia";

// The fields every reading and record of an input begins with.
CJsonObject InputObject(const MqttDevice& device, const std::string& strInputName, int nInput,
                        const std::string& strTime) {
    // Returned by value so that the caller goes on adding members after these.
    CJsonObject json;
    json.Raw("serial", device.nSerial > 0 ? std::to_string(device.nSerial) : JSON_NULL)
        .Text("port", device.strPort)
        .Text("concentrator", device.strName)
        .Number("input", nInput + 1)
        .Text("input_name", strInputName)
        .Text("time", strTime);
    return json;
}

// The probe's number is written only when a probe is present; otherwise the member is null,
// whatever nProbe holds.
void AddStatus(CJsonObject& json, const ProbeStatus& status, std::int32_t nProbe, bool bPresent) {
    json.Raw("probe", bPresent ? std::to_string(nProbe) : JSON_NULL)
        .Text("status", status.pszCode)
        .Text("status_text", status.strText);
}

// Works byte by byte, so a UTF-8 letter of two bytes becomes two underscores. "/dev/ttyUSB0"
// becomes "_dev_ttyUSB0", which keeps slashes out of a discovery id that has to stay one topic
// level.
std::string Sanitized(std::string_view strText) {
    std::string out;
    for (const char c : strText) {
        const bool bPlain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '_' || c == '-';
        out += bPlain ? c : '_';
    }
    return out;
}

// UTC offset as "+hh:mm"; odd seconds are cut off. The sign is written apart from the hours,
// because an offset such as -1800 has 0 whole hours and would lose it: it gives "-00:30". For 7200
// the result is "+02:00".
std::string OffsetText(long nSeconds) {
    const long nAbs = std::labs(nSeconds);
    char text[48];
    std::snprintf(text, sizeof text, "%c%02ld:%02ld", nSeconds < 0 ? '-' : '+', nAbs / 3600,
                  nAbs % 3600 / 60);
    return text;
}

std::string DateTimeText(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", nYear, nMonth, nDay, nHour,
                  nMinute, nSecond);
    return text;
}

} // namespace

// Returns the text with its surrounding quotes, ready for Raw. Quotes, backslashes and control
// characters are escaped, as JSON requires.
std::string JsonString(std::string_view strText) {
    std::string out = "\"";
    for (const char c : strText) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
                out += code;
            } else {
                out += c; // UTF-8 passes as it is
            }
        }
    }
    return out + '"';
}

// Empty when the instant cannot be converted. The offset is the one in force at that instant, so
// summer and winter times stay distinct.
std::string IsoLocalTime(std::time_t instant) {
    std::tm tm{};
    if (!localtime_r(&instant, &tm))
        return {};
    return DateTimeText(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                        tm.tm_sec) +
           OffsetText(tm.tm_gmtoff);
}

std::string IsoLocalTime(const DeviceDate& date) {
    // -1 is taken as a date that has no instant; the empty result is what makes RecordMessage give
    // up on the record.
    const std::time_t instant = LocalSeconds(date);
    if (instant == -1)
        return {};
    // The date as the concentrator keeps it, with the offset that makes it the instant the
    // data files store (for a time skipped in spring, the offset before the change).
    return DateTimeText(date.year, date.month, date.day, date.hour, date.minute, date.second) +
           OffsetText(static_cast<long>(WallSeconds(date) - instant));
}

// A serial number of 0 or less counts as unknown, and the port then stands in for it.
std::string MqttDevice::Key() const {
    return nSerial > 0 ? std::to_string(nSerial) : strPort;
}

std::string MqttDevice::Topic() const {
    return strPrefix + '/' + Key();
}

// With a serial number the id does not depend on the prefix or port, so it survives a change of
// either. Without one the prefix is added to tell apart equal port names under different prefixes.
std::string MqttDevice::Id() const {
    return nSerial > 0 ? std::to_string(nSerial) : Sanitized(strPrefix) + '_' + Sanitized(strPort);
}

// Name and firmware count too, so a renamed or updated device compares unequal although its topics
// stay the same.
bool MqttDevice::operator==(const MqttDevice& other) const {
    return strPrefix == other.strPrefix && nSerial == other.nSerial && strPort == other.strPort &&
           strName == other.strName && firmware.major == other.firmware.major &&
           firmware.minor == other.firmware.minor;
}

std::string MqttReadingTopic(const MqttDevice& device, int nInput) {
    return device.Topic() + '/' + std::to_string(nInput + 1) + "/reading";
}

std::string MqttRecordTopic(const MqttDevice& device, int nInput) {
    return device.Topic() + '/' + std::to_string(nInput + 1) + "/record";
}

std::string MqttStateTopic(const MqttDevice& device) {
    return device.Topic() + "/state";
}

// Sent without the retain flag. The value members depend on the kind: a pressure reading has only
// "pressure", the others have temperature, humidity and dew point.
MqttMessage ReadingMessage(const MqttDevice& device, const std::string& strInputName,
                           const InputReading& r, std::time_t instant) {
    const int nInput = r.input;
    CJsonObject json = InputObject(device, strInputName, nInput, IsoLocalTime(instant));
    json.Text("kind", KindName(r.kind));

    ProbeStatus status;
    const bool bPresent = r.present != 0;
    if (!bPresent) {
        // A short circuit gets its own code only when no probe is reported present. With a probe
        // present it is one of the errors below, and the code is "error".
        status.pszCode = r.shortCircuit ? "short_circuit" : "absent";
        status.strText = r.shortCircuit ? TEXT_SHORT : TEXT_ABSENT;
    } else {
        if (r.shortCircuit)
            status.AddError(TEXT_SHORT);
        if (r.calibrationError)
            status.AddError(TEXT_CALIBRATION);
        // A pressure probe's temperature-error bit is one of its format flags.
        if (r.kind != KIND_PRESSURE && r.temperatureError)
            status.AddError(TEXT_T_ERROR);
        // The same flag serves both kinds: it marks the pressure value of a pressure probe and the
        // humidity of the others.
        if (r.firstError)
            status.AddError(r.kind == KIND_PRESSURE ? TEXT_P_ERROR : TEXT_RH_ERROR);
    }
    AddStatus(json, status, r.serial, bPresent);
    // An absent probe never reports an alarm, even when its flag is set.
    json.Bool("alarm", bPresent && r.alarm);

    if (r.kind == KIND_PRESSURE) {
        json.Raw("pressure", Pressure(r.pressure, r.formatA, r.formatB, bPresent && !r.firstError));
    } else {
        // A humidity of 0 is a probe without a humidity sensor, as the live view shows it.
        const bool bT = bPresent && !r.temperatureError;
        const bool bRh = bPresent && !r.firstError && r.rh != 0;
        json.Raw("temperature", Tenths(r.t, bT))
            .Raw("humidity", Tenths(r.rh, bRh))
            .Raw("dew_point", Tenths(r.dewPoint, bT && bRh));
    }
    return {MqttReadingTopic(device, nInput), json.Close(), false};
}

// nInput indexes the record's entries without a check, so the caller must keep it in range. A
// record whose date gives no time yields a default message, which the caller has to recognise and
// not publish.
MqttMessage RecordMessage(const MqttDevice& device, const std::string& strInputName,
                          const LogRecord& record, int nInput) {
    const std::string strTime = IsoLocalTime(RecordDate(record));
    if (strTime.empty())
        return {};
    const LogEntry& e = record.entries[nInput];
    CJsonObject json = InputObject(device, strInputName, nInput, strTime);
    // A null name means a mode without a text; it becomes JSON null and the record is still sent.
    const char* pszMode = ModeName(e.mode);
    json.Number("slot", record.number)
        .Raw("mode", pszMode ? JsonString(pszMode) : JSON_NULL)
        .Text("kind", KindName(e.kind));

    const bool bPresent = e.present != 0;
    const bool bPressure = e.kind == KIND_PRESSURE;
    ProbeStatus status;
    if (!bPresent) {
        status.pszCode = "absent";
        status.strText = TEXT_ABSENT;
    } else if (bPressure) {
        if (!e.pValid)
            status.AddError(TEXT_P_ERROR);
    } else {
        if (!e.tValid)
            status.AddError(TEXT_T_ERROR);
        if (!e.rhValid)
            status.AddError(TEXT_RH_ERROR);
    }
    AddStatus(json, status, e.serial, bPresent);

    // The second values mean the range (RNG) or the deviation (AVG); a PC-side record has none.
    const bool bSecond = e.mode != MODE_PC;
    if (bPressure) {
        const bool bP = bPresent && e.pValid;
        json.Raw("pressure", Pressure(e.p1, e.formatA, e.formatB, bP))
            .Raw("pressure_2", Pressure(e.p2, e.formatA, e.formatB, bP && bSecond));
    } else {
        const bool bT = bPresent && e.tValid;
        const bool bRh = bPresent && e.rhValid;
        json.Raw("temperature", Tenths(e.t1, bT))
            .Raw("temperature_2", Tenths(e.t2, bT && bSecond))
            .Raw("humidity", Tenths(e.rh1, bRh))
            .Raw("humidity_2", Tenths(e.rh2, bRh && bSecond));
    }
    return {MqttRecordTopic(device, nInput), json.Close(), false};
}

// Retained, so the broker hands the latest state to a consumer that subscribes later. The reason
// is used only when communication is lost and is null otherwise.
MqttMessage StateMessage(const MqttDevice& device, bool bOk, std::string_view strReason,
                         std::time_t now) {
    char szFirmware[24];
    // The minor number takes at least two digits: major 1 and minor 5 give "1.05".
    std::snprintf(szFirmware, sizeof szFirmware, "%d.%02d", static_cast<int>(device.firmware.major),
                  static_cast<int>(device.firmware.minor));
    CJsonObject json;
    json.Raw("serial", device.nSerial > 0 ? std::to_string(device.nSerial) : JSON_NULL)
        .Text("port", device.strPort)
        .Text("concentrator", device.strName)
        .Text("firmware", szFirmware)
        .Text("communication", bOk ? "ok" : "lost")
        .Raw("reason", bOk ? std::string(JSON_NULL) : JsonString(strReason))
        .Text("time", IsoLocalTime(now));
    return {MqttStateTopic(device), json.Close(), true};
}

namespace {

// One sensor to announce. pszField must equal a member name written by ReadingMessage, since the
// value template looks it up; it is also part of the topic and unique id, so changing it makes a
// different sensor.
struct Quantity {
    const char* pszField; // in the reading's JSON, and in the unique id
    const char* pszName;  // after the input's name
    const char* pszDeviceClass;
    const char* pszUnit;
};

constexpr Quantity HUMIDITY_QUANTITIES[] = {
    {"temperature", "temperatura", "temperature", "°C"},
    {"humidity", "wilgotność", "humidity", "%"},
    {"dew_point", "punkt rosy", "temperature", "°C"},
};
constexpr Quantity PRESSURE_QUANTITIES[] = {
    {"pressure", "ciśnienie", "pressure", "hPa"},
};

// The JSON object that describes the device within each sensor's configuration. Its identifier is
// the same for all inputs of a device, which lets the consumer group their sensors under it.
std::string DeviceBlock(const MqttDevice& device) {
    char szFirmware[24];
    std::snprintf(szFirmware, sizeof szFirmware, "%d.%02d", static_cast<int>(device.firmware.major),
                  static_cast<int>(device.firmware.minor));
    CJsonObject json;
    json.Raw("identifiers", '[' + JsonString("orvex_" + device.Id()) + ']');
    // Left out, not null, when the serial number is unknown.
    if (device.nSerial > 0)
        json.Text("serial_number", std::to_string(device.nSerial));
    json.Text("sw_version", szFirmware)
        .Text("name", device.strName.empty() ? "Orvex " + device.Key() : device.strName)
        .Text("manufacturer", MQTT_MANUFACTURER)
        .Text("model", "Koncentrator Orvex");
    return json.Close();
}

} // namespace

// Gives one retained message per quantity: three for a humidity input, one for a pressure input.
// For removal the payload is left unset, and an empty retained message makes the broker discard
// the stored one. This works only on the same topic, so the device id, input and kind must be
// those used for the announcement.
std::vector<MqttMessage> DiscoveryMessages(const MqttDevice& device,
                                           const std::string& strAvailabilityTopic,
                                           const std::string& strInputName, int nInput,
                                           std::int32_t nKind, int nDecimals, bool bRemove) {
    std::vector<MqttMessage> messages;
    const bool bPressure = nKind == KIND_PRESSURE;
    const Quantity* pBegin =
        bPressure ? std::begin(PRESSURE_QUANTITIES) : std::begin(HUMIDITY_QUANTITIES);
    const Quantity* pEnd =
        bPressure ? std::end(PRESSURE_QUANTITIES) : std::end(HUMIDITY_QUANTITIES);
    const std::string strDevice = bRemove ? std::string() : DeviceBlock(device);
    for (const Quantity* q = pBegin; q != pEnd; ++q) {
        // Serial 1234, input 0 and the field "humidity" give "orvex_1234_1_humidity".
        const std::string strId =
            "orvex_" + device.Id() + '_' + std::to_string(nInput + 1) + '_' + q->pszField;
        MqttMessage message;
        message.strTopic = std::string(MQTT_DISCOVERY_PREFIX) + "/sensor/" + strId + "/config";
        message.bRetain = true;
        if (!bRemove) {
            CJsonObject json;
            // nDecimals counts for pressure only; the other quantities are in tenths and always
            // show one decimal. The device block goes in through Raw because it is already JSON.
            json.Text("name", strInputName + ' ' + q->pszName)
                .Text("unique_id", strId)
                .Text("state_topic", MqttReadingTopic(device, nInput))
                .Text("value_template", std::string("{{ value_json.") + q->pszField + " }}")
                .Text("device_class", q->pszDeviceClass)
                .Text("unit_of_measurement", q->pszUnit)
                .Text("state_class", "measurement")
                .Number("suggested_display_precision", bPressure ? nDecimals : 1)
                .Text("availability_topic", strAvailabilityTopic)
                .Text("payload_available", "online")
                .Text("payload_not_available", "offline")
                .Raw("device", strDevice);
            message.strPayload = json.Close();
        }
        messages.push_back(std::move(message));
    }
    return messages;
}
