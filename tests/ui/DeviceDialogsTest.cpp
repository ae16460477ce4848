// The logging-mode and alarm dialogs on their own: what they show of the values handed in,
// what they refuse on OK, and what they give back.

#include "DialogTesting.h"
#include "device/AlarmDlg.h"
#include "device/LogModeDlg.h"
#include "device/TransferDlg.h"
#include "protocol/CommandRecords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The modes run 0, 1, 2, 0, 1, 2 and so on, so each of the three occurs on several inputs. Input 7
// (index 6) gets -1, which stands for no mode at all. Tests call this again to get an untouched
// copy to compare with.
LogModeSettings SomeModes() {
    LogModeSettings settings;
    for (int i = 0; i < INPUT_COUNT; ++i)
        settings.modes[i] = i % 3;
    settings.modes[6] = -1;
    settings.nPeriod = 15;
    settings.nOverwrite = 1;
    return settings;
}

// Shows the dialog modally and lets fnAct work on it; the messages shown meanwhile.
template <class TDialog>
std::vector<ShownMessage> Drive(TDialog& dialog, std::function<void(TDialog*)> fnAct) {
    // exec() blocks until the dialog is closed, so the work is registered first and runs from
    // inside it. The callers close the dialog within fnAct, by an accepted OK, by Anuluj or by
    // reject(). The dialog object belongs to the caller and can still be read afterwards.
    CModalDriver driver;
    driver.On<TDialog>(std::move(fnAct));
    driver.Run([&] { dialog.exec(); });
    EXPECT_TRUE(driver.AllStepsRan());
    return driver.Messages();
}

struct PeriodCase {
    const char* text;
    const char* message; // none when accepted
};

// The cases take both ends of the range and the first value outside each: 1 and 120 pass, 0 and
// 121 do not. Text that is not a whole number gets a different message from a number out of range,
// and "1.5" is not cut down to 1.
TEST(LogModeDlg, PeriodMustBeAnIntegerFrom1To120) {
    // Qt requires an application object before the first widget is created, so this precedes the
    // dialog in every test here.
    CTestApplication app;
    const PeriodCase cases[] = {
        {"120", nullptr},
        {"1", nullptr},
        {"0", "Please enter an integer between 1 and 120."},
        {"121", "Please enter an integer between 1 and 120."},
        {"-5", "Please enter an integer between 1 and 120."},
        {"abc", "Please enter an integer."},
        {"", "Please enter an integer."},
        {"1.5", "Please enter an integer."},
    };
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.text);
        // A new dialog for each case, so that a refused value cannot carry over into the next one.
        CLogModeDlg dialog;
        dialog.m_settings = SomeModes();
        bool bOpenAfterOk = false;
        bool bFocusOnPeriod = false;
        const std::vector<ShownMessage> messages = Drive<CLogModeDlg>(dialog, [&](CLogModeDlg* p) {
            Type(Control<QLineEdit>(p, IDC_LOG_PERIOD_MIN), c.text);
            Press(Control<QPushButton>(p, 1));
            // An accepted OK hides the dialog, so its visibility right after the press tells
            // acceptance from refusal. This and the focus are read here because neither can be
            // observed once exec() has returned.
            bOpenAfterOk = p->isVisible();
            bFocusOnPeriod = p->focusWidget() == Control<QLineEdit>(p, IDC_LOG_PERIOD_MIN);
            // Only a refused dialog is still open and needs closing. An accepted one must keep its
            // result.
            if (bOpenAfterOk)
                p->reject();
        });
        if (c.message) {
            // An assertion that stops the test, because messages[0] is read next and must exist.
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].strText, c.message);
            EXPECT_TRUE(bOpenAfterOk);
            EXPECT_TRUE(bFocusOnPeriod);
            // Neither the refused OK nor the closing that follows may change the settings, the
            // other fields included.
            EXPECT_EQ(dialog.m_settings, SomeModes());
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_FALSE(bOpenAfterOk);
            EXPECT_EQ(dialog.m_settings.nPeriod, std::atoi(c.text));
        }
    }
}

TEST(LogModeDlg, ShowsTheModesHandedInAndGivesBackTheChoices) {
    CTestApplication app;
    CLogModeDlg dialog;
    dialog.m_settings = SomeModes();
    Drive<CLogModeDlg>(dialog, [](CLogModeDlg* p) {
        EXPECT_EQ(p->windowTitle(), "Tryb rejestracji danych");
        for (int k = 1; k <= INPUT_COUNT; ++k) {
            const int nMode = SomeModes().modes[k - 1];
            // Three buttons per input: input 1 has offset 0, input 7 has offset 18. Since the mode
            // of input 7 is -1, all three comparisons are false there and none of its buttons may
            // be checked.
            const int nOffset = 3 * (k - 1);
            EXPECT_EQ(Control<QRadioButton>(p, IDC_MODE_SMP_BASE + nOffset)->isChecked(),
                      nMode == MODE_SMP)
                << k;
            EXPECT_EQ(Control<QRadioButton>(p, IDC_MODE_RNG_BASE + nOffset)->isChecked(),
                      nMode == MODE_RNG)
                << k;
            EXPECT_EQ(Control<QRadioButton>(p, IDC_MODE_AVG_BASE + nOffset)->isChecked(),
                      nMode == MODE_AVG)
                << k;
        }
        Press(Control<QRadioButton>(p, IDC_MODE_AVG_BASE)); // input 1
        Press(Control<QRadioButton>(p, IDC_MEMORY_BLOCK));
        Press(Control<QPushButton>(p, 1));
    });
    // Starts from the values handed in and changes only what was pressed, so the comparison also
    // covers the period and the inputs that were left alone.
    LogModeSettings expected = SomeModes();
    expected.modes[0] = MODE_AVG;
    expected.nOverwrite = 0;
    // Input 7, shown without a choice, stays without one.
    EXPECT_EQ(dialog.m_settings, expected);
}

TEST(LogModeDlg, AnulujLeavesTheSettingsAsHandedIn) {
    CTestApplication app;
    CLogModeDlg dialog;
    dialog.m_settings = SomeModes();
    Drive<CLogModeDlg>(dialog, [](CLogModeDlg* p) {
        // A valid period, so it is the Anuluj button (id 2) that discards the edit and not the
        // range check.
        Type(Control<QLineEdit>(p, IDC_LOG_PERIOD_MIN), "60");
        Press(Control<QRadioButton>(p, IDC_MODE_RNG_BASE));
        Press(Control<QPushButton>(p, 2));
    });
    EXPECT_EQ(dialog.m_settings, SomeModes());
}

// Two pressure inputs, new firmware ranges, every input "brak" 0/0 but input 1 "P g" 1020
// and input 3 "T g" 30 / "RH d" 20.
AlarmDialogSettings SomeAlarms() {
    AlarmDialogSettings s;
    // The ranges depend on the number passed here; the test of the older ranges replaces this with
    // 116.
    s.limits = AlarmLimitsFor(120);
    s.nPressureInputs = 2;
    s.condition1[0] = ALARM_P_HIGH;
    s.limit1[0] = 1020;
    s.condition2[0] = ALARM_P_LOW; // handed in for a disabled list: kept as it is
    s.limit2[0] = 990;
    s.condition1[2] = ALARM_T_HIGH;
    s.limit1[2] = 30;
    s.condition2[2] = ALARM_RH_LOW;
    s.limit2[2] = 20;
    return s;
}

// Compares field by field so that a failure names the index of the input. The limits and the
// number of pressure inputs are not compared.
void ExpectSame(const AlarmDialogSettings& a, const AlarmDialogSettings& b) {
    for (int i = 0; i < INPUT_COUNT; ++i) {
        EXPECT_EQ(a.condition1[i], b.condition1[i]) << i;
        EXPECT_EQ(a.condition2[i], b.condition2[i]) << i;
        EXPECT_EQ(a.limit1[i], b.limit1[i]) << i;
        EXPECT_EQ(a.limit2[i], b.limit2[i]) << i;
    }
    EXPECT_EQ(a.nAlarmOutput, b.nAlarmOutput);
}

// Reads the items in list order, which matters because tests select an alarm by using its constant
// as the index.
QStringList Items(const QComboBox* pList) {
    QStringList items;
    for (int i = 0; i < pList->count(); ++i)
        items << pList->itemText(i);
    return items;
}

TEST(AlarmDlg, PressureInputsOfferPressureAndHaveTheirSecondSetpointDisabled) {
    CTestApplication app;
    CAlarmDlg dialog;
    dialog.m_settings = SomeAlarms();
    dialog.m_settings.condition1[5] = ALARM_P_LOW; // not in a humidity input's first list
    Drive<CAlarmDlg>(dialog, [](CAlarmDlg* p) {
        EXPECT_EQ(p->windowTitle(), "Nastawy alarmowe");
        const QStringList all{"brak", "T g", "T d", "RH g", "RH d", "P g", "P d"};
        const QStringList noPressure{"brak", "T g", "T d", "RH g", "RH d"};
        // Inputs 1 and 2 are the pressure inputs, as nPressureInputs is 2. Their second list has
        // no items at all, while the first offers every type, including those that OK refuses for
        // such an input.
        for (int k = 1; k <= 2; ++k) {
            EXPECT_EQ(Items(Control<QComboBox>(p, AlarmCondition1Id(k))), all);
            EXPECT_EQ(Control<QComboBox>(p, AlarmCondition2Id(k))->count(), 0);
            EXPECT_FALSE(Control<QComboBox>(p, AlarmCondition2Id(k))->isEnabled());
            EXPECT_FALSE(Control<QLineEdit>(p, AlarmLimit2Id(k))->isEnabled());
        }
        // A disabled field still shows the limit handed in. Its condition, ALARM_P_LOW, cannot be
        // shown in the empty list, yet both must come back unchanged.
        EXPECT_EQ(Control<QLineEdit>(p, AlarmLimit2Id(1))->text(), "990");
        // For the other inputs it is the reverse: the first list leaves out the pressure alarms
        // and the second offers everything.
        for (int k = 3; k <= INPUT_COUNT; ++k) {
            EXPECT_EQ(Items(Control<QComboBox>(p, AlarmCondition1Id(k))), noPressure) << k;
            EXPECT_EQ(Items(Control<QComboBox>(p, AlarmCondition2Id(k))), all) << k;
            EXPECT_TRUE(Control<QLineEdit>(p, AlarmLimit2Id(k))->isEnabled()) << k;
        }
        EXPECT_EQ(Control<QComboBox>(p, AlarmCondition1Id(3))->currentText(), "T g");
        EXPECT_EQ(Control<QComboBox>(p, AlarmCondition2Id(3))->currentText(), "RH d");
        EXPECT_EQ(Control<QComboBox>(p, AlarmCondition1Id(6))->currentIndex(), -1);
        // OK is accepted although input 6 has no selection. A type the list cannot show does not
        // count as an error.
        Press(Control<QPushButton>(p, 1));
    });
    // Input 6's list, shown without a choice and left so, hands back what it was given.
    AlarmDialogSettings expected = SomeAlarms();
    expected.condition1[5] = ALARM_P_LOW;
    ExpectSame(dialog.m_settings, expected);
}

// One edit that makes otherwise valid settings unacceptable, with the message OK must then show.
// The name only labels the case in a failure report.
struct AlarmRefusal {
    const char* name;
    std::function<void(CAlarmDlg*)> edit;
    QString message;
};

// Every case starts from SomeAlarms(), which OK accepts, so the single edit is what causes the
// refusal. The cases cover a wrong type for the input, a limit out of range in either setpoint,
// and text that is not a number.
TEST(AlarmDlg, OkRefusesWithTheMessageOfTheFirstFailingInput) {
    CTestApplication app;
    const AlarmRefusal cases[] = {
        {"T g on pressure input 1",
         [](CAlarmDlg* p) {
             // The list lets the user choose this type, and the refusal comes only on OK. The
             // limit stays at 1020, yet the message expected is the one about the type and not one
             // about a range.
             Control<QComboBox>(p, AlarmCondition1Id(1))->setCurrentIndex(ALARM_T_HIGH);
         },
         QStringLiteral("Dla wejścia 1 należy podać inny typ alarmu")},
        {"P g 2000 on pressure input 1",
         [](CAlarmDlg* p) { Type(Control<QLineEdit>(p, AlarmLimit1Id(1)), "2000"); },
         QStringLiteral("Dla wejścia 1 należy podać wartość z zakresu: <-999; 1999>")},
        {"RH g on pressure input 2",
         [](CAlarmDlg* p) {
             Control<QComboBox>(p, AlarmCondition1Id(2))->setCurrentIndex(ALARM_RH_HIGH);
         },
         QStringLiteral("Dla wejścia 2 należy podać inny typ alarmu")},
        {"RH d 100 on input 4",
         [](CAlarmDlg* p) {
             // The range follows the type chosen: for "RH d" it is 0 to 99, so 100 is the first
             // value too high.
             Control<QComboBox>(p, AlarmCondition1Id(4))->setCurrentIndex(ALARM_RH_LOW);
             Type(Control<QLineEdit>(p, AlarmLimit1Id(4)), "100");
         },
         QStringLiteral("Dla wejścia 4 należy podać wartość z zakresu: <0; 99>")},
        {"RH g 100 as the second setpoint of T g 30 on input 3",
         [](CAlarmDlg* p) {
             // The first setpoint, "T g" 30, stays valid, so the refusal shows that the second one
             // is checked as well, against the range of its own type.
             Control<QComboBox>(p, AlarmCondition2Id(3))->setCurrentIndex(ALARM_RH_HIGH);
             Type(Control<QLineEdit>(p, AlarmLimit2Id(3)), "100");
         },
         QStringLiteral("Dla wejścia 3 należy podać wartość z zakresu: <0; 99>")},
        {"brak with limit 150 on input 16",
         [](CAlarmDlg* p) { Type(Control<QLineEdit>(p, AlarmLimit2Id(16)), "150"); },
         QStringLiteral("Dla wejścia 16 należy podać wartość z zakresu: <-99; 149>")},
        {"limit that is not an integer",
         [](CAlarmDlg* p) { Type(Control<QLineEdit>(p, AlarmLimit1Id(9)), "2x"); },
         QStringLiteral("Please enter an integer.")},
    };
    for (const AlarmRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        CAlarmDlg dialog;
        dialog.m_settings = SomeAlarms();
        bool bOpenAfterOk = false;
        const std::vector<ShownMessage> messages = Drive<CAlarmDlg>(dialog, [&](CAlarmDlg* p) {
            c.edit(p);
            Press(Control<QPushButton>(p, 1));
            bOpenAfterOk = p->isVisible();
            // Every case is expected to leave the dialog open, so it is closed here without a
            // condition.
            p->reject();
        });
        // Exactly one message: checking stops at the first failure and does not go on to report
        // others.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].strText, c.message);
        EXPECT_TRUE(bOpenAfterOk);
        // A refused OK must not leave part of the edits in the settings.
        ExpectSame(dialog.m_settings, SomeAlarms());
    }
}

TEST(AlarmDlg, OldFirmwareRangesHoldTemperatureLimits) {
    CTestApplication app;
    // With the ranges for 116 a temperature limit may go down to -40, so -40 is accepted and -41
    // is the first value refused.
    for (const char* pszLimit : {"-41", "-40"}) {
        SCOPED_TRACE(pszLimit);
        CAlarmDlg dialog;
        dialog.m_settings = SomeAlarms();
        dialog.m_settings.limits = AlarmLimitsFor(116);
        const std::vector<ShownMessage> messages = Drive<CAlarmDlg>(dialog, [&](CAlarmDlg* p) {
            Control<QComboBox>(p, AlarmCondition1Id(5))->setCurrentIndex(ALARM_T_LOW);
            Type(Control<QLineEdit>(p, AlarmLimit1Id(5)), pszLimit);
            Press(Control<QPushButton>(p, 1));
            // Only the refused -41 leaves the dialog open. For -40 the dialog has already closed
            // by itself with its result.
            if (p->isVisible())
                p->reject();
        });
        // Wrapping the pointer in std::string compares the characters, where == on two const char
        // pointers would compare addresses.
        if (std::string(pszLimit) == "-41") {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].strText,
                      QStringLiteral("Dla wejścia 5 należy podać wartość z zakresu: <-40; 99>"));
            EXPECT_EQ(messages[0].icon, QMessageBox::NoIcon);
        } else {
            EXPECT_TRUE(messages.empty());
            // Input 5 is index 4. The accepted type and limit must both have been handed back.
            EXPECT_EQ(dialog.m_settings.condition1[4], ALARM_T_LOW);
            EXPECT_EQ(dialog.m_settings.limit1[4], -40);
        }
    }
}

TEST(TransferDlg, WithoutAConcentratorRunsNothing) {
    CTestApplication app;
    // The job returns 1 so that its result would differ from the 0 expected of Run: a 0 cannot
    // have come from this job.
    class CNoJob : public CTransferJob {
    protected:
        int Job(CConcentrator&, CLinkRequest&) override { return 1; }
    } job;
    CTransferDlg dialog(job);
    // A null concentrator is a permitted argument: Run returns 0 at once, without using it. The
    // dialog can still be inspected afterwards, and its state line holds the waiting text.
    EXPECT_EQ(dialog.Run(nullptr), 0);
    EXPECT_EQ(dialog.objectName(), "137");
    EXPECT_EQ(Control<QPushButton>(&dialog, 2)->text(), "Anuluj");
    EXPECT_EQ(Control<QLabel>(&dialog, IDC_TRANSFER_STATE)->text(), "Czekaj ...");
}

} // namespace
