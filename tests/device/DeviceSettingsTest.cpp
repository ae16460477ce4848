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
    settings.limits = AlarmLimitsFor(nVersion);
    settings.nPressureInputs = 2;
    return settings;
}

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
             s.condition1[0] = 5;
             s.limit1[0] = 2000;
         },
         "Dla wejścia 1 należy podać wartość z zakresu: <-999; 1999>"},
        {"P d limit -999 passes", 120,
         [](AlarmDialogSettings& s) {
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
        {"RH g 9 on old firmware", 116,
         [](AlarmDialogSettings& s) {
             s.condition1[2] = 3;
             s.limit1[2] = 50;
             s.limit2[2] = 9;
         },
         "Dla wejścia 3 należy podać wartość z zakresu: <10; 95>"},
        {"RH g 95 on old firmware passes", 116,
         [](AlarmDialogSettings& s) {
             s.condition1[2] = 3;
             s.limit1[2] = 95;
             s.limit2[2] = 10;
         },
         ""},
        // Condition 2 is not checked, and the earlier input fails first.
        {"condition 2 not checked", 120, [](AlarmDialogSettings& s) { s.condition2[0] = 1; }, ""},
        {"first failure wins", 120,
         [](AlarmDialogSettings& s) {
             s.limit1[5] = 500;
             s.condition1[3] = 5;
         },
         "Dla wejścia 4 należy podać inny typ alarmu"},
        {"no selection counts as temperature", 120,
         [](AlarmDialogSettings& s) {
             s.condition1[6] = -1;
             s.limit1[6] = -100;
         },
         "Dla wejścia 7 należy podać wartość z zakresu: <-99; 149>"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        AlarmDialogSettings settings = Settings(c.nVersion);
        c.edit(settings);
        EXPECT_EQ(CheckAlarmSettings(settings), c.strMessage);
    }
}

} // namespace
