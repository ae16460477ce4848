// The options dialog (149), the options command and the options half of the first
// configuration, driven through their numbered controls.

#include "dialogs/OptionsDlg.h"

#include "DialogTesting.h"
#include "app/AppCore.h"
#include "dialogs/ConfigCommands.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The dialog's controls under readable names. The pointers belong to the dialog and must not be
// used once it is gone.
struct OptionsControls {
    QLineEdit* pPath;
    QCheckBox* pRecording;
    QLineEdit* pPeriod;
    QCheckBox* pHidePromo;
    QPushButton* pOk;
    QPushButton* pCancel;
    QCheckBox* pNotify;
};

// The values are filled in by position, so their order must match the fields of OptionsControls;
// two fields of the same type swapped here would still compile.
OptionsControls Controls(QWidget* pDlg) {
    return {Control<QLineEdit>(pDlg, 1253),
            Control<QCheckBox>(pDlg, 1257),
            Control<QLineEdit>(pDlg, 1258),
            Control<QCheckBox>(pDlg, 1131),
            Control<QPushButton>(pDlg, 1),
            Control<QPushButton>(pDlg, 2),
            Control<QCheckBox>(pDlg, IDC_DESKTOP_NOTIFY)};
}

// Runs the press under a driver, because a refusal opens a message box that waits for an answer.
// An empty result means that OK was taken without a word.
std::vector<ShownMessage> PressOk(QWidget* pDlg) {
    CModalDriver driver;
    driver.Run([pDlg] { Press(Control<QPushButton>(pDlg, 1)); });
    return driver.Messages();
}

GeneralSettings Settings(const std::string& strPath, bool bPcLogging, bool bHidePromo,
                         int nPeriod) {
    // bNotify is not set here and keeps its default, on; the command tests below count on finding
    // the box ticked.
    GeneralSettings settings;
    settings.strDataPath = strPath;
    settings.bPcLogging = bPcLogging;
    settings.bHidePromo = bHidePromo;
    settings.nLogPeriod = nPeriod;
    return settings;
}

// Holds the application the dialogs need. As a base class it is built before, and destroyed after,
// whatever the fixtures derived from it add.
class OptionsDlgTest : public ::testing::Test {
protected:
    CTestApplication m_app;
};

// Two kinds of refusal: this one for text that is not an unsigned number, the next for a number
// outside the limits.
const QString MSG_POSITIVE = "Please enter a positive integer.";
const QString MSG_RANGE = "Please enter an integer between 10 and 99999999.";

struct PeriodCase {
    QString strTyped;
    QString strRefusal; // empty: accepted
    int nTaken;
};

TEST_F(OptionsDlgTest, PeriodMustBeAnUnsignedNumberFrom10To99999999) {
    // Spaces around the number, a plus sign and leading zeros are taken; a space inside, a unit or
    // an exponent are not. Digits too many for an int still count as a number, so they get the
    // range message and must not wrap round into the range. 9 and 100000000 lie just outside the
    // limits, 10 and 99999999 on them.
    const std::vector<PeriodCase> cases = {
        {"10", "", 10},
        {"99999999", "", 99999999},
        {" 60 ", "", 60},
        {"+60", "", 60},
        {"0060", "", 60},
        {"9", MSG_RANGE, 0},
        {"0", MSG_RANGE, 0},
        {"100000000", MSG_RANGE, 0},
        {"99999999999999999999999", MSG_RANGE, 0},
        {"", MSG_POSITIVE, 0},
        {"abc", MSG_POSITIVE, 0},
        {"-5", MSG_POSITIVE, 0},
        {"6 0", MSG_POSITIVE, 0},
        {"60s", MSG_POSITIVE, 0},
        {"1e3", MSG_POSITIVE, 0},
    };
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.strTyped.toStdString());
        // A new dialog for each case, as an accepted one has closed.
        COptionsDlg dlg;
        dlg.Load(Settings("/data", true, false, 60));
        dlg.show();
        Type(Controls(&dlg).pPeriod, c.strTyped);
        const std::vector<ShownMessage> messages = PressOk(&dlg);
        if (c.strRefusal.isEmpty()) {
            EXPECT_TRUE(messages.empty());
            EXPECT_FALSE(dlg.isVisible());
            EXPECT_EQ(dlg.m_nLogPeriod, c.nTaken);
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].strText, c.strRefusal);
            EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
            EXPECT_TRUE(dlg.isVisible());
            // Still the loaded 60: a refused period must not reach the member.
            EXPECT_EQ(dlg.m_nLogPeriod, 60);
        }
    }
}

TEST_F(OptionsDlgTest, APeriodFromTheFileIsCheckedEvenWhileRecordingIsOff) {
    COptionsDlg dlg;
    // Below the lower limit of 10, as a file edited by hand may have it, with recording off.
    dlg.Load(Settings("/data", false, false, 5));
    dlg.show();
    const OptionsControls controls = Controls(&dlg);
    EXPECT_EQ(controls.pPeriod->text(), "5");
    EXPECT_FALSE(controls.pPeriod->isEnabled());

    // The field is disabled but OK checks it all the same, so the user cannot correct it without
    // ticking recording first.
    std::vector<ShownMessage> messages = PressOk(&dlg);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].strText, MSG_RANGE);
    EXPECT_TRUE(dlg.isVisible());

    // Ticked to open the field, then unticked again: the corrected period is kept although
    // recording ends up off.
    Toggle(controls.pRecording);
    Type(controls.pPeriod, "10");
    Toggle(controls.pRecording);
    messages = PressOk(&dlg);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.m_nLogPeriod, 10);
    EXPECT_FALSE(dlg.m_bPcLogging);
}

struct EnablingCase {
    const char* pszWhat;
    bool bFirstRun;
    bool bRecording;
    // Two clicks bring the box back to where it started, and the field must follow both times.
    int nClicks; // on "Rejestracja włączona"
    bool bPeriodEnabled;
    bool bCancelEnabled;
};

TEST_F(OptionsDlgTest, PeriodIsEnabledExactlyWhileRecordingIsTicked) {
    // Cancel depends on the first configuration alone and the period field on the box alone; the
    // last two rows show that neither affects the other.
    const std::vector<EnablingCase> cases = {
        {"recording off", false, false, 0, false, true},
        {"recording on", false, true, 0, true, true},
        {"ticked", false, false, 1, true, true},
        {"ticked and unticked", false, false, 2, false, true},
        {"unticked", false, true, 1, false, true},
        {"first configuration", true, false, 0, false, false},
        {"first configuration, ticked", true, false, 1, true, false},
    };
    // Ticked with the space bar, and through the accessibility action.
    for (const auto fnToggle : {Toggle, ToggleByAccessibility})
        for (const EnablingCase& c : cases) {
            SCOPED_TRACE(c.pszWhat);
            COptionsDlg dlg;
            dlg.Load(Settings("/data", c.bRecording, false, 60));
            // Set before show(), so the dialog is already in its first-configuration form when it
            // appears.
            dlg.m_bFirstRun = c.bFirstRun;
            dlg.show();
            const OptionsControls controls = Controls(&dlg);
            for (int i = 0; i < c.nClicks; ++i)
                fnToggle(controls.pRecording);
            EXPECT_EQ(controls.pPeriod->isEnabled(), c.bPeriodEnabled);
            EXPECT_EQ(controls.pCancel->isEnabled(), c.bCancelEnabled);
            // These three stay usable in each of the cases.
            EXPECT_TRUE(controls.pPath->isEnabled());
            EXPECT_TRUE(controls.pHidePromo->isEnabled());
            EXPECT_TRUE(controls.pOk->isEnabled());
        }
}

TEST_F(OptionsDlgTest, ShowsItsTexts) {
    // Nothing is loaded, so the checks below also fix the starting values: a period of 0 and
    // notifications ticked.
    COptionsDlg dlg;
    dlg.show();
    const OptionsControls controls = Controls(&dlg);
    EXPECT_EQ(dlg.windowTitle(), "Opcje");
    EXPECT_EQ(dlg.objectName(), "149");
    EXPECT_EQ(controls.pRecording->text(), "Rejestracja włączona");
    EXPECT_EQ(controls.pHidePromo->text(), "Nie pokazuj informacji o programie Kamso przy starcie");
    EXPECT_EQ(controls.pNotify->text(),
              "Powiadomienia na pulpicie (łączność, alarmy, pamięć, zapis danych)");
    EXPECT_TRUE(controls.pNotify->isChecked());
    EXPECT_EQ(controls.pOk->text(), "OK");
    EXPECT_TRUE(controls.pOk->isDefault());
    EXPECT_EQ(controls.pCancel->text(), "Anuluj");
    EXPECT_EQ(controls.pPeriod->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(controls.pPeriod->text(), "0");
    QStringList titles;
    // findChildren returns the boxes in the order they were made, so the list checks their order
    // too, and at(0) below is the folder's box.
    for (const QGroupBox* pGroup : dlg.findChildren<QGroupBox*>())
        titles << pGroup->title();
    EXPECT_EQ(titles, (QStringList{"Katalog na pliki z danymi pomiarowymi",
                                   "Rejestracja danych po stronie PC"}));
    const auto* pGroup = dlg.findChildren<QGroupBox*>().at(0);
    EXPECT_TRUE(pGroup->isAncestorOf(controls.pPath));
    bool bLabelled = false;
    // The label must have the text and also be the field's buddy, as that link is what gives the
    // field its name for screen readers.
    for (const QLabel* pLabel : dlg.findChildren<QLabel*>())
        bLabelled |=
            pLabel->text() == "Okres rejestracji [s]:" && pLabel->buddy() == controls.pPeriod;
    EXPECT_TRUE(bLabelled);

    for (QWidget* pControl :
         {static_cast<QWidget*>(controls.pPath),
          static_cast<QWidget*>(Control<QPushButton>(&dlg, IDC_BROWSE_DATA_PATH)),
          static_cast<QWidget*>(controls.pRecording), static_cast<QWidget*>(controls.pPeriod),
          static_cast<QWidget*>(controls.pHidePromo), static_cast<QWidget*>(controls.pNotify),
          static_cast<QWidget*>(controls.pOk), static_cast<QWidget*>(controls.pCancel)}) {
        // Fields have no caption of their own, so without a name given to them a screen reader
        // would announce nothing useful.
        QAccessibleInterface* pAccessible = QAccessible::queryAccessibleInterface(pControl);
        ASSERT_NE(pAccessible, nullptr);
        EXPECT_FALSE(pAccessible->text(QAccessible::Name).isEmpty())
            << pControl->objectName().toStdString();
    }
}

struct FolderCase {
    QString strTyped;
    QString strRefusal; // empty: accepted
    // What the dialog's member holds after OK, with the home folder put in for a leading "~".
    std::string strTaken;
};

// The folder goes to orvexcfg.ini: what the file cannot store is refused before the period
// is looked at, a ";" is kept, a leading "~" is the home folder.
TEST_F(OptionsDlgTest, FolderTheConfigurationCannotStoreIsRefused) {
    CTempFolder folder;
    CHomeFolder home(folder / "anna");
    const QString strCodePage = "Ścieżka katalogu na pliki z danymi zawiera znaki spoza strony "
                                "kodowej 1250, których plik konfiguracji nie może zapisać!";
    const QString strControl =
        "Ścieżka katalogu na pliki z danymi nie może zawierać znaków sterujących!";
    // The letters ø and å are missing from code page 1250, while the Polish ones are in it. A line
    // break would end the Path line early and let the rest pass for a key of its own, here Log=0.
    // A "~" further on in the path is an ordinary character.
    const std::vector<FolderCase> cases = {
        {"/home/søren/orvex", strCodePage, ""},
        {"/data/Målinger", strCodePage, ""},
        {"/dane\nLog=0", strControl, ""},
        {"/dane\tx", strControl, ""},
        {"/srv/Łódź; hala 2", "", "/srv/Łódź; hala 2"},
        {"~/dane", "", folder / "anna/dane"},
        {"~", "", folder / "anna"},
        {"/srv/~", "", "/srv/~"},
        // Any text but these, empty included, as before.
        {"", "", ""},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.strTyped.toStdString());
        COptionsDlg dlg;
        // With it each first OK gives exactly one message, and its text tells which check came
        // first: the folder's own refusal, or the period's once the folder has passed.
        dlg.Load(Settings("/data", true, false, 5)); // a period the dialog refuses
        dlg.show();
        // Set directly, since the line break and the tab are part of the text; a tab pressed as a
        // key would move the focus.
        Controls(&dlg).pPath->setText(c.strTyped);
        const std::vector<ShownMessage> messages = PressOk(&dlg);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(dlg.isVisible());
        // Unchanged even when the folder was fine: nothing is taken until all the checks have
        // passed.
        EXPECT_EQ(dlg.m_strDataPath, "/data");
        if (!c.strRefusal.isEmpty()) {
            EXPECT_EQ(messages[0].strText, c.strRefusal);
            EXPECT_EQ(dlg.focusWidget(), Controls(&dlg).pPath);
            continue;
        }
        EXPECT_EQ(messages[0].strText, MSG_RANGE);
        // With the period put right, the second OK closes the dialog and takes the folder.
        Type(Controls(&dlg).pPeriod, "60");
        EXPECT_TRUE(PressOk(&dlg).empty());
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.m_strDataPath.toStdString(), c.strTaken);
    }
}

// "Przeglądaj..." opens a folder dialog at the folder typed (or the nearest one above it
// that exists, or the home folder) and puts the folder chosen into the field.
TEST_F(OptionsDlgTest, BrowsePicksAFolder) {
    CTempFolder folder;
    CHomeFolder home(folder / "anna");
    // Makes both levels. The folders "nowy" and "podkatalog" below do not exist, so the search
    // goes up from them to "dane".
    std::filesystem::create_directories(folder / "dane/hala");
    const std::pair<QString, std::string> cases[] = {
        {QString::fromStdString(folder / "dane"), folder / "dane"},
        {QString::fromStdString(folder / "dane/nowy/podkatalog"), folder / "dane"},
        {"~/nie-ma", folder / "anna"},
        {"", folder / "anna"},
    };
    for (const auto& [strTyped, strStart] : cases) {
        SCOPED_TRACE(strTyped.toStdString());
        COptionsDlg dlg;
        dlg.Load(Settings("/data", false, false, 60));
        dlg.show();
        QPushButton* pBrowse = Control<QPushButton>(&dlg, IDC_BROWSE_DATA_PATH);
        ASSERT_NE(pBrowse, nullptr);
        EXPECT_EQ(pBrowse->text(), "Przeglądaj...");
        // Enter in the path field must go to OK and not open the folder dialog.
        EXPECT_FALSE(pBrowse->isDefault());
        Controls(&dlg).pPath->setText(strTyped);
        CModalDriver driver;
        driver.On<QFileDialog>([&](QFileDialog* pDlg) {
            EXPECT_EQ(pDlg->windowTitle(), "Katalog na pliki z danymi pomiarowymi");
            EXPECT_EQ(pDlg->fileMode(), QFileDialog::Directory);
            EXPECT_EQ(pDlg->directory().absolutePath().toStdString(), strStart);
            // A folder other than any of the starting ones, so the field's text at the end can
            // come only from the choice made here.
            pDlg->setDirectory(QString::fromStdString(folder / "dane/hala"));
            // QFileDialog declares accept() protected but QDialog has it public; through the base
            // pointer the virtual call still reaches QFileDialog's own.
            static_cast<QDialog*>(pDlg)->accept();
        });
        driver.Run([&] { Press(pBrowse); });
        EXPECT_TRUE(driver.AllStepsRan());
        EXPECT_EQ(Controls(&dlg).pPath->text().toStdString(), folder / "dane/hala");
    }

    // Cancelled, it leaves the field as it was.
    COptionsDlg dlg;
    dlg.Load(Settings("/data", false, false, 60));
    dlg.show();
    CModalDriver driver;
    // A dialog that is rejected returns no folder, and that must not empty the field.
    driver.On<QFileDialog>([](QFileDialog* pDlg) { pDlg->reject(); });
    driver.Run([&] { Press(Control<QPushButton>(&dlg, IDC_BROWSE_DATA_PATH)); });
    EXPECT_TRUE(driver.AllStepsRan());
    EXPECT_EQ(Controls(&dlg).pPath->text(), "/data");
}

// ---------------------------------------------------------------------------------------
// The options command

class OptionsCommandTest : public OptionsDlgTest {
protected:
    void SetUp() override {
        // The store must be open before a command runs, as the commands write their keys to it.
        ASSERT_TRUE(OpenConfigStore(m_core.m_config, m_folder / "orvexcfg.ini"));
        // Sets the values in the core without marking the store as changed; the cancel test relies
        // on that when it looks at IsModified(). The "data" folder is not made here.
        m_core.ApplyGeneralSettings(Settings(m_folder / "data", true, false, 120));
    }

    // Declared before the core, so the folder is removed only after the core and its store are
    // gone.
    CTempFolder m_folder;
    CAppCore m_core;
};

TEST_F(OptionsCommandTest, TakesTheValuesAtOnceSetsTheKeysAndMakesTheFolder) {
    const std::string strNewFolder = m_folder / "nowy";
    CModalDriver driver;
    driver.On<COptionsDlg>([&](COptionsDlg* pDlg) {
        const OptionsControls controls = Controls(pDlg);
        // The dialog opens with the core's current values, those that SetUp applied.
        EXPECT_EQ(controls.pPath->text().toStdString(), m_folder / "data");
        EXPECT_TRUE(controls.pRecording->isChecked());
        EXPECT_EQ(controls.pPeriod->text(), "120");
        EXPECT_FALSE(controls.pHidePromo->isChecked());
        EXPECT_TRUE(controls.pNotify->isChecked());
        EXPECT_TRUE(controls.pCancel->isEnabled());
        Type(controls.pPath, QString::fromStdString(strNewFolder));
        // Typed before recording is unticked, because that disables the field.
        Type(controls.pPeriod, "30");
        Toggle(controls.pRecording);
        Toggle(controls.pHidePromo);
        Toggle(controls.pNotify);
        Press(controls.pOk);
    });
    bool bOk = false;
    driver.Run([&] { bOk = RunOptionsCommand(m_core, nullptr); });
    EXPECT_TRUE(driver.AllStepsRan());
    EXPECT_TRUE(bOk);
    EXPECT_TRUE(driver.Messages().empty());

    EXPECT_EQ(m_core.GetDataPath(), strNewFolder);
    EXPECT_FALSE(m_core.m_bPcLogging);
    EXPECT_EQ(m_core.m_nLogPeriod, 30);
    EXPECT_TRUE(m_core.m_bHidePromo);
    EXPECT_FALSE(m_core.m_bNotify);
    EXPECT_TRUE(std::filesystem::is_directory(strNewFolder));
    // SavedLines holds just the keys of the options. Kamso=1 stands for the ticked "do not show"
    // box, and Notify appears because it was switched off.
    EXPECT_EQ(SavedLines(m_core.m_config),
              (std::vector<std::string>{"[GLOBAL]", "Path=" + strNewFolder, "Log=0", "Kamso=1",
                                        "LogPeriod=30", "Notify=0"}));

    // Read back, the key switches them off; and on again.
    EXPECT_FALSE(ReadGeneralSettings(m_core.m_config).bNotify);
    // The same driver goes on with a step for a second run; the dialog now has to show what the
    // first run stored.
    driver.On<COptionsDlg>([&](COptionsDlg* pDlg) {
        EXPECT_FALSE(Controls(pDlg).pNotify->isChecked());
        Toggle(Controls(pDlg).pNotify);
        Press(Controls(pDlg).pOk);
    });
    driver.Run([&] { RunOptionsCommand(m_core, nullptr); });
    EXPECT_TRUE(driver.AllStepsRan());
    EXPECT_TRUE(m_core.m_bNotify);
    // Once the key is in the file, switching notifications on again must overwrite its 0 rather
    // than count on the default.
    EXPECT_EQ(m_core.m_config.GetString("GLOBAL", "Notify", ""), "1");
}

TEST_F(OptionsCommandTest, ChangingOnlyThePromotionBoxStoresItAndShowsNothing) {
    // The folder is there already, so the command has nothing to make and no failure to report.
    std::filesystem::create_directory(m_folder / "data");
    CModalDriver driver;
    driver.On<COptionsDlg>([](COptionsDlg* pDlg) {
        Toggle(Controls(pDlg).pHidePromo);
        Press(Controls(pDlg).pOk);
    });
    driver.Run([&] { RunOptionsCommand(m_core, nullptr); });
    EXPECT_TRUE(driver.Messages().empty());
    EXPECT_TRUE(m_core.m_bHidePromo);
    EXPECT_EQ(m_core.m_config.GetString("GLOBAL", "Kamso", ""), "1");
}

TEST_F(OptionsCommandTest, AFolderThatCannotBeMadeIsReportedAndStoredAnyway) {
    // Two levels are missing, "brak" and "dane" in it. The command does not make the upper one, so
    // making the folder fails; "nowy" in the test above lacks just one level.
    const std::string strFolder = m_folder / "brak/dane";
    CModalDriver driver;
    driver.On<COptionsDlg>([&](COptionsDlg* pDlg) {
        Type(Controls(pDlg).pPath, QString::fromStdString(strFolder));
        Press(Controls(pDlg).pOk);
    });
    driver.Run([&] { RunOptionsCommand(m_core, nullptr); });
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].strText, "Nie można utworzyć zadanego katalogu");
    EXPECT_EQ(driver.Messages()[0].icon, QMessageBox::Critical);
    // The message does not undo the change: the core and the store both have the new path, though
    // the folder does not exist.
    EXPECT_EQ(m_core.GetDataPath(), strFolder);
    EXPECT_EQ(m_core.m_config.GetString("GLOBAL", "Path", ""), strFolder);
}

TEST_F(OptionsCommandTest, ChangesNothingWhenCancelled) {
    // Escape and the Cancel button must end the same way.
    for (const bool bEscape : {false, true}) {
        SCOPED_TRACE(bEscape ? "Escape" : "Anuluj");
        CModalDriver driver;
        driver.On<COptionsDlg>([&](COptionsDlg* pDlg) {
            // Something is changed first, so that there is an edit to throw away.
            Type(Controls(pDlg).pPath, QString::fromStdString(m_folder / "inny"));
            Toggle(Controls(pDlg).pRecording);
            if (bEscape)
                QTest::keyClick(pDlg, Qt::Key_Escape);
            else
                Press(Controls(pDlg).pCancel);
        });
        // Starts as true, so the false expected below must come from the command.
        bool bOk = true;
        driver.Run([&] { bOk = RunOptionsCommand(m_core, nullptr); });
        EXPECT_TRUE(driver.AllStepsRan());
        EXPECT_FALSE(bOk);
        EXPECT_TRUE(driver.Messages().empty());
        EXPECT_EQ(m_core.GetDataPath(), m_folder / "data");
        EXPECT_TRUE(m_core.m_bPcLogging);
        // Cancelling must not even write the same values again, which would mark the store as
        // changed.
        EXPECT_FALSE(m_core.m_config.IsModified());
        EXPECT_FALSE(Exists(m_folder / "inny"));
    }
}

// ---------------------------------------------------------------------------------------
// The options half of the first configuration

class FirstOptionsTest : public OptionsDlgTest {
protected:
    // Unlike the command tests, no settings are applied: the core is as new and the store empty,
    // as on a first start.
    void SetUp() override {
        ASSERT_TRUE(OpenConfigStore(m_core.m_config, m_folder / "orvexcfg.ini"));
    }

    CTempFolder m_folder;
    // Built from m_folder, so it has to stay declared after it.
    CHomeFolder m_home{m_folder / "anna"};
    CAppCore m_core;
};

TEST_F(FirstOptionsTest, ProposesTheFolderInTheHomeFolderAndCannotBeCancelled) {
    const std::string strProposal = m_folder / "anna/orvex";
    CModalDriver driver;
    driver.On<COptionsDlg>([&](COptionsDlg* pDlg) {
        const OptionsControls controls = Controls(pDlg);
        EXPECT_EQ(controls.pPath->text().toStdString(), strProposal);
        // The proposals are a period of 60 seconds with recording off, hence the disabled field.
        EXPECT_EQ(controls.pPeriod->text(), "60");
        EXPECT_FALSE(controls.pPeriod->isEnabled());
        EXPECT_FALSE(controls.pRecording->isChecked());
        EXPECT_FALSE(controls.pHidePromo->isChecked());
        EXPECT_FALSE(controls.pCancel->isEnabled());
        // Disabling the Cancel button is not enough: Escape and closing the window are two more
        // ways out, and both must leave the dialog open.
        QTest::keyClick(pDlg, Qt::Key_Escape);
        EXPECT_TRUE(pDlg->isVisible());
        pDlg->close();
        EXPECT_TRUE(pDlg->isVisible());
        Press(controls.pOk);
    });
    driver.Run([&] { RunFirstOptions(m_core, nullptr); });
    EXPECT_TRUE(driver.AllStepsRan());
    EXPECT_TRUE(driver.Messages().empty());

    EXPECT_EQ(m_core.GetDataPath(), strProposal);
    // The home folder exists, so only the last level, "orvex", has to be made.
    EXPECT_TRUE(std::filesystem::is_directory(strProposal));
    EXPECT_FALSE(m_core.m_bPcLogging);
    EXPECT_EQ(m_core.m_nLogPeriod, 60);
    EXPECT_FALSE(m_core.m_bHidePromo);
    EXPECT_TRUE(m_core.m_bNotify);
    // Notifications on, as a file without the key has them: the key is not written.
    EXPECT_EQ(SavedLines(m_core.m_config),
              (std::vector<std::string>{"[GLOBAL]", "Path=" + strProposal, "Log=0", "Kamso=0",
                                        "LogPeriod=60"}));
}

TEST_F(FirstOptionsTest, NotificationsSwitchedOffAreWritten) {
    CModalDriver driver;
    driver.On<COptionsDlg>([&](COptionsDlg* pDlg) {
        EXPECT_TRUE(Controls(pDlg).pNotify->isChecked());
        // Differs from the default, on, so the key must be written; left ticked, as in the test
        // above, it is not.
        Toggle(Controls(pDlg).pNotify);
        Press(Controls(pDlg).pOk);
    });
    driver.Run([&] { RunFirstOptions(m_core, nullptr); });
    EXPECT_TRUE(driver.AllStepsRan());
    EXPECT_FALSE(m_core.m_bNotify);
    EXPECT_EQ(m_core.m_config.GetString("GLOBAL", "Notify", ""), "0");
}

TEST_F(FirstOptionsTest, TakesNothingWhenTheDialogEndsWithoutOk) {
    // Ended without OK, as when the program is made to quit meanwhile: neither what was typed
    // nor the proposals are taken, and no folder is made.
    CModalDriver driver;
    driver.On<COptionsDlg>([&](COptionsDlg* pDlg) {
        Type(Controls(pDlg).pPath, QString::fromStdString(m_folder / "inny"));
        Toggle(Controls(pDlg).pHidePromo);
        // Goes past the handling that ignores Escape and the closing of the window, and ends the
        // dialog for good.
        pDlg->done(QDialog::Rejected);
    });
    bool bOk = true;
    driver.Run([&] { bOk = RunFirstOptions(m_core, nullptr); });
    EXPECT_TRUE(driver.AllStepsRan());
    // False tells the caller that the first configuration was not completed.
    EXPECT_FALSE(bOk);
    // Empty as in a new core: the proposed folder lives in the dialog until OK takes it.
    EXPECT_EQ(m_core.GetDataPath(), "");
    EXPECT_FALSE(m_core.m_bHidePromo);
    EXPECT_FALSE(m_core.m_config.IsModified());
    EXPECT_FALSE(Exists(m_folder / "anna/orvex"));
    EXPECT_FALSE(Exists(m_folder / "inny"));
}

// A home folder the configuration cannot store is not proposed: the field stays empty with a
// note saying why, and an empty folder is refused until one is given.
TEST_F(FirstOptionsTest, AHomeFolderTheFileCannotStoreIsNotProposed) {
    const std::string strHome = m_folder / "søren";
    // Takes the place of the fixture's home folder for this test, since ø cannot be stored in code
    // page 1250.
    CHomeFolder home(strHome);
    const std::string strChosen = m_folder / "pomiary";
    CModalDriver driver;
    driver.On<COptionsDlg>([&](COptionsDlg* pDlg) {
        const OptionsControls controls = Controls(pDlg);
        EXPECT_EQ(controls.pPath->text(), "");
        QLabel* pNote = nullptr;
        // The note has no number of its own, so it is found by the home folder's path, which it
        // quotes.
        for (QLabel* pLabel : pDlg->findChildren<QLabel*>()) {
            if (pLabel->text().contains(QString::fromStdString(strHome)))
                pNote = pLabel;
        }
        // A failed ASSERT leaves just this step, not the whole test.
        ASSERT_NE(pNote, nullptr);
        EXPECT_TRUE(pNote->isVisible());
        EXPECT_TRUE(pNote->text().contains("spoza strony kodowej 1250"));
        // The description repeats the note on the field itself, with line breaks turned into
        // spaces, so a screen reader gives the reason as soon as the field has the focus.
        EXPECT_EQ(controls.pPath->accessibleDescription(), pNote->text().replace('\n', ' '));

        Press(controls.pOk); // refused: the message is answered by the driver
        EXPECT_TRUE(pDlg->isVisible());

        // A folder that can be stored makes the note pointless, so it and the description must
        // both go once the text is typed.
        Type(controls.pPath, QString::fromStdString(strChosen));
        EXPECT_FALSE(pNote->isVisible());
        EXPECT_EQ(controls.pPath->accessibleDescription(), "");
        Press(controls.pOk);
    });
    driver.Run([&] { RunFirstOptions(m_core, nullptr); });
    EXPECT_TRUE(driver.AllStepsRan());
    // One message for the two presses of OK: the first, on the empty field, was refused and the
    // second taken. Outside the first configuration an empty folder is accepted.
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].strText, "Podaj katalog na pliki z danymi pomiarowymi!");
    EXPECT_EQ(driver.Messages()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(m_core.GetDataPath(), strChosen);
    EXPECT_TRUE(std::filesystem::is_directory(strChosen));
    EXPECT_EQ(m_core.m_config.GetString("GLOBAL", "Path", ""), strChosen);
}

TEST_F(FirstOptionsTest, AFolderThatCannotBeMadeIsReported) {
    CModalDriver driver;
    driver.On<COptionsDlg>([&](COptionsDlg* pDlg) {
        // As with the options command, the missing level "brak" makes the folder impossible to
        // create.
        Type(Controls(pDlg).pPath, QString::fromStdString(m_folder / "brak/dane"));
        Press(Controls(pDlg).pOk);
    });
    driver.Run([&] { RunFirstOptions(m_core, nullptr); });
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].strText, "Nie można utworzyć zadanego katalogu");
    EXPECT_EQ(driver.Messages()[0].icon, QMessageBox::Critical);
    // The path is stored despite the failure, so the folder can be made later without typing it
    // again.
    EXPECT_EQ(m_core.m_config.GetString("GLOBAL", "Path", ""), m_folder / "brak/dane");
}

} // namespace
