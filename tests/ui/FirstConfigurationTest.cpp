// The first-configuration sequence as a whole: the options dialog, then the configuration
// dialog, neither of which can be cancelled, then "Valid".

#include "DialogTesting.h"
#include "app/AppCore.h"
#include "dialogs/ConfigCommands.h"
#include "dialogs/ConfigDlg.h"
#include "dialogs/OptionsDlg.h"

#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

// The controls are addressed by their numbers: 1 is OK and 2 is Cancel in both dialogs. The test
// fixes the saved lines as a whole, so a key added, dropped or moved by the first configuration
// fails it.
TEST(FirstConfiguration, WritesTheSettingsThePortsAndValidInThisOrder) {
    CTestApplication app;
    CTempFolder folder;
    // No step types a data folder, so the expected anna/orvex is the dialog's own proposal, built
    // from this home folder.
    CHomeFolder home(folder / "anna");
    CAppCore core;
    ASSERT_TRUE(OpenConfigStore(core.m_config, folder / "orvexcfg.ini"));
    ASSERT_FALSE(IsConfigValid(core.m_config));

    CModalDriver driver;
    driver
        .On<COptionsDlg>([](COptionsDlg* pDlg) {
            EXPECT_FALSE(Control<QPushButton>(pDlg, 2)->isEnabled());
            // The period field 1258 is enabled only while recording is ticked, so the tick must
            // come before the typing.
            Toggle(Control<QCheckBox>(pDlg, 1257));
            Type(Control<QLineEdit>(pDlg, 1258), "15");
            Press(Control<QPushButton>(pDlg, 1));
        })
        .On<CConfigDlg>([](CConfigDlg* pDlg) {
            EXPECT_FALSE(Control<QPushButton>(pDlg, 2)->isEnabled());
            // The refusal leaves the dialog open, so the same step goes on with it. This press
            // makes the one message expected below.
            Press(Control<QPushButton>(pDlg, 1)); // nothing declared: refused
            Toggle(Control<QCheckBox>(pDlg, 1090));
            Type(Control<QLineEdit>(pDlg, 1091), "Magazyn");
            Press(Control<QPushButton>(pDlg, 1));
        });
    driver.Run([&] { RunFirstConfiguration(core, nullptr); });
    EXPECT_TRUE(driver.AllStepsRan());
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].strText,
              "Musi zostać zadeklarowany przynajmniej jeden koncentrator!");

    const std::string strData = folder / "anna/orvex";
    EXPECT_TRUE(std::filesystem::is_directory(strData));
    EXPECT_EQ(core.GetDataPath(), strData);
    EXPECT_TRUE(core.m_bPcLogging);
    EXPECT_EQ(core.m_nLogPeriod, 15);
    EXPECT_TRUE(IsConfigValid(core.m_config));

    // Lines stand under their section, so Valid=Ok comes with [GLOBAL], ahead of the ports. There
    // is no Notify line, because notifications left on are not written by the first configuration.
    std::vector<std::string> expected = {"[GLOBAL]", "Path=" + strData, "Log=1",
                                         "Kamso=0",  "LogPeriod=15",    "Valid=Ok"};
    for (int n = 1; n <= 8; ++n) {
        char line[64];
        std::snprintf(line, sizeof line, "[COM%d]", n);
        expected.push_back(line);
        // Controls 1090 and 1091 declare port 2: the comparison prints COM2=1 and 0 for the other
        // seven.
        std::snprintf(line, sizeof line, "COM%d=%d", n, n == 2);
        expected.push_back(line);
        std::snprintf(line, sizeof line, "COM%d-Name=%s", n, n == 2 ? "Magazyn" : "");
        expected.push_back(line);
        for (int i = 1; i <= 16; ++i) {
            std::snprintf(line, sizeof line, "COM%d-%02d=We%02d", n, i, i);
            expected.push_back(line);
        }
        // Ports count from 1 and devices from 0, so COM2 gets /dev/ttyS1.
        std::snprintf(line, sizeof line, "COM%d-Device=/dev/ttyS%d", n, n - 1);
        expected.push_back(line);
    }
    EXPECT_EQ(SavedLines(core.m_config), expected);
}

} // namespace
