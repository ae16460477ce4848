#pragma once
// "Publikowanie MQTT" (dialog 160): whether readings and records are sent to an MQTT broker,
// where the broker is, how the program proves who it is (TLS certificates, a user name and
// the file that holds the password; the password itself is never asked for nor stored), the
// topic prefix, whether PC-side readings go out at every sweep or at the recording period, and
// the size of the outbox on disk. The settings take effect at the next start of the program
// (and of the recorder orvexd), which the command says.
//
// Threads: user-interface thread.

#include "config/MqttConfig.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

inline constexpr int IDD_MQTT = 160;
inline constexpr int IDC_MQTT_ENABLED = 1300;
inline constexpr int IDC_MQTT_HOST = 1301;
inline constexpr int IDC_MQTT_PORT = 1302;
inline constexpr int IDC_MQTT_TLS = 1303;
inline constexpr int IDC_MQTT_CA_FILE = 1304;
inline constexpr int IDC_MQTT_CERT_FILE = 1305;
inline constexpr int IDC_MQTT_KEY_FILE = 1306;
inline constexpr int IDC_MQTT_USER = 1307;
inline constexpr int IDC_MQTT_PASSWORD_FILE = 1308;
inline constexpr int IDC_MQTT_TOPIC_PREFIX = 1309;
inline constexpr int IDC_MQTT_EVERY_SWEEP = 1310;
inline constexpr int IDC_MQTT_AT_PERIOD = 1311;
inline constexpr int IDC_MQTT_OUTBOX = 1312;
// The "Przeglądaj..." button beside a file's edit has the edit's number plus 100.
inline constexpr int IDC_MQTT_BROWSE_OFFSET = 100;

class CMqttDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMqttDlg(QWidget* pParent = nullptr);

    // Shown when the dialog is shown; changed only by an OK whose values pass.
    MqttSettings m_settings;

    // Refuses, one message at a time with the cursor in the control concerned, a port or an
    // outbox size that is not a number in range and whatever CheckMqttSettings refuses; a
    // password file that others can read is warned about and taken.
    void accept() override;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    QLineEdit* AddFileRow(class QGridLayout* pGrid, int nRow, const QString& strLabel, int nId,
                          const QString& strFilter);
    void UpdateEnabling();
    void OnTlsToggled(bool bTls);
    QWidget* FieldControl(MqttField field) const;

    QCheckBox* m_pEnabled = nullptr;
    QLineEdit* m_pHost = nullptr;
    QLineEdit* m_pPort = nullptr;
    QCheckBox* m_pTls = nullptr;
    QLineEdit* m_pCaFile = nullptr;
    QLineEdit* m_pCertFile = nullptr;
    QLineEdit* m_pKeyFile = nullptr;
    QLineEdit* m_pUser = nullptr;
    QLineEdit* m_pPasswordFile = nullptr;
    QLineEdit* m_pTopicPrefix = nullptr;
    QRadioButton* m_pEverySweep = nullptr;
    QRadioButton* m_pAtPeriod = nullptr;
    QLineEdit* m_pOutbox = nullptr;
    QWidget* m_pSettings = nullptr; // everything below "Publikowanie włączone"
    QList<QWidget*> m_tlsControls;
};
