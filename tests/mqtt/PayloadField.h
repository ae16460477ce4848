#pragma once
// Reading a field of a published JSON payload in the MQTT tests.

#include <string>

// The text of a JSON field's value in a payload: up to the next "," or "}" (enough for the
// numbers and plain strings the tests look at); "(missing)" without the field.
inline std::string Field(const std::string& strPayload, const std::string& strName) {
    const std::string strKey = "\"" + strName + "\":";
    const auto start = strPayload.find(strKey);
    if (start == std::string::npos)
        return "(missing)";
    const auto from = start + strKey.size();
    return strPayload.substr(from, strPayload.find_first_of(",}", from) - from);
}
