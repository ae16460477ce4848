#pragma once
// "Konfiguracja systemu" (dialog 140): on which of the ports COM1 to COM8 a concentrator is
// attached, its name, the serial device behind the port, and through one "Nazwy wejść"
// dialog per port the names of its sixteen inputs. What it produces takes effect at the
// next start of the program.
//
// Threads: user-interface thread.

#include "config/Config.h"
#include "dialogs/InputNamesDlg.h"

#include <QDialog>
#include <QString>

class CDeviceCombo;
class QCheckBox;
class QLineEdit;
class QPushButton;

inline constexpr int IDD_CONFIG = 140;
// Controls of port n (1 to 8).
inline constexpr int IDC_PORT_CHECK_BASE = 1088;  // + 2 (n - 1)
inline constexpr int IDC_PORT_NAME_BASE = 1089;   // + 2 (n - 1)
inline constexpr int IDC_INPUT_NAMES_BASE = 1104; // + (n - 1)
// The device of each port, shown beside its name; numbered after the other controls.
inline constexpr int IDC_PORT_DEVICE_BASE = 1112; // + (n - 1)

class CConfigDlg : public QDialog {
    Q_OBJECT
public:
    // Ports undeclared, names empty, input names We01 to We16, devices empty.
    explicit CConfigDlg(QWidget* pParent = nullptr);

    // Port n (1 to 8) into the dialog, and back. A port without a device shows its default
    // device as text, so the user sees what will be opened; a box the user empties shows
    // the default greyed and stores an empty device, which again means the default.
    void LoadPort(int nPort, const PortConfig& port);
    PortConfig StorePort(int nPort) const;

    // The input-name dialog of port n (1 to 8); it lives as long as this dialog.
    CInputNamesDlg& InputNames(int nPort) { return *m_inputNames[nPort - 1]; }

    // Opened by the first-configuration sequence: "Anuluj" is disabled, and so is every other
    // way of closing the dialog but OK. Set before the dialog is shown.
    bool m_bFirstRun = false;
    // Index n - 1 for port n. Changed only by an OK that passes every check, so a dialog
    // ended in any other way still holds what it was given.
    bool m_bDeclared[CFG_PORT_COUNT] = {};
    QString m_strName[CFG_PORT_COUNT];
    QString m_strDevice[CFG_PORT_COUNT];

    // Refuses, with one message and the dialog left open: no port ticked, a ticked port
    // without a name, two ticked ports of the same name (exact comparison), then a ticked
    // port whose name or device orvexcfg.ini or a data file's name could not keep as it is,
    // then two ticked ports on one device (symbolic links resolved). Otherwise takes the
    // values and closes.
    void accept() override;
    // Refused, with a beep, while "Anuluj" is disabled (Escape, the window's close button).
    void reject() override;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    struct PortRow {
        QCheckBox* pDeclared = nullptr;
        QLineEdit* pName = nullptr;
        CDeviceCombo* pDevice = nullptr;
        QPushButton* pInputNames = nullptr;
    };

    // Enables each port's name, device and "Nazwy wejść" exactly when its box is ticked.
    void UpdateEnabling();
    // Shows the message, puts the focus on pField and keeps the dialog open.
    void Refuse(const QString& strMessage, QWidget* pField);

    CInputNamesDlg* m_inputNames[CFG_PORT_COUNT] = {};
    PortRow m_rows[CFG_PORT_COUNT];
    QPushButton* m_pCancel = nullptr;
};
