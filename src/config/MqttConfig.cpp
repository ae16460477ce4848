/*
 * Moves the MQTT settings between the configuration store's section CFG_SECTION_MQTT and an
 * MqttSettings value, and judges such a value. Reading refuses nothing: missing entries get
 * defaults, and unusable numbers are carried along for CheckMqttSettings to report. Writing does
 * not run that check either, so a caller that wants only acceptable settings in the file must
 * check first and write when the returned list is empty. The password itself is not handled here,
 * only the path of the file that holds it.
 */
#include "config/MqttConfig.h"

#include "config/CodePage.h"
#include "config/Config.h"
#include "config/IniFile.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// These names are the file format: after a rename, existing files would read as if the entry were
// missing.
constexpr const char* KEY_ENABLED = "Enabled";
constexpr const char* KEY_HOST = "Host";
constexpr const char* KEY_PORT = "Port";
constexpr const char* KEY_TLS = "Tls";
constexpr const char* KEY_CA_FILE = "CaFile";
constexpr const char* KEY_CERT_FILE = "CertFile";
constexpr const char* KEY_KEY_FILE = "KeyFile";
constexpr const char* KEY_USER = "User";
constexpr const char* KEY_PASSWORD_FILE = "PasswordFile";
constexpr const char* KEY_TOPIC_PREFIX = "TopicPrefix";
constexpr const char* KEY_EVERY_READING = "EveryReading";
constexpr const char* KEY_OUTBOX_LIMIT = "OutboxLimitMB";

// The file counts the outbox limit in whole megabytes, MqttSettings in bytes.
constexpr std::uint64_t MEGABYTE = 1024 * 1024;

// A number other than 0 means on, so "2" is on, while "yes" reads as 0 and is off, like a missing
// entry.
bool Flag(const CIniFile& store, const char* pszKey) {
    return ConfigNumber(store.GetString(CFG_SECTION_MQTT, pszKey, "0")) != 0;
}

// A missing entry and an empty one both come back as empty text, which the callers treat as "not
// set".
std::string Text(const CIniFile& store, const char* pszKey) {
    return store.GetString(CFG_SECTION_MQTT, pszKey, "");
}

bool HasControlChars(std::string_view strText) {
    for (const char c : strText) {
        // Where char is signed, a UTF-8 byte such as 0xC5 would be negative and pass for a control
        // character without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

// Tabs and line ends count too, through HasControlChars.
bool HasSpace(std::string_view strText) {
    return strText.find(' ') != std::string_view::npos || HasControlChars(strText);
}

// What orvexcfg.ini can hold: one line in code page 1250.
bool Storable(std::string_view strText) {
    return !HasControlChars(strText) && CanEncodeCp1250(strText);
}

} // namespace

MqttSettings ReadMqttSettings(const CIniFile& store) {
    MqttSettings settings;
    settings.bEnabled = Flag(store, KEY_ENABLED);
    settings.strHost = Text(store, KEY_HOST);
    settings.bTls = Flag(store, KEY_TLS);
    // TLS has to be read before this, because the default port depends on it. Only an empty entry
    // gets the default: "abc" reads as port 0, which the check refuses once MQTT is enabled.
    const std::string strPort = Text(store, KEY_PORT);
    settings.nPort = strPort.empty() ? (settings.bTls ? MQTT_TLS_PORT_DEFAULT : MQTT_PORT_DEFAULT)
                                     : ConfigNumber(strPort);
    settings.strCaFile = Text(store, KEY_CA_FILE);
    settings.strCertFile = Text(store, KEY_CERT_FILE);
    settings.strKeyFile = Text(store, KEY_KEY_FILE);
    settings.strUser = Text(store, KEY_USER);
    settings.strPasswordFile = Text(store, KEY_PASSWORD_FILE);
    settings.strTopicPrefix = Text(store, KEY_TOPIC_PREFIX);
    settings.bEveryReading = Flag(store, KEY_EVERY_READING);
    const std::string strLimit = Text(store, KEY_OUTBOX_LIMIT);
    const int nMegabytes = strLimit.empty() ? static_cast<int>(MQTT_OUTBOX_LIMIT_DEFAULT / MEGABYTE)
                                            : ConfigNumber(strLimit);
    // Zero and negative numbers become 0; converted directly, -1 would turn into an enormous
    // unsigned limit.
    settings.nOutboxLimit = nMegabytes > 0 ? static_cast<std::uint64_t>(nMegabytes) * MEGABYTE : 0;
    return settings;
}

void WriteMqttSettings(CIniFile& store, const MqttSettings& settings) {
    const auto SetFlag = [&](const char* pszKey, bool bValue) {
        store.SetString(CFG_SECTION_MQTT, pszKey, bValue ? "1" : "0");
    };
    // Paths, names and the prefix may hold ";", which the reading would take for a comment.
    const auto SetText = [&](const char* pszKey, const std::string& strValue) {
        // For example "a;b" is stored as "a;b;" and reads back as "a;b".
        store.SetWholeString(CFG_SECTION_MQTT, pszKey, strValue);
    };
    SetFlag(KEY_ENABLED, settings.bEnabled);
    SetText(KEY_HOST, settings.strHost);
    // The port is written even when it came from the default, so switching TLS in the file later
    // no longer changes it.
    store.SetString(CFG_SECTION_MQTT, KEY_PORT, std::to_string(settings.nPort));
    SetFlag(KEY_TLS, settings.bTls);
    SetText(KEY_CA_FILE, settings.strCaFile);
    SetText(KEY_CERT_FILE, settings.strCertFile);
    SetText(KEY_KEY_FILE, settings.strKeyFile);
    SetText(KEY_USER, settings.strUser);
    SetText(KEY_PASSWORD_FILE, settings.strPasswordFile);
    SetText(KEY_TOPIC_PREFIX, settings.strTopicPrefix);
    SetFlag(KEY_EVERY_READING, settings.bEveryReading);
    // The division drops any part of a megabyte: 1572864 bytes would be saved as 1.
    store.SetString(CFG_SECTION_MQTT, KEY_OUTBOX_LIMIT,
                    std::to_string(settings.nOutboxLimit / MEGABYTE));
}

// Returns the problems in the order of the checks, empty when the settings are acceptable.
// Character checks apply even with MQTT disabled, since those texts are still saved; completeness,
// ranges and file access matter only when it is enabled. One field can appear twice, as with an
// unreadable CA file given without TLS.
std::vector<MqttProblem> CheckMqttSettings(const MqttSettings& s) {
    std::vector<MqttProblem> problems;
    const auto Refuse = [&](MqttField field, std::string strText) {
        problems.push_back({field, std::move(strText)});
    };
    const auto CheckFile = [&](MqttField field, const std::string& strPath, const char* pszWhat) {
        // An empty path means the file is not used, which is no problem in itself.
        if (strPath.empty())
            return;
        if (!Storable(strPath)) {
            Refuse(field,
                   std::string(pszWhat) +
                       ": ścieżka zawiera znaki, których plik konfiguracji nie może zapisać");
        } else if (s.bEnabled && access(strPath.c_str(), R_OK) != 0) {
            Refuse(field, std::string(pszWhat) + ": nie można odczytać pliku " + strPath);
        }
    };

    // The host gets at most one message, and an empty host passes while MQTT is disabled.
    if (s.bEnabled && s.strHost.empty())
        Refuse(MQTT_FIELD_HOST, "Podaj adres serwera MQTT");
    else if (HasSpace(s.strHost) || !CanEncodeCp1250(s.strHost))
        Refuse(MQTT_FIELD_HOST, "Adres serwera MQTT nie może zawierać spacji ani znaków "
                                "sterujących");
    if (s.bEnabled && (s.nPort < 1 || s.nPort > 65535))
        Refuse(MQTT_FIELD_PORT, "Port serwera MQTT musi być liczbą od 1 do 65535");
    CheckFile(MQTT_FIELD_CA_FILE, s.strCaFile, "Urząd certyfikacji");
    CheckFile(MQTT_FIELD_CERT_FILE, s.strCertFile, "Certyfikat klienta");
    CheckFile(MQTT_FIELD_KEY_FILE, s.strKeyFile, "Klucz prywatny klienta");
    // True when exactly one of the two is given; the problem goes to the empty field, the one left
    // to fill in.
    if (s.bEnabled && s.strCertFile.empty() != s.strKeyFile.empty()) {
        Refuse(s.strCertFile.empty() ? MQTT_FIELD_CERT_FILE : MQTT_FIELD_KEY_FILE,
               "Certyfikat klienta i jego klucz prywatny podaje się razem");
    }
    if (s.bEnabled && !s.bTls &&
        !(s.strCaFile.empty() && s.strCertFile.empty() && s.strKeyFile.empty())) {
        // Without a CA file the message goes to the certificate field, even if only the key is
        // set.
        Refuse(s.strCaFile.empty() ? MQTT_FIELD_CERT_FILE : MQTT_FIELD_CA_FILE,
               "Pliki certyfikatów działają tylko z szyfrowaniem TLS: włącz TLS albo usuń je");
    }
    if (!Storable(s.strUser))
        Refuse(MQTT_FIELD_USER, "Nazwa użytkownika MQTT zawiera niedozwolone znaki");
    CheckFile(MQTT_FIELD_PASSWORD_FILE, s.strPasswordFile, "Plik hasła");
    if (s.bEnabled && !s.strPasswordFile.empty() && s.strUser.empty())
        Refuse(MQTT_FIELD_USER, "Hasło wymaga nazwy użytkownika MQTT");

    // Wildcards and the broker's own "$" topics cannot be published to; an empty level at
    // either end would give topics such as "/5001/state".
    const std::string& p = s.strTopicPrefix;
    if (!Storable(p) || p.find_first_of("+#") != std::string::npos || p.starts_with('$') ||
        p.starts_with('/') || p.ends_with('/')) {
        Refuse(MQTT_FIELD_TOPIC_PREFIX, "Prefiks tematów nie może zawierać znaków + ani #, "
                                        "zaczynać się od $ ani zaczynać lub kończyć się "
                                        "znakiem /");
    }
    const std::uint64_t nMegabytes = s.nOutboxLimit / MEGABYTE;
    // A limit that is not a whole number of megabytes is refused because saving would round it
    // down.
    if (s.bEnabled && (s.nOutboxLimit % MEGABYTE != 0 || nMegabytes < CFG_MQTT_OUTBOX_MB_MIN ||
                       nMegabytes > CFG_MQTT_OUTBOX_MB_MAX)) {
        Refuse(MQTT_FIELD_OUTBOX_LIMIT, "Rozmiar kolejki wiadomości musi być liczbą od " +
                                            std::to_string(CFG_MQTT_OUTBOX_MB_MIN) + " do " +
                                            std::to_string(CFG_MQTT_OUTBOX_MB_MAX) + " MB");
    }
    return problems;
}

// Advice rather than a refusal, so it stays out of the problem list. An empty path or a file that
// stat cannot reach gives no warning.
std::string MqttPasswordFileWarning(const std::string& strPath) {
    struct stat st {};
    if (strPath.empty() || stat(strPath.c_str(), &st) != 0)
        return {};
    // Mode 0640 leaves the group's read bit and warns; 0600 leaves neither bit and does not.
    if ((st.st_mode & (S_IRGRP | S_IROTH)) == 0)
        return {};
    return "Plik hasła MQTT " + strPath +
           " mogą czytać inni użytkownicy; ogranicz prawa dostępu: chmod 600 " + strPath;
}
