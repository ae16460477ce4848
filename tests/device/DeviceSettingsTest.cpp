// The alarm dialog's check on OK and the ranges the alarm operation hands it.
#include "device/DeviceSettings.h"

#include "protocol/CommandRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Two pressure inputs; every input "brak" with limits 0, which passes.
AlarmDialogSettings Settings(int nVersion) {
    AlarmDialogSettings settings;
    // The ranges follow the firmware version: the cases below expect temperature <-40; 99> and
    // humidity <10; 95> for 116, but <-99; 149> and <0; 99> for 120.
    settings.limits = AlarmLimitsFor(nVersion);
    // Indexes 0 and 1 are the pressure inputs, so index 2, shown to the user as input 3, is the
    // first humidity/temperature input.
    settings.nPressureInputs = 2;
    return settings;
}

// One row of the table: edit changes a fresh set of settings, and strMessage is the exact text the
// check must return, empty when the settings pass.
struct CheckCase {
    const char* name;
    int nVersion;
    std::function<void(AlarmDialogSettings&)> edit;
    std::string strMessage;
};

TEST(AlarmCheckTest, FirstFailingInputGivesItsMessage) {
    const std::string TYPE1 = "Dla wejścia 1 należy podać inny typ alarmu";
    const CheckCase cases[] = {
        {"all brak", 120, [](AlarmDialogSettings&) {}, ""},
        {"T g on pressure input 1", 120, [](AlarmDialogSettings& s) { s.condition1[0] = 1; },
         TYPE1},
        {"T d on pressure input 2", 120, [](AlarmDialogSettings& s) { s.condition1[1] = 2; },
         "Dla wejścia 2 należy podać inny typ alarmu"},
        {"P g on humidity input 3", 120, [](AlarmDialogSettings& s) { s.condition1[2] = 5; },
         "Dla wejścia 3 należy podać inny typ alarmu"},
        {"P g limit 2000 on pressure input", 120,
         [](AlarmDialogSettings& s) {
             // 2000 is one above the upper bound. The type is allowed here, so the range message
             // is expected rather than the type message.
             s.condition1[0] = 5;
             s.limit1[0] = 2000;
         },
         "Dla wejścia 1 należy podać wartość z zakresu: <-999; 1999>"},
        {"P d limit -999 passes", 120,
         [](AlarmDialogSettings& s) {
             // Both ends of the pressure range belong to it: -999 and 1999 pass together.
             s.condition1[0] = 6;
             s.limit1[0] = -999;
             s.limit2[0] = 1999;
         },
         ""},
        {"brak on pressure input uses the pressure range", 120,
         [](AlarmDialogSettings& s) { s.limit2[1] = -1000; },
         "Dla wejścia 2 należy podać wartość z zakresu: <-999; 1999>"},
        {"T d -41 on old firmware", 116,
         [](AlarmDialogSettings& s) {
             // Index 4 is input 5 in the message. -41 is one below the older firmware's lower
             // bound, and the next case shows that -40 itself passes.
             s.condition1[4] = 2;
             s.limit1[4] = -41;
         },
         "Dla wejścia 5 należy podać wartość z zakresu: <-40; 99>"},
        {"T d -40 on old firmware passes", 116,
         [](AlarmDialogSettings& s) {
             s.condition1[4] = 2;
             s.limit1[4] = -40;
         },
         ""},
        {"T g 149 on new firmware passes", 117,
         [](AlarmDialogSettings& s) {
             // 117 is the first version here with the wider range; 149 would exceed the 99 that
             // 116 allows.
             s.condition1[4] = 1;
             s.limit1[4] = 149;
         },
         ""},
        {"brak still needs both limits in range", 120,
         [](AlarmDialogSettings& s) { s.limit2[15] = 150; },
         "Dla wejścia 16 należy podać wartość z zakresu: <-99; 149>"},
        // Humidity conditions: only on humidity/temperature inputs, against the humidity
        // range, for both limits.
        {"RH g on pressure input", 120, [](AlarmDialogSettings& s) { s.condition1[0] = 3; }, TYPE1},
        {"RH d 100 on new firmware", 120,
         [](AlarmDialogSettings& s) {
             s.condition1[2] = 4;
             s.limit1[2] = 100;
         },
         "Dla wejścia 3 należy podać wartość z zakresu: <0; 99>"},
        {"RH d 9 on old firmware", 116,
         [](AlarmDialogSettings& s) {
             // Limit 1 is valid at 50, so the refusal can come only from limit 2, where 9 is one
             // below 10.
             s.condition1[2] = 3;
             s.limit1[2] = 50;
             s.condition2[2] = 4;
             s.limit2[2] = 9;
         },
         "Dla wejścia 3 należy podać wartość z zakresu: <10; 95>"},
        {"RH g 95 on old firmware passes", 116,
         [](AlarmDialogSettings& s) {
             s.condition1[2] = 3;
             s.limit1[2] = 95;
             // Condition 2 stays brak, yet its limit is held to the humidity range too. The
             // default 0 would fall below 10 and fail the case.
             s.limit2[2] = 10;
         },
         ""},
        // Each limit is held against its own condition's quantity.
        {"RH g 80 / T d -10 passes", 120,
         [](AlarmDialogSettings& s) {
             // -10 lies outside the humidity range but inside the temperature one, so this passes
             // only if limit 2 is judged by condition 2.
             s.condition1[2] = 3;
             s.limit1[2] = 80;
             s.condition2[2] = 2;
             s.limit2[2] = -10;
         },
         ""},
        {"T g 30 / RH g 96 on firmware 1.13", 113,
         [](AlarmDialogSettings& s) {
             s.condition1[2] = 1;
             s.limit1[2] = 30;
             s.condition2[2] = 3;
             s.limit2[2] = 96;
         },
         "Dla wejścia 3 należy podać wartość z zakresu: <10; 95>"},
        {"RH g 50 / T d -100", 120,
         [](AlarmDialogSettings& s) {
             // The mirror of the passing case above: -100 is one below -99, and the message must
             // quote the temperature range although condition 1 is humidity.
             s.condition1[2] = 3;
             s.limit1[2] = 50;
             s.condition2[2] = 2;
             s.limit2[2] = -100;
         },
         "Dla wejścia 3 należy podać wartość z zakresu: <-99; 149>"},
        {"P g 1500 as condition 2 of a humidity input passes", 120,
         [](AlarmDialogSettings& s) {
             // Index 3 is not a pressure input, but the input's kind restricts condition 1 alone.
             // 1500 fits no range except pressure.
             s.condition2[3] = 5;
             s.limit2[3] = 1500;
         },
         ""},
        {"P d 2000 as condition 2 of a humidity input", 120,
         [](AlarmDialogSettings& s) {
             s.condition2[3] = 6;
             s.limit2[3] = 2000;
         },
         "Dla wejścia 4 należy podać wartość z zakresu: <-999; 1999>"},
        // Condition 2 may name any quantity, and the earlier input fails first.
        {"condition 2 of any kind", 120, [](AlarmDialogSettings& s) { s.condition2[0] = 1; }, ""},
        {"first failure wins", 120,
         [](AlarmDialogSettings& s) {
             // Input 6 is spoiled before input 4, yet input 4 is reported: the order of the inputs
             // decides, not the order of the edits.
             s.limit1[5] = 500;
             s.condition1[3] = 5;
         },
         "Dla wejścia 4 należy podać inny typ alarmu"},
        // A changed input cannot be written with a condition that has no letter.
        {"condition 1 outside the list", 120,
         [](AlarmDialogSettings& s) {
             // The limit of 10 is in range, which leaves the condition as the sole reason for
             // refusal.
             s.condition1[6] = -1;
             s.limit1[6] = 10;
         },
         "Dla wejścia 7 należy podać inny typ alarmu"},
        {"condition 2 outside the list", 120,
         [](AlarmDialogSettings& s) {
             s.condition2[6] = -1;
             s.limit1[6] = 10;
         },
         "Dla wejścia 7 należy podać inny typ alarmu"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        AlarmDialogSettings settings = Settings(c.nVersion);
        c.edit(settings);
        // The second argument is what the device holds. Passing the unedited settings makes just
        // the edited inputs count as changed.
        EXPECT_EQ(CheckAlarmSettings(settings, Settings(c.nVersion)), c.strMessage);
    }
}

// What the concentrator holds is not written again, so it is never refused: here a pressure
// condition left on an input that is no longer a pressure input, a condition the program
// does not know, and a humidity limit beyond the older firmware's range.
TEST(AlarmCheckTest, InputsLeftAsTheDeviceHoldsThemPass) {
    AlarmDialogSettings held = Settings(116);
    // With two pressure inputs, index 2 may not have pressure as condition 1; entered as a change,
    // this would be refused.
    held.condition1[2] = ALARM_P_HIGH;
    held.limit1[2] = 1500;
    held.condition1[3] = -1;
    held.condition2[3] = -1;
    held.condition1[4] = ALARM_RH_HIGH;
    // 99 is above the 95 that firmware 116 allows.
    held.limit1[4] = 99;
    EXPECT_EQ(CheckAlarmSettings(held, held), "");

    AlarmDialogSettings changed = held;
    // A valid change to input 9 must not bring the held oddities of inputs 3 to 5 into the check.
    changed.condition1[8] = ALARM_T_LOW;
    changed.limit1[8] = -5;
    EXPECT_EQ(CheckAlarmSettings(changed, held), "");
    // 1400 is a valid pressure, but changing one limit puts the whole of input 3 under the check,
    // and its held condition is now refused.
    changed.limit1[2] = 1400;
    EXPECT_EQ(CheckAlarmSettings(changed, held), "Dla wejścia 3 należy podać inny typ alarmu");
}

} // namespace
