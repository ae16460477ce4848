// Section "Mqtt" of orvexcfg.ini: written and read back whole, defaults for a missing section,
// no password in the file, and the refusals the dialog and the programs show.
#include "config/MqttConfig.h"

#include "config/Config.h"
#include "config/IniFile.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>

namespace {

// Drives the Mqtt section through real files: settings go out through one CIniFile and come back
// through another, hand-written section texts are read, and altered settings go to
// CheckMqttSettings. The fixture gives a test its own folder, in which File makes small readable
// files and m_strPath names the configuration. Reading and checking are separate steps: a bad port
// or limit is read as 0, and the check then refuses that 0 when MQTT is switched on.
class MqttConfigTest : public ::testing::Test {
protected:
    // A readable file in the test's folder.
    std::string File(const char* pszName) {
        const std::string strPath = m_folder / pszName;
        std::ofstream(strPath) << "x\n";
        // The mode is set explicitly so that it does not depend on the umask; the password file
        // test needs a file without group or other access to start from.
        chmod(strPath.c_str(), 0600);
        return strPath;
    }

    CTempFolder m_folder;
    // Must stay declared after m_folder, since members are initialised in declaration order and
    // this path is built from the folder.
    std::string m_strPath = m_folder / "orvexcfg.ini";
};

TEST_F(MqttConfigTest, SettingsComeBackWholeAndThePasswordIsNeverInTheFile) {
    MqttSettings settings;
    settings.bEnabled = true;
    settings.strHost = "broker.example.pl";
    settings.nPort = 8883;
    settings.bTls = true;
    // The semicolon is there on purpose: it starts a comment in many INI dialects, and here it has
    // to survive as part of the path.
    settings.strCaFile = "/etc/orvex/ca;1.pem";
    settings.strCertFile = "/etc/orvex/klient.pem";
    settings.strKeyFile = "/etc/orvex/klient.key";
    settings.strUser = "zakład-łódź";
    settings.strPasswordFile = "/etc/orvex/hasło";
    settings.strTopicPrefix = "firma/łódź";
    settings.bEveryReading = true;
    // A whole number of megabytes, because the file holds the limit in MB: 262144000 bytes is
    // written as 250 and must read back equal.
    settings.nOutboxLimit = 250ull * 1024 * 1024;
    {
        // The inner block destroys the writing store before the file is opened again, so the
        // comparison goes through a second store and not the first one's memory.
        CIniFile store;
        ASSERT_TRUE(OpenConfigStore(store, m_strPath));
        WriteMqttSettings(store, settings);
    }
    CIniFile store;
    ASSERT_TRUE(OpenConfigStore(store, m_strPath));
    EXPECT_EQ(ReadMqttSettings(store), settings);
    std::ifstream file(m_strPath);
    const std::string strText((std::istreambuf_iterator<char>(file)), {});
    // The equals sign matters: a key that merely begins with Password, such as PasswordFile=, does
    // not match.
    EXPECT_EQ(strText.find("Password="), std::string::npos);
    // Pins the key order and the CRLF line ends as well as the values.
    EXPECT_NE(strText.find("[Mqtt]\r\nEnabled=1\r\nHost=broker.example.pl\r\nPort=8883\r\n"),
              std::string::npos);
    EXPECT_NE(strText.find("OutboxLimitMB=250\r\n"), std::string::npos);
}

TEST_F(MqttConfigTest, AMissingSectionGivesTheDefaults) {
    const struct Case {
        const char* text;
        MqttSettings expected;
    } cases[] = {
        {"", MqttSettings{}},
        {"[Mqtt]\r\nTls=1\r\n",
         [] {
             MqttSettings s;
             s.bTls = true;
             // The default port follows the Tls key: with Tls=1 and no Port, the TLS port is
             // expected instead of the plain default.
             s.nPort = MQTT_TLS_PORT_DEFAULT;
             return s;
         }()},
        {"[Mqtt]\r\nEnabled=yes\r\nPort=x\r\nOutboxLimitMB=0\r\n",
         [] {
             MqttSettings s;
             // A Port that is present but not a number gives 0, not the default, so the mistake
             // stays visible to the check. Enabled=yes leaves the switch at its default.
             s.nPort = 0;
             s.nOutboxLimit = 0;
             return s;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before the store opens it.
        std::ofstream(m_strPath, std::ios::trunc) << c.text;
        CIniFile store;
        ASSERT_TRUE(OpenConfigStore(store, m_strPath));
        EXPECT_EQ(ReadMqttSettings(store), c.expected);
    }
}

TEST_F(MqttConfigTest, SettingsThatCannotWorkAreRefusedWithTheControlToCorrect) {
    // Builds settings that pass the check, with files that really exist, so that a case's single
    // change is the sole cause of what is reported.
    const auto Good = [this] {
        MqttSettings s;
        s.bEnabled = true;
        s.strHost = "127.0.0.1";
        s.bTls = true;
        s.strCaFile = File("ca.pem");
        s.strUser = "orvex";
        s.strPasswordFile = File("haslo");
        return s;
    };
    const struct Case {
        const char* what;
        std::function<void(MqttSettings&)> change;
        std::vector<MqttField> fields; // empty: accepted
    } cases[] = {
        {"good", [](MqttSettings&) {}, {}},
        {"switched off with nothing set", [](MqttSettings& s) { s = MqttSettings{}; }, {}},
        {"no host", [](MqttSettings& s) { s.strHost.clear(); }, {MQTT_FIELD_HOST}},
        {"host with a space", [](MqttSettings& s) { s.strHost = "a b"; }, {MQTT_FIELD_HOST}},
        {"port 0", [](MqttSettings& s) { s.nPort = 0; }, {MQTT_FIELD_PORT}},
        {"port 65536", [](MqttSettings& s) { s.nPort = 65536; }, {MQTT_FIELD_PORT}},
        {"missing CA file",
         [](MqttSettings& s) { s.strCaFile = "/nie/ma/ca.pem"; },
         {MQTT_FIELD_CA_FILE}},
        {"certificate without key",
         [this](MqttSettings& s) { s.strCertFile = File("klient.pem"); },
         {MQTT_FIELD_KEY_FILE}},
        {"certificates without TLS", [](MqttSettings& s) { s.bTls = false; }, {MQTT_FIELD_CA_FILE}},
        {"password without user", [](MqttSettings& s) { s.strUser.clear(); }, {MQTT_FIELD_USER}},
        {"wildcard in the prefix",
         [](MqttSettings& s) { s.strTopicPrefix = "orvex/#"; },
         {MQTT_FIELD_TOPIC_PREFIX}},
        {"prefix ending in /",
         [](MqttSettings& s) { s.strTopicPrefix = "orvex/"; },
         {MQTT_FIELD_TOPIC_PREFIX}},
        {"broker's own topics",
         [](MqttSettings& s) { s.strTopicPrefix = "$SYS/x"; },
         {MQTT_FIELD_TOPIC_PREFIX}},
        {"outbox of 0 MB", [](MqttSettings& s) { s.nOutboxLimit = 0; }, {MQTT_FIELD_OUTBOX_LIMIT}},
        // Switched off: only what the file cannot hold.
        {"off: a line end in the prefix",
         [](MqttSettings& s) {
             // With MQTT off the cleared host is not reported, although the same host is refused
             // when it is on; the line end in the prefix still is.
             s.bEnabled = false;
             s.strHost.clear();
             s.strTopicPrefix = "a\nb";
         },
         {MQTT_FIELD_TOPIC_PREFIX}},
        {"off: a character code page 1250 lacks",
         [](MqttSettings& s) {
             s.bEnabled = false;
             s.strUser = "用户";
         },
         {MQTT_FIELD_USER}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MqttSettings settings = Good();
        c.change(settings);
        std::vector<MqttField> fields;
        for (const MqttProblem& problem : CheckMqttSettings(settings)) {
            EXPECT_FALSE(problem.strText.empty());
            fields.push_back(problem.field);
        }
        // Compares the whole list in order, so an extra complaint fails the case just as a missing
        // one does. A certificate without a key, for example, must name the key field alone.
        EXPECT_EQ(fields, c.fields);
    }
}

TEST_F(MqttConfigTest, APasswordFileOthersCanReadIsWarnedAbout) {
    const std::string strPath = File("haslo");
    EXPECT_EQ(MqttPasswordFileWarning(strPath), "");
    chmod(strPath.c_str(), 0644);
    EXPECT_NE(MqttPasswordFileWarning(strPath).find("chmod 600 " + strPath), std::string::npos);
    // A file that does not exist gives no warning here.
    EXPECT_EQ(MqttPasswordFileWarning(m_folder / "brak"), "");
}

} // namespace
