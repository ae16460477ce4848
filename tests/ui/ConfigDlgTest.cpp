// The configuration dialog (140), its input-name dialogs (141), the configuration command
// and the port half of the first configuration, driven through their numbered controls.

#include "dialogs/ConfigDlg.h"

#include "DialogTesting.h"
#include "config/IniFile.h"
#include "config/SerialDevices.h"
#include "dialogs/ConfigCommands.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

namespace {

// The four controls that belong to one port. The pointers are borrowed from the dialog and are
// valid as long as it lives.
struct PortRow {
    QCheckBox* pBox;
    QLineEdit* pName;
    QComboBox* pDevice;
    QPushButton* pInputNames;
};

PortRow Row(QWidget* pDlg, int n) {
    // n counts from 1. Boxes and names alternate from 1088, while the buttons from 1104 and the
    // devices from 1112 run without gaps. Port 3 thus has box 1092, name 1093, button 1106 and
    // device 1114.
    return {Control<QCheckBox>(pDlg, 1088 + 2 * (n - 1)),
            Control<QLineEdit>(pDlg, 1089 + 2 * (n - 1)), Control<QComboBox>(pDlg, 1112 + (n - 1)),
            Control<QPushButton>(pDlg, 1104 + (n - 1))};
}

// Ticks port n and types its name.
void Declare(QWidget* pDlg, int n, const QString& strName) {
    // The box has to be ticked first, because the name field is disabled until then and takes no
    // typing. Toggle flips the box, so calling this for a port that is already ticked would untick
    // it.
    Toggle(Row(pDlg, n).pBox);
    Type(Row(pDlg, n).pName, strName);
}

// Presses OK of a dialog that is shown and returns the messages it gave.
std::vector<ShownMessage> PressOk(QWidget* pDlg) {
    CModalDriver driver;
    // Control 1 is OK. The press runs under the driver because a refusal opens a modal message,
    // which would otherwise hold up the test; the driver records it for the caller.
    driver.Run([pDlg] { Press(Control<QPushButton>(pDlg, 1)); });
    return driver.Messages();
}

// The lines of port section n as the dialogs write it.
std::vector<std::string> PortSection(int n, int nDeclared, const std::string& strName,
                                     const std::vector<std::string>& inputs,
                                     const std::string& strDevice) {
    // The order of the lines matters, since callers compare whole files: the flag, the name,
    // inputs 01 to 16 and the device last. The flag is written as a number, so passing a bool such
    // as n == 1 gives 1 or 0.
    const std::string strPort = "COM" + std::to_string(n);
    std::vector<std::string> lines = {"[" + strPort + "]",
                                      strPort + "=" + std::to_string(nDeclared),
                                      strPort + "-Name=" + strName};
    // inputs is indexed without a check and must hold 16 entries; input 1 comes from index 0 and
    // gets the key "-01=".
    for (int i = 1; i <= 16; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "-%02d=", i);
        lines.push_back(strPort + key + inputs[i - 1]);
    }
    lines.push_back(strPort + "-Device=" + strDevice);
    return lines;
}

// The 16 proposed input names, padded to two digits: We01, We02 and so on up to We16.
std::vector<std::string> WeNames() {
    std::vector<std::string> names;
    for (int i = 1; i <= 16; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "We%02d", i);
        names.push_back(name);
    }
    return names;
}

class ConfigDlgTest : public ::testing::Test {
protected:
    // As a fixture member it is built before the test body and destroyed after it, so dialogs
    // local to a test live entirely within the application's lifetime.
    CTestApplication m_app;
};

// ---------------------------------------------------------------------------------------
// Validation of OK

struct OkCase {
    const char* pszWhat;
    // Port numbers count from 1, while the dialog's arrays are indexed from 0.
    std::vector<std::pair<int, QString>> declared; // ports ticked and the names typed
    // Runs on the shown dialog after the declared ports have been filled in. It may be left empty,
    // so it is tested before the call.
    std::function<void(CConfigDlg&)> fnMore;       // whatever else the user does first
    QString strRefusal;                            // empty: the dialog closes with OK
};

// Runs each table entry on a fresh dialog. Either OK closes it without a message and its values
// are taken over, or one warning appears, the dialog stays open and its values remain as they
// were.
TEST_F(ConfigDlgTest, OkRefusesWithOneWarningAndStaysOpen) {
    // The name adds up to 2 for "K1", 3 for " - ", 242, 5 for " (PC)" and 4 for ".dat", together
    // 256 bytes. The accepted case uses 241 characters and so reaches 255, the usual limit for a
    // file name on Linux.
    const QString strTooLongForFiles(242, u'x'); // "K1 - <242> (PC).dat" is 256 bytes
    // Names are compared exactly, so a difference in case or a trailing space makes them distinct,
    // and spaces alone count as a name. The length limit counts characters: 79 times "ł" passes.
    // The tab is put in with setText because pressing the Tab key would normally move the focus
    // instead.
    std::vector<OkCase> cases = {
        {"nothing ticked", {}, {}, "Musi zostać zadeklarowany przynajmniej jeden koncentrator!"},
        {"a ticked port without a name", {{1, "Hala"}, {5, ""}}, {}, "Brak nazwy koncentratora!"},
        {"two equal names", {{2, "Hala"}, {7, "Hala"}}, {}, "Każda nazwa powinna być inna!"},
        {"names differing in case", {{2, "Hala"}, {7, "hala"}}, {}, ""},
        {"names differing in a trailing space", {{1, "Hala"}, {2, "Hala "}}, {}, ""},
        {"a name of spaces", {{1, "   "}}, {}, ""},
        {"an unticked port sharing a ticked port's name",
         {{2, "Hala"}},
         [](CConfigDlg& dlg) {
             // Ticked just long enough to type the name, then unticked. The text stays in the
             // disabled field but must not count as a duplicate of port 2.
             Declare(&dlg, 1, "Hala");
             Toggle(Row(&dlg, 1).pBox);
         },
         ""},
        {"Polish letters and the euro sign", {{1, "Łódź – hala nr 1 €"}}, {}, ""},
        {"a slash",
         {{1, "Hala/1"}},
         {},
         "Nazwa koncentratora nie może zawierać znaku \"/\" ani znaków sterujących!"},
        {"a pasted tab",
         {{1, "Hala"}},
         [](CConfigDlg& dlg) { Row(&dlg, 1).pName->setText("Hala\t1"); },
         "Nazwa koncentratora nie może zawierać znaku \"/\" ani znaków sterujących!"},
        {"a semicolon", {{1, "Hala;1"}}, {}, "Nazwa koncentratora nie może zawierać znaku \";\"!"},
        {"a letter outside code page 1250",
         {{1, "Mañana"}},
         {},
         "Nazwa koncentratora zawiera znaki spoza strony kodowej 1250!"},
        {"79 characters", {{1, QString(79, u'ł')}}, {}, ""},
        {"80 characters",
         {{1, QString(80, u'k')}},
         {},
         "Nazwa koncentratora może mieć najwyżej 79 znaków!"},
        {"an unticked port's name is not checked",
         {{2, "Hala"}},
         [](CConfigDlg& dlg) {
             // This name would break the rules on slash, semicolon and code page at once if the
             // port were still ticked.
             Declare(&dlg, 1, "a/b;ñ");
             Toggle(Row(&dlg, 1).pBox);
         },
         ""},
        {"a device given without its folder",
         {{1, "Hala"}},
         [](CConfigDlg& dlg) { Type(Row(&dlg, 1).pDevice->lineEdit(), "ttyUSB0"); },
         "Urządzenie należy podać pełną ścieżką, np. /dev/ttyUSB0!"},
        {"a device with a semicolon",
         {{1, "Hala"}},
         [](CConfigDlg& dlg) { Type(Row(&dlg, 1).pDevice->lineEdit(), "/dev/tty;0"); },
         "Ścieżka urządzenia nie może zawierać znaku \";\", znaków sterujących ani znaków "
         "spoza strony kodowej 1250!"},
        {"an emptied device (the port's default)",
         {{1, "Hala"}},
         [](CConfigDlg& dlg) { Type(Row(&dlg, 1).pDevice->lineEdit(), ""); },
         ""},
        {"the longest data file name the file system takes",
         {{1, "K1"}},
         [](CConfigDlg& dlg) { dlg.InputNames(1).m_strInput[2] = QString(241, u'x'); },
         ""},
        {"a data file name one byte too long",
         {{1, "K1"}},
         [&](CConfigDlg& dlg) { dlg.InputNames(1).m_strInput[2] = strTooLongForFiles; },
         "Nazwa koncentratora na porcie COM1 razem z nazwą wejścia 3 daje za długą nazwę "
         "pliku danych!"},
    };

    // One device on two ports, however each is named.
    CTempFolder devices;
    // An empty file stands in for the device, and the symbolic link gives it a second path, as the
    // stable names of serial adapters do. Comparing the typed strings would not reveal that both
    // lead to the same device.
    const std::string strAdapter = devices / "ttyUSB0";
    WriteBytes(strAdapter, "");
    const std::string strStable = devices / "usb-Orvex_1234-if00-port0";
    std::filesystem::create_symlink(strAdapter, strStable);
    // Builds the step for a table entry that types one device on port 1 and the other on port 4.
    // The inner lambda copies both strings because it runs in the loop below, long after this call
    // has returned.
    const auto OnDevices = [](const std::string& strFirst, const std::string& strSecond) {
        return [=](CConfigDlg& dlg) {
            Type(Row(&dlg, 1).pDevice->lineEdit(), QString::fromStdString(strFirst));
            Type(Row(&dlg, 4).pDevice->lineEdit(), QString::fromStdString(strSecond));
        };
    };
    // The message names the lower port first and gives the resolved path, so the same text is
    // expected whether port 4 has the file itself or the link to it.
    const QString strSameAdapter =
        QStringLiteral("Porty COM1 i COM4 mają to samo urządzenie %1!").arg(strAdapter.c_str());
    // An emptied field stands for the port's default, so COM1 left blank clashes with COM4 on
    // /dev/ttyS0. That expectation goes through ResolvedDevice because the path shown is the
    // resolved one. In the case of two devices ttyUSB1 is never created, so a device need not
    // exist to be accepted.
    const std::vector<OkCase> deviceCases = {
        {"one device typed on two ports",
         {{1, "K1"}, {4, "K4"}},
         OnDevices(strAdapter, strAdapter),
         strSameAdapter},
        {"a stable name of another port's device",
         {{1, "K1"}, {4, "K4"}},
         OnDevices(strAdapter, strStable),
         strSameAdapter},
        {"another port's default device",
         {{1, "K1"}, {4, "K4"}},
         OnDevices("", "/dev/ttyS0"),
         QStringLiteral("Porty COM1 i COM4 mają to samo urządzenie %1!")
             .arg(QString::fromStdString(ResolvedDevice("/dev/ttyS0")))},
        {"two devices", {{1, "K1"}, {4, "K4"}}, OnDevices(strAdapter, devices / "ttyUSB1"), ""},
        {"an unticked port on the same device",
         {{1, "K1"}},
         [&](CConfigDlg& dlg) {
             OnDevices(strAdapter, strStable)(dlg);
             Declare(&dlg, 4, "K4");
             Toggle(Row(&dlg, 4).pBox);
         },
         ""},
    };
    cases.insert(cases.end(), deviceCases.begin(), deviceCases.end());

    for (const OkCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // A new dialog for each case, so nothing typed or ticked carries over to the next.
        CConfigDlg dlg;
        dlg.show();
        for (const auto& [n, strName] : c.declared)
            Declare(&dlg, n, strName);
        if (c.fnMore)
            c.fnMore(dlg);

        const std::vector<ShownMessage> messages = PressOk(&dlg);

        if (c.strRefusal.isEmpty()) {
            EXPECT_TRUE(messages.empty());
            EXPECT_FALSE(dlg.isVisible());
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            for (const auto& [n, strName] : c.declared) {
                // Index n - 1 belongs to port n. The values are compared after OK, when the dialog
                // has copied its controls into them.
                EXPECT_TRUE(dlg.m_bDeclared[n - 1]);
                EXPECT_EQ(dlg.m_strName[n - 1], strName);
            }
        } else {
            // A failed ASSERT leaves the whole test, which protects the access to messages[0] but
            // also skips the remaining cases.
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].strText, c.strRefusal);
            EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
            EXPECT_EQ(messages[0].strTitle, "Orvex");
            EXPECT_TRUE(dlg.isVisible());
            // The entries stay in place; the dialog's values do not change.
            for (const auto& [n, strName] : c.declared) {
                EXPECT_TRUE(Row(&dlg, n).pBox->isChecked());
                // A case with further steps may have replaced the name, as the pasted tab does, so
                // the text is compared just for cases without them.
                if (!c.fnMore) {
                    EXPECT_EQ(Row(&dlg, n).pName->text(), strName);
                }
                // The box is ticked but the member is still false: the controls are not copied
                // into the values when OK is refused.
                EXPECT_FALSE(dlg.m_bDeclared[n - 1]);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Enabling

struct EnablingCase {
    const char* pszWhat;
    bool bFirstRun;
    // Preset through m_bDeclared before the dialog is shown, as when they come from the file.
    std::set<int> declaredAtStart;
    // A repeated number toggles the box again, so {1, 1} ticks port 1 and then unticks it.
    std::vector<int> clicked; // port boxes clicked, in order
    std::set<int> enabled;    // ports whose name, device and "Nazwy wejść" are enabled
    bool bCancelEnabled;
};

TEST_F(ConfigDlgTest, PortFieldsAreEnabledExactlyWhileTheirBoxIsTicked) {
    const std::vector<EnablingCase> cases = {
        {"nothing declared", false, {}, {}, {}, true},
        {"declared in the file", false, {3, 8}, {}, {3, 8}, true},
        {"ticked", false, {}, {1}, {1}, true},
        {"ticked and unticked", false, {}, {1, 1}, {}, true},
        {"declared, then unticked", false, {2, 8}, {2}, {8}, true},
        {"first configuration", true, {}, {4}, {4}, false},
    };
    // Ticked with the space bar, and through the accessibility action.
    for (const auto fnToggle : {Toggle, ToggleByAccessibility})
        for (const EnablingCase& c : cases) {
            // The whole table runs once per way of toggling, with a new dialog for each entry. The
            // trace names the case but not the way of toggling.
            SCOPED_TRACE(c.pszWhat);
            CConfigDlg dlg;
            // The first-run flag and the declared ports are set before show(), so the initial
            // enabling is checked as well as the changes made by clicks.
            dlg.m_bFirstRun = c.bFirstRun;
            for (int n : c.declaredAtStart)
                dlg.m_bDeclared[n - 1] = true;
            dlg.show();
            for (int n : c.clicked)
                fnToggle(Row(&dlg, n).pBox);
            for (int n = 1; n <= 8; ++n) {
                const PortRow row = Row(&dlg, n);
                // One flag serves for the tick and for the three fields, which must agree at all
                // times. Starting from {2, 8} and clicking 2 leaves port 8 alone ticked and
                // enabled.
                const bool bEnabled = c.enabled.count(n) != 0;
                EXPECT_EQ(row.pBox->isChecked(), bEnabled) << "COM" << n;
                EXPECT_TRUE(row.pBox->isEnabled());
                EXPECT_EQ(row.pName->isEnabled(), bEnabled) << "COM" << n;
                EXPECT_EQ(row.pDevice->isEnabled(), bEnabled) << "COM" << n;
                EXPECT_EQ(row.pInputNames->isEnabled(), bEnabled) << "COM" << n;
            }
            // Control 2 is the cancel button, disabled in the first configuration alone. OK stays
            // enabled even with no port ticked, because that is refused with a message when it is
            // pressed.
            EXPECT_EQ(Control<QPushButton>(&dlg, 2)->isEnabled(), c.bCancelEnabled);
            EXPECT_TRUE(Control<QPushButton>(&dlg, 1)->isEnabled());
        }
}

TEST_F(ConfigDlgTest, UntickingKeepsWhatWasTypedButTakesNoMoreInput) {
    CConfigDlg dlg;
    dlg.show();
    Declare(&dlg, 1, "Hala");
    Toggle(Row(&dlg, 1).pBox);
    EXPECT_EQ(Row(&dlg, 1).pName->text(), "Hala");
    // The field is disabled by now, so these key strokes must have no effect on the kept text.
    Type(Row(&dlg, 1).pName, "Inna");
    EXPECT_EQ(Row(&dlg, 1).pName->text(), "Hala");
}

TEST_F(ConfigDlgTest, ShowsTheTextsAndLayoutOfItsRows) {
    CConfigDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Konfiguracja systemu");
    // The object name is the dialog's number in text form, just as controls are looked up by
    // number.
    EXPECT_EQ(dlg.objectName(), "140");
    EXPECT_EQ(Control<QPushButton>(&dlg, 1)->text(), "OK");
    EXPECT_TRUE(Control<QPushButton>(&dlg, 1)->isDefault());
    EXPECT_EQ(Control<QPushButton>(&dlg, 2)->text(), "Anuluj");
    const auto* pGroup = dlg.findChild<QGroupBox*>();
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(pGroup->title(), "Koncentratory Orvex");
    for (int n = 1; n <= 8; ++n) {
        const PortRow row = Row(&dlg, n);
        EXPECT_EQ(row.pBox->text(), QString("COM%1").arg(n));
        EXPECT_EQ(row.pInputNames->text(), "Nazwy wejść");
        EXPECT_TRUE(pGroup->isAncestorOf(row.pBox));
        // One row per port, top to bottom, each control to the right of the one before.
        const int y = row.pName->geometry().center().y();
        // Controls in one row may differ in height, so their vertical centres are compared, with 2
        // pixels allowed for rounding.
        EXPECT_NEAR(row.pBox->geometry().center().y(), y, 2);
        EXPECT_NEAR(row.pInputNames->geometry().center().y(), y, 2);
        EXPECT_LT(row.pBox->x(), row.pName->x());
        EXPECT_LT(row.pName->x(), row.pDevice->x());
        EXPECT_LT(row.pDevice->x(), row.pInputNames->x());
        if (n > 1) {
            EXPECT_GT(y, Row(&dlg, n - 1).pName->geometry().center().y());
        }
        // The caption is found as the layout item just before the name field, so anything inserted
        // between the two breaks this lookup. The buddy link is what lets the caption lead to its
        // field.
        auto* pLabel = qobject_cast<QLabel*>(
            pGroup->layout()->itemAt(pGroup->layout()->indexOf(row.pName) - 1)->widget());
        ASSERT_NE(pLabel, nullptr);
        EXPECT_EQ(pLabel->text(), "Nazwa:");
        EXPECT_EQ(pLabel->buddy(), row.pName);
    }
}

// ---------------------------------------------------------------------------------------
// The serial devices offered beside each port

TEST_F(ConfigDlgTest, OffersStableDeviceNamesFirstThenTheKernelsInNaturalOrder) {
    CTempFolder dev;
    std::filesystem::create_directories(dev / "serial/by-id");
    // The files are created out of order, so the sorting has to come from ListSerialDevices.
    // ttyprintk, tty1 and console are there to be left out, although two of them also start with
    // "tty".
    for (const char* pszName : {"serial/by-id/usb-B_Adapter-if00-port0",
                                "serial/by-id/usb-A_Adapter-if00-port0", "ttyS10", "ttyS2", "ttyS0",
                                "ttyUSB1", "ttyACM0", "ttyUSB0", "ttyprintk", "tty1", "console"})
        WriteBytes(dev / pszName, "");

    // Stable names come first, then ttyUSB, ttyACM and ttyS. Within a group the number is compared
    // as a number: ttyS2 goes before ttyS10, which plain text order would reverse.
    EXPECT_EQ(ListSerialDevices(dev.Path()),
              (std::vector<std::string>{dev / "serial/by-id/usb-A_Adapter-if00-port0",
                                        dev / "serial/by-id/usb-B_Adapter-if00-port0",
                                        dev / "ttyUSB0", dev / "ttyUSB1", dev / "ttyACM0",
                                        dev / "ttyS0", dev / "ttyS2", dev / "ttyS10"}));
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(ListSerialDevices(dev / "missing").empty());
}

TEST_F(ConfigDlgTest, EachPortOffersTheDevicesOfThisMachineAndShowsItsOwn) {
    CConfigDlg dlg;
    // Port 2 is loaded with a device of its own, port 3 with an empty one, and port 1 is not
    // loaded at all; the three outcomes are checked at the end.
    PortConfig port;
    port.strDevice = "/tmp/orvex-demo/COM2";
    dlg.LoadPort(2, port);
    port.strDevice.clear();
    dlg.LoadPort(3, port);
    dlg.show();

    // The expected list is read from the machine running the test, so the result does not depend
    // on which serial ports it has, and an empty list is fine too.
    const std::vector<std::string> devices = ListSerialDevices();
    for (int n = 1; n <= 8; ++n) {
        QComboBox* pDevice = Row(&dlg, n).pDevice;
        ASSERT_EQ(pDevice->count(), static_cast<int>(devices.size()));
        for (int i = 0; i < pDevice->count(); ++i)
            EXPECT_EQ(pDevice->itemText(i).toStdString(), devices[i]);
        EXPECT_TRUE(pDevice->isEditable());
        // Defaults count from 0 while ports count from 1, so COM1 suggests /dev/ttyS0 and COM8
        // /dev/ttyS7.
        EXPECT_EQ(pDevice->lineEdit()->placeholderText(), QString("/dev/ttyS%1").arg(n - 1));
    }
    // A port that was never loaded has an empty text and shows just its placeholder, unlike port
    // 3, where loading an empty device fills in the default as real text.
    EXPECT_EQ(Row(&dlg, 1).pDevice->currentText(), "");
    EXPECT_EQ(Row(&dlg, 2).pDevice->currentText(), "/tmp/orvex-demo/COM2");
    // An empty key shows the port's default device itself.
    EXPECT_EQ(Row(&dlg, 3).pDevice->currentText(), "/dev/ttyS2");
}

// ---------------------------------------------------------------------------------------
// The input-name dialog

TEST_F(ConfigDlgTest, InputNamesShowInTwoColumnsAndStartAsWe01ToWe16) {
    CInputNamesDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Nazwy wejść");
    EXPECT_EQ(dlg.objectName(), "141");
    for (int i = 1; i <= 16; ++i) {
        // Inputs 1 to 16 have the control numbers 1091 to 1106.
        QLineEdit* pEdit = Control<QLineEdit>(&dlg, 1090 + i);
        ASSERT_NE(pEdit, nullptr);
        // The arguments ask for width 2, base 10 and a leading zero, so input 3 starts as "We03",
        // while its accessible name keeps the plain number 3.
        EXPECT_EQ(pEdit->text(), QString("We%1").arg(i, 2, 10, QChar(u'0')));
        EXPECT_EQ(pEdit->accessibleName(), QString("Wejście %1:").arg(i));
        // Inputs 9 to 16 sit beside inputs 1 to 8.
        if (i > 8) {
            // Input 9 is compared with input 1, that is control 1099 with 1091, and has to begin
            // beyond its right edge at the same height.
            QLineEdit* pLeft = Control<QLineEdit>(&dlg, 1090 + i - 8);
            EXPECT_GT(pEdit->x(), pLeft->x() + pLeft->width());
            EXPECT_EQ(pEdit->y(), pLeft->y());
        }
    }
}

// One name typed into an otherwise untouched dialog. nInput counts from 1, so the value it leads
// to is at index nInput - 1.
struct InputCase {
    const char* pszWhat;
    int nInput;
    QString strTyped;
    QString strRefusal; // empty: accepted
};

// The other 15 fields keep their proposals, which is how the repeated names arise: "We01" typed
// into input 2 meets input 1. The clash is found in either position, and "we01" passes because
// case counts here too.
TEST_F(ConfigDlgTest, InputNamesRefuseAnEmptyUnusableOrRepeatedName) {
    const std::vector<InputCase> cases = {
        {"an empty name", 5, "", "Brak nazwy wejścia !"},
        {"a slash", 16, "T/1",
         "Nazwa wejścia nie może zawierać znaku \"/\" ani znaków sterujących!"},
        {"a semicolon", 1, "T;1", "Nazwa wejścia nie może zawierać znaku \";\"!"},
        {"a letter outside code page 1250", 9, "Señal",
         "Nazwa wejścia zawiera znaki spoza strony kodowej 1250!"},
        // Two inputs of one name would share their data files.
        {"a repeated name", 2, "We01", "Każda nazwa wejścia powinna być inna!"},
        {"a repeated name later on", 16, "We09", "Każda nazwa wejścia powinna być inna!"},
        {"names differing in case", 2, "we01", ""},
        {"Polish letters", 3, "Temperatura zewnętrzna", ""},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CInputNamesDlg dlg;
        dlg.show();
        Type(Control<QLineEdit>(&dlg, 1090 + c.nInput), c.strTyped);
        const std::vector<ShownMessage> messages = PressOk(&dlg);
        if (c.strRefusal.isEmpty()) {
            EXPECT_TRUE(messages.empty());
            EXPECT_FALSE(dlg.isVisible());
            EXPECT_EQ(dlg.m_strInput[c.nInput - 1], c.strTyped);
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].strText, c.strRefusal);
            EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
            EXPECT_TRUE(dlg.isVisible());
            // The refused text stays in the field for correction, while the member still holds the
            // proposed name: for input 5 that is "We05".
            EXPECT_EQ(Control<QLineEdit>(&dlg, 1090 + c.nInput)->text(), c.strTyped);
            EXPECT_EQ(dlg.m_strInput[c.nInput - 1],
                      QString("We%1").arg(c.nInput, 2, 10, QChar(u'0')));
        }
    }
}

TEST_F(ConfigDlgTest, EachPortsInputNamesKeepWhatWasLastConfirmed) {
    CConfigDlg dlg;
    dlg.show();
    Declare(&dlg, 2, "Hala");

    // Confirm a name for port 2, then change another and cancel; port 3 is left alone.
    CModalDriver driver;
    // The steps answer the dialogs in the order they are written, one for each of the three button
    // presses below.
    driver
        .On<CInputNamesDlg>([](CInputNamesDlg* pNames) {
            Type(Control<QLineEdit>(pNames, 1091), "Piec");
            Press(Control<QPushButton>(pNames, 1));
        })
        .On<CInputNamesDlg>([](CInputNamesDlg* pNames) {
            // The name confirmed in the first round is offered again, so the dialog starts from
            // the port's stored names and not from the proposals.
            EXPECT_EQ(Control<QLineEdit>(pNames, 1091)->text(), "Piec");
            Type(Control<QLineEdit>(pNames, 1092), "Zmiana");
            Press(Control<QPushButton>(pNames, 2));
        })
        .On<CInputNamesDlg>([](CInputNamesDlg* pNames) {
            EXPECT_EQ(Control<QLineEdit>(pNames, 1091)->text(), "Piec");
            // "Zmiana" was typed and then cancelled, so the field is back to its earlier name.
            // Escape closes this round the same way as the cancel button.
            EXPECT_EQ(Control<QLineEdit>(pNames, 1092)->text(), "We02");
            QTest::keyClick(pNames, Qt::Key_Escape);
        });
    driver.Run([&] {
        // A press returns after its dialog has closed, so the three rounds run one after another.
        for (int i = 0; i < 3; ++i)
            Press(Row(&dlg, 2).pInputNames);
    });
    EXPECT_TRUE(driver.AllStepsRan());
    EXPECT_EQ(dlg.InputNames(2).m_strInput[0], "Piec");
    EXPECT_EQ(dlg.InputNames(2).m_strInput[1], "We02");
    // Port 3 still has its proposal, which shows that the ports do not share one set of names.
    EXPECT_EQ(dlg.InputNames(3).m_strInput[0], "We01");
}

// ---------------------------------------------------------------------------------------
// The configuration command

class ConfigCommandTest : public ConfigDlgTest {
protected:
    void SetUp() override {
        // The section is incomplete on purpose: one input name out of 16 and a flag of 2. The flag
        // still counts as declared, and saving turns it into 1.
        WriteBytes(m_strPath, "[GLOBAL]\r\nValid=Ok\r\n[COM3]\r\nCOM3=2\r\nCOM3-Name=Hala\r\n"
                              "COM3-01=T1\r\nCOM3-Device=/dev/ttyUSB0\r\n");
        ASSERT_TRUE(m_config.Open(m_strPath, true, true, true, false));
    }

    CTempFolder m_folder;
    // Built from m_folder, so it has to be declared after it: members are initialised in the order
    // of declaration.
    std::string m_strPath = m_folder / "orvexcfg.ini";
    CIniFile m_config{4};
};

// The configuration dialog appears in two steps because the first opens the input-name dialog on
// top of it. Once that is closed, the third step goes on with the same configuration.
TEST_F(ConfigCommandTest, ShowsThePortSectionsAndSetsThemAllAfterOk) {
    CModalDriver driver;
    driver
        .On<CConfigDlg>([](CConfigDlg* pDlg) {
            EXPECT_TRUE(Control<QPushButton>(pDlg, 2)->isEnabled());
            EXPECT_TRUE(Row(pDlg, 3).pBox->isChecked());
            EXPECT_EQ(Row(pDlg, 3).pName->text(), "Hala");
            EXPECT_EQ(Row(pDlg, 3).pDevice->currentText(), "/dev/ttyUSB0");
            EXPECT_FALSE(Row(pDlg, 1).pBox->isChecked());
            // A port without a section in the file is unticked and shows its default device.
            EXPECT_EQ(Row(pDlg, 1).pDevice->currentText(), "/dev/ttyS0");
            Press(Row(pDlg, 3).pInputNames);
        })
        .On<CInputNamesDlg>([](CInputNamesDlg* pNames) {
            // A missing input name shows as an empty field.
            EXPECT_EQ(Control<QLineEdit>(pNames, 1091)->text(), "T1");
            // Names read from the file replace the proposals even where the key is missing;
            // otherwise this would be "We02".
            EXPECT_EQ(Control<QLineEdit>(pNames, 1092)->text(), "");
            Press(Control<QPushButton>(pNames, 2));
        })
        .On<CConfigDlg>([](CConfigDlg* pDlg) {
            Declare(pDlg, 1, "K1");
            Type(Row(pDlg, 1).pDevice->lineEdit(), "/dev/ttyACM0");
            // Typed, then unticked: written as typed.
            Declare(pDlg, 2, "Stara");
            Toggle(Row(pDlg, 2).pBox);
            Press(Control<QPushButton>(pDlg, 1));
        });
    // Starts as the opposite of the expected result, so the check fails if the command never sets
    // it.
    bool bOk = false;
    driver.Run([&] { bOk = RunConfigurationCommand(m_config, nullptr); });
    EXPECT_TRUE(driver.AllStepsRan());
    EXPECT_TRUE(bOk);

    // Checked before the first element is used. The notice about the next start is the single
    // message of the run.
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].strText,
              "Konfiguracja została zmieniona.\nWprowadzone zmiany zostaną uwzględnione\n"
              "przy następnym uruchomieniu programu");
    EXPECT_EQ(driver.Messages()[0].icon, QMessageBox::Information);

    // Existing keys keep their places; the flags create the missing sections in port order,
    // each then filled by the names, the input names and the device.
    const std::vector<std::string> empty(16);
    // COM3 comes first because it was in the file already. Its flag changes from 2 to 1 in place,
    // and the cancelled visit to its input names leaves T1 as it was.
    std::vector<std::string> expected = {"[GLOBAL]",
                                         "Valid=Ok",
                                         "[COM3]",
                                         "COM3=1",
                                         "COM3-Name=Hala",
                                         "COM3-01=T1",
                                         "COM3-Device=/dev/ttyUSB0"};
    // Input 1 keeps its place above the device, while the 15 missing inputs are added at the end
    // of the section with empty values, so they follow the device line.
    for (int i = 2; i <= 16; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "COM3-%02d=", i);
        expected.push_back(line);
    }
    // Port 3 is left out because its section is listed above. Port 2 has the flag 0 but keeps the
    // name typed before it was unticked, and unticked ports get their default device written out.
    for (int n : {1, 2, 4, 5, 6, 7, 8}) {
        const std::string strDevice = n == 1 ? "/dev/ttyACM0" : "/dev/ttyS" + std::to_string(n - 1);
        const std::string strName = n == 1 ? "K1" : n == 2 ? "Stara" : "";
        for (const std::string& strLine : PortSection(n, n == 1, strName, empty, strDevice))
            expected.push_back(strLine);
    }
    EXPECT_EQ(SavedLines(m_config), expected);
}

TEST_F(ConfigCommandTest, WritesNothingWhenCancelled) {
    // The exact bytes are kept to compare with the file once both ways of cancelling have been
    // tried.
    const std::string strBefore = ReadBytes(m_strPath);
    for (const bool bEscape : {false, true}) {
        SCOPED_TRACE(bEscape ? "Escape" : "Anuluj");
        CModalDriver driver;
        driver.On<CConfigDlg>([bEscape](CConfigDlg* pDlg) {
            Declare(pDlg, 1, "K1");
            if (bEscape)
                QTest::keyClick(pDlg, Qt::Key_Escape);
            else
                Press(Control<QPushButton>(pDlg, 2));
        });
        bool bOk = true;
        driver.Run([&] { bOk = RunConfigurationCommand(m_config, nullptr); });
        EXPECT_TRUE(driver.AllStepsRan());
        EXPECT_FALSE(bOk);
        EXPECT_TRUE(driver.Messages().empty());
        // Both rounds share one m_config, so a change made by the first would still show in the
        // second.
        EXPECT_FALSE(m_config.IsModified());
    }
    // An explicit save after the cancelled dialogs must not alter the file either, which covers
    // changes held in memory as well as those written at once.
    m_config.Save(false);
    EXPECT_EQ(ReadBytes(m_strPath), strBefore);
}

// ---------------------------------------------------------------------------------------
// The port half of the first configuration

class FirstPortConfigurationTest : public ConfigDlgTest {
protected:
    void SetUp() override {
        // Nothing is written to the folder beforehand, so the configuration starts without a file
        // and without sections.
        ASSERT_TRUE(m_config.Open(m_folder / "orvexcfg.ini", true, true, true, false));
    }

    CTempFolder m_folder;
    CIniFile m_config{4};
};

// Follows a first start from the untouched dialog to the saved sections, passing through the input
// names of one port on the way.
TEST_F(FirstPortConfigurationTest, CannotBeCancelledAndProposesWe01ToWe16) {
    CModalDriver driver;
    driver
        .On<CConfigDlg>([](CConfigDlg* pDlg) {
            EXPECT_FALSE(Control<QPushButton>(pDlg, 2)->isEnabled());
            for (int n = 1; n <= 8; ++n) {
                EXPECT_FALSE(Row(pDlg, n).pBox->isChecked());
                EXPECT_EQ(Row(pDlg, n).pName->text(), "");
            }
            // Neither Escape nor the window's close button ends it.
            QTest::keyClick(pDlg, Qt::Key_Escape);
            // The dialog has to survive both attempts, as the steps after them still use it to
            // declare port 1 and press OK.
            EXPECT_TRUE(pDlg->isVisible());
            pDlg->close();
            EXPECT_TRUE(pDlg->isVisible());
            Declare(pDlg, 1, "K1");
            Press(Row(pDlg, 1).pInputNames);
        })
        .On<CInputNamesDlg>([](CInputNamesDlg* pNames) {
            EXPECT_EQ(Control<QLineEdit>(pNames, 1091)->text(), "We01");
            EXPECT_EQ(Control<QLineEdit>(pNames, 1106)->text(), "We16");
            // Control 1106 is input 16, the last one, and ends up at index 15 of the expected
            // names.
            Type(Control<QLineEdit>(pNames, 1106), "Zewn");
            Press(Control<QPushButton>(pNames, 1));
        })
        .On<CConfigDlg>([](CConfigDlg* pDlg) { Press(Control<QPushButton>(pDlg, 1)); });
    driver.Run([&] { RunFirstPortConfiguration(m_config, nullptr); });
    EXPECT_TRUE(driver.AllStepsRan());
    // No message about the next start in the first configuration.
    EXPECT_TRUE(driver.Messages().empty());

    // All eight ports get a section, ticked or not. Unticked ones have the flag 0, an empty name
    // and their default device, but do carry We01 to We16, whereas the configuration command
    // writes empty input names for sections the file lacks.
    std::vector<std::string> expected;
    for (int n = 1; n <= 8; ++n) {
        std::vector<std::string> inputs = WeNames();
        if (n == 1)
            inputs[15] = "Zewn";
        for (const std::string& strLine : PortSection(n, n == 1, n == 1 ? "K1" : "", inputs,
                                                      "/dev/ttyS" + std::to_string(n - 1)))
            expected.push_back(strLine);
    }
    EXPECT_EQ(SavedLines(m_config), expected);
}

// The input names are confirmed with OK in their own dialog, which stores them in the
// configuration dialog and no further. They reach the file's data when the outer dialog is
// accepted, so ending that one with done(Rejected) drops them too.
TEST_F(FirstPortConfigurationTest, TakesNothingWhenTheDialogEndsWithoutOk) {
    // The dialog ends without OK, as when the program is made to quit meanwhile: nothing is
    // taken, neither what was typed nor input names confirmed in their own dialog.
    CModalDriver driver;
    driver
        .On<CConfigDlg>([](CConfigDlg* pDlg) {
            Declare(pDlg, 2, "Hala");
            Press(Row(pDlg, 2).pInputNames);
        })
        .On<CInputNamesDlg>([](CInputNamesDlg* pNames) {
            Type(Control<QLineEdit>(pNames, 1091), "Piec");
            Press(Control<QPushButton>(pNames, 1));
        })
        .On<CConfigDlg>([](CConfigDlg* pDlg) { pDlg->done(QDialog::Rejected); });
    // Set to true so that the false expected below has to come from the call.
    bool bOk = true;
    driver.Run([&] { bOk = RunFirstPortConfiguration(m_config, nullptr); });
    EXPECT_TRUE(driver.AllStepsRan());
    EXPECT_FALSE(bOk);
    EXPECT_FALSE(m_config.IsModified());
    // No empty sections or default values may be left behind either: the saved result has no lines
    // at all.
    EXPECT_EQ(SavedLines(m_config), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------------------

// A screen reader knows each device field by its port, with the device as its value, and so
// does the edit inside it; the field is wide enough for a stable name, shown whole in its
// tooltip.
TEST_F(ConfigDlgTest, TheDeviceFieldIsNamedByItsPortAndShowsALongNameWhole) {
    const QString strLong =
        QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    CConfigDlg dlg;
    // Index 2 is port 3. The values are set directly and before show(), which loads them into the
    // controls.
    dlg.m_bDeclared[2] = true;
    dlg.m_strDevice[2] = strLong;
    dlg.show();
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        QComboBox* pDevice = Row(&dlg, n).pDevice;
        QAccessibleInterface* pAccessible = QAccessible::queryAccessibleInterface(pDevice);
        ASSERT_NE(pAccessible, nullptr);
        EXPECT_EQ(pAccessible->role(), QAccessible::ComboBox);
        EXPECT_EQ(pAccessible->text(QAccessible::Name), QString("Urządzenie COM%1").arg(n));
        // For ports without a device both sides are empty, so an unset field must not announce its
        // placeholder as a value.
        EXPECT_EQ(pAccessible->text(QAccessible::Value), pDevice->currentText());
        // The edit is a separate accessible object that receives the keyboard focus, so it needs
        // the port's name as well as the box around it.
        EXPECT_EQ(
            QAccessible::queryAccessibleInterface(pDevice->lineEdit())->text(QAccessible::Name),
            QString("Urządzenie COM%1").arg(n));
    }
    QComboBox* pLong = Row(&dlg, 3).pDevice;
    EXPECT_EQ(pLong->currentText(), strLong);
    EXPECT_EQ(pLong->toolTip(), strLong);
    // The width is measured in the field's own font, so the check holds whatever font the machine
    // uses: the edit must be at least as wide as the whole text.
    EXPECT_GE(pLong->lineEdit()->width(), pLong->fontMetrics().horizontalAdvance(strLong));
}

TEST_F(ConfigDlgTest, EveryControlHasAnAccessibleName) {
    CConfigDlg config;
    CInputNamesDlg names;
    // The list type is spelled out because the two addresses have different types and could not be
    // deduced to a common one.
    for (QWidget* pDlg : std::initializer_list<QWidget*>{&config, &names}) {
        pDlg->show();
        for (QWidget* pControl : pDlg->findChildren<QWidget*>()) {
            // Buttons include the check boxes, since both derive from QAbstractButton. The edit
            // inside a combo box is passed over because its parent is the box, which is itself in
            // the set.
            const bool bOperable = qobject_cast<QAbstractButton*>(pControl) ||
                                   qobject_cast<QComboBox*>(pControl) ||
                                   (qobject_cast<QLineEdit*>(pControl) &&
                                    !qobject_cast<QComboBox*>(pControl->parentWidget()));
            if (!bOperable)
                continue;
            QAccessibleInterface* pAccessible = QAccessible::queryAccessibleInterface(pControl);
            ASSERT_NE(pAccessible, nullptr);
            // The object name printed on failure is the control's number, which tells which one
            // lacks a name.
            EXPECT_FALSE(pAccessible->text(QAccessible::Name).isEmpty())
                << pControl->objectName().toStdString();
        }
    }
}

} // namespace
