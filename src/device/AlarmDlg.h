#pragma once
// "Nastawy alarmowe" (dialog 145): the two alarm setpoints (a condition and a limit each) of
// every input of one concentrator and whether its alarm output is active. Pressure inputs
// (the first nPressureInputs) have their second setpoint disabled. The alarm operation fills
// it with what it read, the limit ranges and the pressure-input count, and writes back what
// changed.
//
// Threads: user-interface thread.

#include "device/DeviceSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

inline constexpr int IDD_ALARMS = 145;
inline constexpr int IDC_ALARM_OUTPUT = 1238;

// The numbers of input k's controls (k = 1 to 16).
int AlarmCondition1Id(int k);
int AlarmCondition2Id(int k);
int AlarmLimit1Id(int k);
int AlarmLimit2Id(int k);

class CAlarmDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAlarmDlg(QWidget* pParent = nullptr);

    // Set before the dialog is shown; changed only by an OK whose limits are integers and
    // pass the check. A condition the input's list does not hold shows no selection and,
    // left so, reads back as it was handed in, as does a pressure input's second condition.
    AlarmDialogSettings m_settings;

    void accept() override;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    struct InputRow {
        QComboBox* pCondition1 = nullptr;
        QLineEdit* pLimit1 = nullptr;
        QComboBox* pCondition2 = nullptr;
        QLineEdit* pLimit2 = nullptr;
    };

    // The limits as integers, or the edit that does not hold one.
    QLineEdit* ReadLimits(AlarmDialogSettings& settings) const;

    InputRow m_rows[INPUT_COUNT];
    QCheckBox* m_pOutput = nullptr;
};
