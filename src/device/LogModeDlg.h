#pragma once
// "Tryb rejestracji danych" (dialog 142): the logging period, what the logging memory does
// when it is full, and the logging mode of each of the sixteen inputs of one concentrator.
// The logging-mode operation fills it with what it read and writes back what changed.
//
// Threads: user-interface thread.

#include "device/DeviceSettings.h"

#include <QDialog>

class QButtonGroup;
class QLineEdit;

inline constexpr int IDD_LOG_MODE = 142;
// Radios of input k (1 to 16): SMP, RNG, AVG; AVG's number lies between the other two.
inline constexpr int IDC_MODE_SMP_BASE = 1106; // + 3 (k - 1)
inline constexpr int IDC_MODE_AVG_BASE = 1107; // + 3 (k - 1)
inline constexpr int IDC_MODE_RNG_BASE = 1108; // + 3 (k - 1)
inline constexpr int IDC_LOG_PERIOD_MIN = 1062;
inline constexpr int IDC_MEMORY_BLOCK = 1033;
inline constexpr int IDC_MEMORY_OVERWRITE = 1034;

class CLogModeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CLogModeDlg(QWidget* pParent = nullptr);

    // Set before the dialog is shown; changed only by an OK whose period is an integer from
    // 1 to 120. A mode of -1 shows no radio, and reads back as -1 unless one is chosen.
    LogModeSettings m_settings;

    void accept() override;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    QButtonGroup* m_modes[INPUT_COUNT] = {};
    QButtonGroup* m_pMemory = nullptr;
    QLineEdit* m_pPeriod = nullptr;
};
