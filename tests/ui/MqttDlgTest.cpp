// The publishing dialog (160) and its command, driven through their numbered controls.
#include "dialogs/MqttDlg.h"

#include "DialogTesting.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "dialogs/ConfigCommands.h"
#include "support/TestFiles.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

// A refusal opens a message box that holds up the press until it is answered, so the press runs
// under a driver, which answers the box and keeps its text. An empty result means that OK showed
// nothing.
std::vector<ShownMessage> PressOk(QWidget* pDlg) {
    CModalDriver driver;
    driver.Run([pDlg] { Press(Control<QPushButton>(pDlg, 1)); });
    return driver.Messages();
}

class MqttDlgTest : public ::testing::Test {
protected:
    // Declared first, so the application exists before a test makes its widgets and outlives them.
    CTestApplication m_app;
    CTempFolder m_folder;
};

TEST_F(MqttDlgTest, ControlsFollowTheirSwitchesHoweverTheyChange) {
    CMqttDlg dlg;
    dlg.show();
    auto* pEnabled = Control<QCheckBox>(&dlg, IDC_MQTT_ENABLED);
    auto* pTls = Control<QCheckBox>(&dlg, IDC_MQTT_TLS);
    auto* pHost = Control<QLineEdit>(&dlg, IDC_MQTT_HOST);
    auto* pCa = Control<QLineEdit>(&dlg, IDC_MQTT_CA_FILE);
    auto* pPort = Control<QLineEdit>(&dlg, IDC_MQTT_PORT);
    // A new dialog has publishing off, so its fields are disabled but already filled: port 1883,
    // publishing at the recording period, an outbox of 100 MB.
    EXPECT_FALSE(pHost->isEnabled());
    EXPECT_EQ(pPort->text(), "1883");
    EXPECT_TRUE(Control<QRadioButton>(&dlg, IDC_MQTT_AT_PERIOD)->isChecked());
    EXPECT_EQ(Control<QLineEdit>(&dlg, IDC_MQTT_OUTBOX)->text(), "100");
    // One switch is worked through the accessibility action and the other with the keyboard, so
    // the enabling has to follow the box's state and not one kind of input.
    ToggleByAccessibility(pEnabled);
    EXPECT_TRUE(pHost->isEnabled());
    // The CA file needs both switches: publishing is on here, TLS not yet.
    EXPECT_FALSE(pCa->isEnabled());
    Toggle(pTls);
    EXPECT_TRUE(pCa->isEnabled());
    // A browse button's number is that of its field plus a fixed offset.
    EXPECT_TRUE(Control<QPushButton>(&dlg, IDC_MQTT_CA_FILE + IDC_MQTT_BROWSE_OFFSET)->isEnabled());
    // The usual port follows TLS; one of the user's own stays.
    EXPECT_EQ(pPort->text(), "8883");
    // From here the port is neither 1883 nor 8883, so switching TLS off must leave it alone.
    Type(pPort, "9000");
    Toggle(pTls);
    EXPECT_EQ(pPort->text(), "9000");
    EXPECT_FALSE(pCa->isEnabled());
    // Every control has a name for screen readers.
    for (QWidget* pControl : dlg.findChildren<QWidget*>()) {
        // Fields and buttons of all kinds are checked, as check boxes and radio buttons are
        // QAbstractButtons too; labels and frames are passed over.
        if (!qobject_cast<QLineEdit*>(pControl) && !qobject_cast<QAbstractButton*>(pControl))
            continue;
        QAccessibleInterface* pAccessible = QAccessible::queryAccessibleInterface(pControl);
        ASSERT_NE(pAccessible, nullptr);
        EXPECT_FALSE(pAccessible->text(QAccessible::Name).isEmpty())
            << pControl->objectName().toStdString();
    }
}

TEST_F(MqttDlgTest, RefusesWhatCannotWorkOneMessageAtATime) {
    // The fields are tried one at a time, with 0 as the value just below both ranges. "firma/hala
    // 2" shows that a slash inside the prefix and a space are allowed, while a slash at either end
    // is not.
    const struct Case {
        const char* what;
        int nControl;
        const char* typed;
        const char* message; // empty: accepted
    } cases[] = {
        {"no host", IDC_MQTT_HOST, "", "Podaj adres serwera MQTT"},
        {"port not a number", IDC_MQTT_PORT, "18a3",
         "Port serwera MQTT musi być liczbą od 1 do 65535"},
        {"port 0", IDC_MQTT_PORT, "0", "Port serwera MQTT musi być liczbą od 1 do 65535"},
        {"wildcard", IDC_MQTT_TOPIC_PREFIX, "a/+/b",
         "Prefiks tematów nie może zawierać znaków + ani #, zaczynać się od $ ani zaczynać lub "
         "kończyć się znakiem /"},
        {"outbox", IDC_MQTT_OUTBOX, "0",
         "Rozmiar kolejki wiadomości musi być liczbą od 1 do "
         "100000 MB"},
        {"good", IDC_MQTT_TOPIC_PREFIX, "firma/hala 2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMqttDlg dlg;
        // Publishing is on and the host filled in, so the field under test is the only thing wrong
        // and gives the only message.
        dlg.m_settings.bEnabled = true;
        dlg.m_settings.strHost = "127.0.0.1";
        dlg.show();
        auto* pEdit = Control<QLineEdit>(&dlg, c.nControl);
        Type(pEdit, c.typed);
        const std::vector<ShownMessage> messages = PressOk(&dlg);
        if (*c.message == '\0') {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(dlg.m_settings.strTopicPrefix, c.typed);
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].strText, c.message);
            EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
            // After a refusal the dialog stays open with the focus in the field to correct, and
            // its settings are untouched: the prefix is still empty even when it was the thing
            // typed.
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_EQ(dlg.focusWidget(), pEdit);
            EXPECT_EQ(dlg.m_settings.strTopicPrefix, "");
        }
    }
}

// What OK takes goes to orvexcfg.ini at once; a password file others may read is warned
// about and taken.
TEST_F(MqttDlgTest, TheCommandSavesTheSectionAtOnce) {
    const std::string strPassword = m_folder / "haslo";
    std::ofstream(strPassword) << "tajne\n";
    // Set explicitly, because the mode a new file gets depends on the umask; the warning needs a
    // file that others can read.
    chmod(strPassword.c_str(), 0644);
    CIniFile config;
    ASSERT_TRUE(OpenConfigStore(config, m_folder / "orvexcfg.ini"));

    CModalDriver driver;
    driver.On<CMqttDlg>([&](CMqttDlg* pDlg) {
        // Has to come first: the other controls are disabled until publishing is ticked.
        Toggle(Control<QCheckBox>(pDlg, IDC_MQTT_ENABLED));
        Type(Control<QLineEdit>(pDlg, IDC_MQTT_HOST), "broker.example.pl");
        Type(Control<QLineEdit>(pDlg, IDC_MQTT_USER), "orvex");
        Type(Control<QLineEdit>(pDlg, IDC_MQTT_PASSWORD_FILE), QString::fromStdString(strPassword));
        ToggleByAccessibility(Control<QRadioButton>(pDlg, IDC_MQTT_EVERY_SWEEP));
        Press(Control<QPushButton>(pDlg, 1));
    });
    driver.Run([&] { EXPECT_TRUE(RunMqttCommand(config, nullptr)); });
    const std::vector<ShownMessage> messages = driver.Messages();
    // The order counts: first the warning about the password file, which does not stop the saving,
    // then the notice that the settings take effect at the next start.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].strText.indexOf("chmod 600"), -1);
    EXPECT_NE(messages[1].strText.indexOf("następnym uruchomieniu"), -1);

    // A second store opened on the same path sees what reached the disk, not what the first one
    // holds in memory.
    CIniFile saved;
    ASSERT_TRUE(OpenConfigStore(saved, m_folder / "orvexcfg.ini"));
    const MqttSettings settings = ReadMqttSettings(saved);
    EXPECT_TRUE(settings.bEnabled);
    EXPECT_EQ(settings.strHost, "broker.example.pl");
    EXPECT_EQ(settings.strPasswordFile, strPassword);
    EXPECT_TRUE(settings.bEveryReading);
    std::ifstream file(m_folder / "orvexcfg.ini");
    // The extra parentheses keep this from being parsed as the declaration of a function.
    const std::string strText((std::istreambuf_iterator<char>(file)), {});
    // The configuration may hold the path of the password file, but not the password in it.
    EXPECT_EQ(strText.find("tajne"), std::string::npos);
}

} // namespace
