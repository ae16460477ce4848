#pragma once
// "Opcje" (dialog 149): the data folder, PC-side recording on or off with its period,
// whether the promotion window is shown at start-up, and whether the program shows desktop
// notifications. Its values take effect at once. The
// folder can be typed (a leading "~" stands for the home folder) or chosen with
// "Przeglądaj...".
//
// Threads: user-interface thread.

#include "config/Config.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

inline constexpr int IDD_OPTIONS = 149;
inline constexpr int IDC_DATA_PATH = 1253;
inline constexpr int IDC_BROWSE_DATA_PATH = 1254; // "Przeglądaj...", beside the folder
inline constexpr int IDC_PC_LOGGING = 1257;
inline constexpr int IDC_LOG_PERIOD = 1258;
inline constexpr int IDC_HIDE_PROMO = 1131;
inline constexpr int IDC_DESKTOP_NOTIFY = 1259; // desktop notifications on

class COptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit COptionsDlg(QWidget* pParent = nullptr);

    void Load(const GeneralSettings& settings);
    GeneralSettings Store() const;

    // Changed only by an OK whose values pass, so a dialog ended in any other way still holds
    // what it was given.
    QString m_strDataPath;
    int m_nLogPeriod = 0; // seconds
    bool m_bPcLogging = false;
    bool m_bHidePromo = false;
    bool m_bNotify = true;
    // Opened by the first-configuration sequence: "Anuluj" is disabled, and so is every other
    // way of closing the dialog but OK. Set before the dialog is shown.
    bool m_bFirstRun = false;

    // Takes the values in the order folder, period, recording, promotion, notifications. The
    // folder, its leading "~" expanded, is refused when orvexcfg.ini cannot store it (a control
    // character, a character outside code page 1250), and in the first configuration when it
    // is empty. A period that is not an unsigned decimal number, or lies outside 10 to
    // 99999999, is refused with the toolkit's English message (also while its edit is
    // disabled). After a refusal the dialog stays open.
    void accept() override;
    // Refused, with a beep, while "Anuluj" is disabled (Escape, the window's close button).
    void reject() override;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void UpdateEnabling();
    void UpdateFolderNote();
    void Browse();
    void Refuse(const QString& strMessage, QLineEdit* pField);

    // The first configuration found no folder to propose (see FirstRunSettings).
    bool m_bNoProposal = false;
    QLineEdit* m_pDataPath = nullptr;
    QLabel* m_pFolderNote = nullptr;
    QCheckBox* m_pPcLogging = nullptr;
    QLineEdit* m_pLogPeriod = nullptr;
    QCheckBox* m_pHidePromo = nullptr;
    QCheckBox* m_pNotify = nullptr;
    QPushButton* m_pCancel = nullptr;
};

// Reads an unsigned decimal number as the toolkit's data exchange does: blanks around it
// and a leading "+" allowed, nothing else. A number too large for the result reads as the
// largest value. False when the text holds no such number.
bool ParseUnsignedNumber(const QString& strText, unsigned long long& nValue);
