#pragma once
// "Nazwy wejść" (dialog 141): the names of the sixteen inputs of one port's concentrator.
// The configuration dialog keeps one per port for as long as it lives, so each shows the
// names as last confirmed every time it opens.
//
// Threads: user-interface thread.

#include "protocol/Readings.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

inline constexpr int IDD_INPUT_NAMES = 141;
// Edit of input i (1 to 16) is IDC_INPUT_NAME_BASE + i.
inline constexpr int IDC_INPUT_NAME_BASE = 1090;

class CInputNamesDlg : public QDialog {
    Q_OBJECT
public:
    // The names start as We01 to We16.
    explicit CInputNamesDlg(QWidget* pParent = nullptr);

    // Inputs 1 to 16 at index 0 to 15. Changed only by a confirmed OK.
    QString m_strInput[INPUT_COUNT];

    // Refuses (a message, the dialog stays open) an empty name, one that could not be stored
    // and used in a file name as it is, or a name that an earlier input has (exact
    // comparison); otherwise takes the names and closes.
    void accept() override;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    QLineEdit* m_pEdits[INPUT_COUNT] = {};
};
