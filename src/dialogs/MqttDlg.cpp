/*
 * Edits a set of MQTT publishing settings in a form and hands them back through m_settings.
 * Showing the dialog fills the controls from m_settings; accept builds a new set from the
 * controls, has CheckMqttSettings judge it and stores it only if nothing is refused. Two check
 * boxes steer which controls are usable: one for the whole form, one for the TLS file rows. Values
 * that cannot be read while publishing is off do not block OK; the stored ones are kept instead.
 */
#include "dialogs/MqttDlg.h"

#include "dialogs/OptionsDlg.h"
#include "mqtt/MqttSink.h"
#include "widgets/DialogButtons.h"
#include "widgets/DialogUnits.h"
#include "widgets/MessageBox.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// In dialog units.
constexpr int PATH_WIDTH = 160;
constexpr int NUMBER_WIDTH = 40;

constexpr std::uint64_t MEGABYTE = 1024 * 1024;

QString Text(const std::string& str) {
    return QString::fromStdString(str);
}

// Spaces around the text are dropped, so a pasted host or path with a trailing blank is stored
// without it.
std::string Std(const QLineEdit* pEdit) {
    return pEdit->text().trimmed().toStdString();
}

// The edit has no parent yet; the layout it is added to gives it one. An empty accessible name is
// filled in later by LabelFor.
QLineEdit* NumberedEdit(int nId, const QString& strAccessibleName) {
    auto* pEdit = new QLineEdit;
    pEdit->setObjectName(QString::number(nId));
    pEdit->setAccessibleName(strAccessibleName);
    return pEdit;
}

// A label whose text names its control for screen readers too.
QLabel* LabelFor(const QString& strText, QLineEdit* pEdit) {
    auto* pLabel = new QLabel(strText);
    pLabel->setBuddy(pEdit);
    // The mnemonic mark and the colon are for the eye only: "Port:" is announced as "Port". The
    // copy is needed because remove changes the string it is called on.
    pEdit->setAccessibleName(QString(strText).remove(u'&').remove(u':'));
    return pLabel;
}

} // namespace

CMqttDlg::CMqttDlg(QWidget* pParent) : QDialog(pParent) {
    setObjectName(QString::number(IDD_MQTT));
    setWindowTitle(QStringLiteral("Publikowanie MQTT"));
    const CDialogUnits units(font());

    m_pEnabled = new QCheckBox(QStringLiteral("Publikowanie włączone"));
    m_pEnabled->setObjectName(QString::number(IDC_MQTT_ENABLED));
    // One container for all the settings, so that a single setEnabled call switches them together.
    m_pSettings = new QWidget;

    auto* pServerGroup = new QGroupBox(QStringLiteral("Serwer MQTT"));
    auto* pServer = new QGridLayout(pServerGroup);
    m_pHost = NumberedEdit(IDC_MQTT_HOST, {});
    m_pHost->setMinimumWidth(units.X(PATH_WIDTH));
    m_pPort = NumberedEdit(IDC_MQTT_PORT, {});
    m_pPort->setFixedWidth(units.X(NUMBER_WIDTH));
    m_pPort->setAlignment(Qt::AlignCenter);
    auto* pHostRow = new QHBoxLayout;
    pHostRow->addWidget(m_pHost, 1);
    pHostRow->addWidget(LabelFor(QStringLiteral("Port:"), m_pPort));
    pHostRow->addWidget(m_pPort);
    pServer->addWidget(LabelFor(QStringLiteral("Adres:"), m_pHost), 0, 0);
    pServer->addLayout(pHostRow, 0, 1, 1, 2);
    m_pTls = new QCheckBox(QStringLiteral("Szyfrowanie TLS"));
    m_pTls->setObjectName(QString::number(IDC_MQTT_TLS));
    pServer->addWidget(m_pTls, 1, 0, 1, 3);
    const QString strPem = QStringLiteral("Pliki PEM (*.pem *.crt *.key);;Wszystkie pliki (*)");
    m_pCaFile = AddFileRow(pServer, 2, QStringLiteral("Urząd certyfikacji (CA):"), IDC_MQTT_CA_FILE,
                           strPem);
    m_pCertFile =
        AddFileRow(pServer, 3, QStringLiteral("Certyfikat klienta:"), IDC_MQTT_CERT_FILE, strPem);
    m_pKeyFile = AddFileRow(pServer, 4, QStringLiteral("Klucz prywatny klienta:"),
                            IDC_MQTT_KEY_FILE, strPem);

    auto* pLoginGroup = new QGroupBox(QStringLiteral("Logowanie"));
    auto* pLogin = new QGridLayout(pLoginGroup);
    m_pUser = NumberedEdit(IDC_MQTT_USER, {});
    pLogin->addWidget(LabelFor(QStringLiteral("Użytkownik:"), m_pUser), 0, 0);
    pLogin->addWidget(m_pUser, 0, 1, 1, 2);
    // Built by the same helper as the certificate rows, but AddFileRow keeps it out of the TLS
    // controls: a password can be used without TLS.
    m_pPasswordFile = AddFileRow(pLogin, 1, QStringLiteral("Plik z hasłem:"),
                                 IDC_MQTT_PASSWORD_FILE, QStringLiteral("Wszystkie pliki (*)"));
    m_pPasswordFile->setToolTip(
        QStringLiteral("Pierwszy wiersz pliku jest hasłem; plik powinien mieć prawa 0600"));

    auto* pDataGroup = new QGroupBox(QStringLiteral("Wysyłane dane"));
    auto* pData = new QGridLayout(pDataGroup);
    m_pTopicPrefix = NumberedEdit(IDC_MQTT_TOPIC_PREFIX, {});
    // The prefix in use when none is given.
    m_pTopicPrefix->setPlaceholderText(Text(MqttTopicPrefix(MqttSettings{})));
    pData->addWidget(LabelFor(QStringLiteral("Prefiks tematów:"), m_pTopicPrefix), 0, 0);
    pData->addWidget(m_pTopicPrefix, 0, 1);
    // The two radio buttons share the group box as parent, which makes them exclude each other
    // without a button group.
    m_pEverySweep = new QRadioButton(QStringLiteral("Odczyty PC przy każdym odczycie wejść"));
    m_pEverySweep->setObjectName(QString::number(IDC_MQTT_EVERY_SWEEP));
    m_pAtPeriod = new QRadioButton(QStringLiteral("Odczyty PC co okres rejestracji"));
    m_pAtPeriod->setObjectName(QString::number(IDC_MQTT_AT_PERIOD));
    pData->addWidget(m_pEverySweep, 1, 0, 1, 2);
    pData->addWidget(m_pAtPeriod, 2, 0, 1, 2);
    m_pOutbox = NumberedEdit(IDC_MQTT_OUTBOX, {});
    m_pOutbox->setFixedWidth(units.X(NUMBER_WIDTH));
    m_pOutbox->setAlignment(Qt::AlignCenter);
    auto* pOutboxRow = new QHBoxLayout;
    pOutboxRow->addWidget(m_pOutbox);
    pOutboxRow->addStretch();
    pData->addWidget(LabelFor(QStringLiteral("Kolejka na dysku [MB]:"), m_pOutbox), 3, 0);
    pData->addLayout(pOutboxRow, 3, 1);

    auto* pSettingsLayout = new QVBoxLayout(m_pSettings);
    pSettingsLayout->setContentsMargins(0, 0, 0, 0);
    pSettingsLayout->addWidget(pServerGroup);
    pSettingsLayout->addWidget(pLoginGroup);
    pSettingsLayout->addWidget(pDataGroup);

    auto* pNote = new QLabel(
        QStringLiteral("Zmiany zostaną uwzględnione przy następnym uruchomieniu programu."));

    const DialogButtons buttons = MakeOkCancelButtons(*this);
    // Installing this layout makes the dialog the parent of the widgets created above without one.
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pEnabled);
    pLayout->addWidget(m_pSettings);
    pLayout->addWidget(pNote);
    pLayout->addLayout(buttons.pRow);

    // Each box has a single slot. OnTlsToggled calls UpdateEnabling itself, so the TLS box needs
    // no second connection.
    connect(m_pEnabled, &QCheckBox::toggled, this, &CMqttDlg::UpdateEnabling);
    connect(m_pTls, &QCheckBox::toggled, this, &CMqttDlg::OnTlsToggled);
}

// Adds a label, an edit and a browse button as one grid row and returns the edit, whose text is
// the only state of the row. The grid needs three columns.
QLineEdit* CMqttDlg::AddFileRow(QGridLayout* pGrid, int nRow, const QString& strLabel, int nId,
                                const QString& strFilter) {
    QLineEdit* pEdit = NumberedEdit(nId, {});
    pEdit->setMinimumWidth(CDialogUnits(font()).X(PATH_WIDTH));
    auto* pBrowse = new QPushButton(QStringLiteral("Przeglądaj..."));
    // The CA file's edit is 1304, so its button is 1404.
    pBrowse->setObjectName(QString::number(nId + IDC_MQTT_BROWSE_OFFSET));
    // Otherwise pressing Enter in the form could trigger a browse button instead of OK.
    pBrowse->setAutoDefault(false);
    QLabel* pLabel = LabelFor(strLabel, pEdit);
    // Has to come after LabelFor, which sets the accessible name read here.
    pBrowse->setAccessibleName(QStringLiteral("Przeglądaj: ") + pEdit->accessibleName());
    KeepRoomBesideText(*pBrowse, CDialogUnits(font()));
    pGrid->addWidget(pLabel, nRow, 0);
    pGrid->addWidget(pEdit, nRow, 1);
    pGrid->addWidget(pBrowse, nRow, 2);
    // These rows follow the TLS check box through UpdateEnabling; the password file's row does
    // not.
    if (nId != IDC_MQTT_PASSWORD_FILE)
        m_tlsControls << pLabel << pEdit << pBrowse;
    // The label and the filter are captured by value, because the strings passed in may be gone
    // when the button is clicked.
    connect(pBrowse, &QPushButton::clicked, this, [this, pEdit, strLabel, strFilter] {
        // The chooser opens in the directory of the current file. An empty start path leaves the
        // choice of directory to Qt.
        const QString strStart =
            pEdit->text().isEmpty() ? QString() : QFileInfo(pEdit->text()).path();
        const QString strFile =
            QFileDialog::getOpenFileName(this, QString(strLabel).remove(u':'), strStart, strFilter);
        // A cancelled chooser returns an empty string, and the path entered before stays.
        if (!strFile.isEmpty())
            pEdit->setText(strFile);
    });
    return pEdit;
}

void CMqttDlg::showEvent(QShowEvent* pEvent) {
    // Only a show made by the program refills the form. Restoring a minimised window must not
    // discard what the user has typed.
    if (!pEvent->spontaneous()) {
        const MqttSettings& s = m_settings;
        m_pEnabled->setChecked(s.bEnabled);
        m_pHost->setText(Text(s.strHost));
        m_pPort->setText(QString::number(s.nPort));
        // Without the signal: the port shown is the one stored, whatever it is.
        m_pTls->blockSignals(true);
        m_pTls->setChecked(s.bTls);
        m_pTls->blockSignals(false);
        m_pCaFile->setText(Text(s.strCaFile));
        m_pCertFile->setText(Text(s.strCertFile));
        m_pKeyFile->setText(Text(s.strKeyFile));
        m_pUser->setText(Text(s.strUser));
        m_pPasswordFile->setText(Text(s.strPasswordFile));
        m_pTopicPrefix->setText(Text(s.strTopicPrefix));
        m_pEverySweep->setChecked(s.bEveryReading);
        // Both buttons are set explicitly, so exactly one is on whatever the last opening left
        // behind.
        m_pAtPeriod->setChecked(!s.bEveryReading);
        // Shown in whole megabytes, rounded down: 67108864 bytes appear as 64.
        m_pOutbox->setText(QString::number(s.nOutboxLimit / MEGABYTE));
        // Called directly because the TLS signal was blocked, and setChecked emits nothing when
        // the state does not change.
        UpdateEnabling();
    }
    QDialog::showEvent(pEvent);
}

// The TLS controls lie inside m_pSettings. Qt keeps a child disabled while its parent is, and
// remembers a child's own disabled state, so the two switches combine whichever order they are set
// in.
void CMqttDlg::UpdateEnabling() {
    m_pSettings->setEnabled(m_pEnabled->isChecked());
    for (QWidget* pControl : m_tlsControls)
        pControl->setEnabled(m_pTls->isChecked());
}

// The usual port of the other kind of connection follows the choice; a port of one's own stays.
void CMqttDlg::OnTlsToggled(bool bTls) {
    // The usual port of the kind just left. Only if the edit still holds exactly this number is it
    // replaced; any other port is taken as the user's own choice.
    const QString strFrom = QString::number(bTls ? MQTT_PORT_DEFAULT : MQTT_TLS_PORT_DEFAULT);
    if (m_pPort->text().trimmed() == strFrom)
        m_pPort->setText(QString::number(bTls ? MQTT_TLS_PORT_DEFAULT : MQTT_PORT_DEFAULT));
    UpdateEnabling();
}

// Maps the field named by a CheckMqttSettings problem to the control that gets the focus. A new
// MqttField value needs a case here, or its problem sends the user to the host edit.
QWidget* CMqttDlg::FieldControl(MqttField field) const {
    switch (field) {
    case MQTT_FIELD_HOST:
        return m_pHost;
    case MQTT_FIELD_PORT:
        return m_pPort;
    case MQTT_FIELD_CA_FILE:
        return m_pCaFile;
    case MQTT_FIELD_CERT_FILE:
        return m_pCertFile;
    case MQTT_FIELD_KEY_FILE:
        return m_pKeyFile;
    case MQTT_FIELD_USER:
        return m_pUser;
    case MQTT_FIELD_PASSWORD_FILE:
        return m_pPasswordFile;
    case MQTT_FIELD_TOPIC_PREFIX:
        return m_pTopicPrefix;
    case MQTT_FIELD_OUTBOX_LIMIT:
        return m_pOutbox;
    }
    return m_pHost;
}

void CMqttDlg::accept() {
    const bool bEnabled = m_pEnabled->isChecked();
    // Shared ending of every refusal: message, focus and, for an edit, its text selected for
    // overtyping. The caller must still return, or the settings would be accepted.
    const auto Refuse = [this](const QString& strMessage, QWidget* pControl) {
        ShowWarning(this, strMessage);
        pControl->setFocus();
        if (auto* pEdit = qobject_cast<QLineEdit*>(pControl))
            pEdit->selectAll();
    };
    // Starts from the stored settings, so any member without a control here keeps its value.
    // m_settings itself changes only at the end.
    MqttSettings s = m_settings;
    s.bEnabled = bEnabled;
    s.strHost = Std(m_pHost);
    s.bTls = m_pTls->isChecked();
    unsigned long long nPort = 0;
    // The limit is tested before the cast to int below, so the cast cannot overflow. Zero passes
    // this test and goes on to CheckMqttSettings.
    const bool bPortRead = ParseUnsignedNumber(m_pPort->text(), nPort) && nPort <= 65535;
    if (!bPortRead && bEnabled) {
        Refuse(QStringLiteral("Port serwera MQTT musi być liczbą od 1 do 65535"), m_pPort);
        return;
    }
    // Reached with an unreadable port only while publishing is off; the stored port then stays, so
    // switching off works with a half-typed form.
    s.nPort = bPortRead ? static_cast<int>(nPort) : m_settings.nPort;
    s.strCaFile = Std(m_pCaFile);
    s.strCertFile = Std(m_pCertFile);
    s.strKeyFile = Std(m_pKeyFile);
    s.strUser = Std(m_pUser);
    s.strPasswordFile = Std(m_pPasswordFile);
    s.strTopicPrefix = Std(m_pTopicPrefix);
    s.bEveryReading = m_pEverySweep->isChecked();
    unsigned long long nMegabytes = 0;
    // The upper limit also bounds the multiplication into bytes below. The lower limit appears in
    // the message but is not tested on this line.
    const bool bOutboxRead = ParseUnsignedNumber(m_pOutbox->text(), nMegabytes) &&
                             nMegabytes <= static_cast<unsigned>(CFG_MQTT_OUTBOX_MB_MAX);
    if (!bOutboxRead && bEnabled) {
        Refuse(QStringLiteral("Rozmiar kolejki wiadomości musi być liczbą od %1 do %2 MB")
                   .arg(CFG_MQTT_OUTBOX_MB_MIN)
                   .arg(CFG_MQTT_OUTBOX_MB_MAX),
               m_pOutbox);
        return;
    }
    // An entry of 64 becomes 67108864 bytes. As with the port, an unreadable entry keeps the
    // stored limit when publishing is off.
    s.nOutboxLimit = bOutboxRead ? nMegabytes * MEGABYTE : m_settings.nOutboxLimit;

    // Runs whether publishing is on or off. Only the first problem is shown; the next one appears
    // after another OK.
    const std::vector<MqttProblem> problems = CheckMqttSettings(s);
    if (!problems.empty()) {
        Refuse(Text(problems.front().strText), FieldControl(problems.front().field));
        return;
    }
    // Only a warning: the settings are stored all the same. It is left out while publishing is
    // off.
    if (const std::string strWarning = MqttPasswordFileWarning(s.strPasswordFile);
        bEnabled && !strWarning.empty())
        ShowWarning(this, Text(strWarning));
    m_settings = s;
    QDialog::accept();
}
