/*
 * Builds and runs the dialog that edits the ports, one row of widgets and one input-name dialog
 * for each. Values live twice: in the member arrays, which LoadPort fills and StorePort reads, and
 * in the widgets, which showEvent fills from the arrays. Only accept carries widget contents back,
 * after all its checks have passed. LoadPort must therefore come before the dialog is shown, and
 * StorePort gives the accepted values once it has closed. Input names take a shorter way, since
 * they are kept in the child dialogs themselves.
 */
#include "dialogs/ConfigDlg.h"

#include "config/NameRules.h"
#include "config/SerialDevices.h"
#include "widgets/DeviceCombo.h"
#include "widgets/DialogButtons.h"
#include "widgets/DialogUnits.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// In dialog units.
constexpr int NAME_WIDTH = 90;
constexpr int DEVICE_WIDTH = 110;

// Gives the text for a fault found by CheckName; a value without a case of its own, such as
// NAME_OK, gives an empty string, so accept tests for NAME_OK before it asks.
QString NameFaultMessage(NameFault fault) {
    switch (fault) {
    case NAME_FILE_CHARS:
        return QStringLiteral(
            "Nazwa koncentratora nie może zawierać znaku \"/\" ani znaków sterujących!");
    case NAME_SEMICOLON:
        return QStringLiteral("Nazwa koncentratora nie może zawierać znaku \";\"!");
    case NAME_CODE_PAGE:
        return QStringLiteral("Nazwa koncentratora zawiera znaki spoza strony kodowej 1250!");
    case NAME_TOO_LONG:
        return QStringLiteral("Nazwa koncentratora może mieć najwyżej %1 znaków!")
            .arg(NAME_MAX_CONCENTRATOR);
    default:
        return {};
    }
}

QString DeviceFaultMessage(DeviceFault fault) {
    switch (fault) {
    case DEVICE_NOT_ABSOLUTE:
        return QStringLiteral("Urządzenie należy podać pełną ścieżką, np. /dev/ttyUSB0!");
    case DEVICE_CHARS:
        return QStringLiteral("Ścieżka urządzenia nie może zawierać znaku \";\", znaków "
                              "sterujących ani znaków spoza strony kodowej 1250!");
    default:
        return {};
    }
}

} // namespace

CConfigDlg::CConfigDlg(QWidget* pParent) : QDialog(pParent) {
    setObjectName(QString::number(IDD_CONFIG));
    setWindowTitle(QStringLiteral("Konfiguracja systemu"));
    // Widths are given in dialog units and converted with this dialog's font, so the fields grow
    // with the text.
    const CDialogUnits units(font());

    auto* pGroup = new QGroupBox(QStringLiteral("Koncentratory Orvex"));
    auto* pGrid = new QGridLayout(pGroup);
    for (int n = 1; n <= CFG_PORT_COUNT; ++n) {
        PortRow& row = m_rows[n - 1];
        const QString strPort = QString::fromStdString(PortName(n));

        row.pDeclared = new QCheckBox(strPort);
        // Tick boxes and names share one run of numbers in steps of two: port 3 has 1092 and 1093,
        // and port 8 ends at 1102 and 1103, just below the first input-name button, 1104. Changing
        // a base or the number of ports can make the numbers collide.
        row.pDeclared->setObjectName(QString::number(IDC_PORT_CHECK_BASE + 2 * (n - 1)));

        auto* pNameLabel = new QLabel(QStringLiteral("Nazwa:"));
        row.pName = new QLineEdit;
        row.pName->setObjectName(QString::number(IDC_PORT_NAME_BASE + 2 * (n - 1)));
        row.pName->setMinimumWidth(units.X(NAME_WIDTH));
        pNameLabel->setBuddy(row.pName);
        row.pName->setAccessibleName(QStringLiteral("Nazwa koncentratora %1").arg(strPort));

        auto* pDeviceLabel = new QLabel(QStringLiteral("Urządzenie:"));
        row.pDevice = new CDeviceCombo;
        row.pDevice->setObjectName(QString::number(IDC_PORT_DEVICE_BASE + (n - 1)));
        row.pDevice->SetMinimumFieldWidth(units.X(DEVICE_WIDTH));
        // An emptied box means the port's usual device.
        row.pDevice->lineEdit()->setPlaceholderText(QString::fromStdString(DefaultPortDevice(n)));
        pDeviceLabel->setBuddy(row.pDevice);
        row.pDevice->SetAccessibleName(QStringLiteral("Urządzenie %1").arg(strPort));

        row.pInputNames = new QPushButton(QStringLiteral("Nazwy wejść"));
        row.pInputNames->setObjectName(QString::number(IDC_INPUT_NAMES_BASE + (n - 1)));
        row.pInputNames->setAccessibleName(QStringLiteral("Nazwy wejść %1").arg(strPort));
        // Push buttons in a QDialog are auto-default unless told otherwise; Enter could then open
        // the input names instead of pressing OK.
        row.pInputNames->setAutoDefault(false);
        KeepRoomBesideText(*row.pInputNames, units);

        pGrid->addWidget(row.pDeclared, n - 1, 0);
        pGrid->addWidget(pNameLabel, n - 1, 1);
        pGrid->addWidget(row.pName, n - 1, 2);
        pGrid->addWidget(pDeviceLabel, n - 1, 3);
        pGrid->addWidget(row.pDevice, n - 1, 4);
        pGrid->addWidget(row.pInputNames, n - 1, 5);

        // Created once and owned by this dialog as its parent, so the names it holds last from one
        // opening to the next and StorePort can read them after the close.
        m_inputNames[n - 1] = new CInputNamesDlg(this);
        connect(row.pDeclared, &QCheckBox::toggled, this, &CConfigDlg::UpdateEnabling);
        // The port number is captured by value because the click comes long after the loop
        // variable is gone.
        connect(row.pInputNames, &QPushButton::clicked, this,
                [this, n] { m_inputNames[n - 1]->exec(); });
    }
    // The name and device columns share the extra width when the window is made wider.
    pGrid->setColumnStretch(2, 1);
    pGrid->setColumnStretch(4, 1);

    const DialogButtons buttons = MakeOkCancelButtons(*this);
    m_pCancel = buttons.pCancel;

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pGroup);
    pLayout->addLayout(buttons.pRow);
}

// Fills the member arrays and the child dialog but no widget of the row, so a call made while the
// dialog is visible would not show. The port number isn't checked; it must be from 1 to
// CFG_PORT_COUNT.
void CConfigDlg::LoadPort(int nPort, const PortConfig& port) {
    const int i = nPort - 1;
    m_bDeclared[i] = port.bDeclared;
    m_strName[i] = QString::fromStdString(port.strName);
    m_strDevice[i] =
        QString::fromStdString(port.strDevice.empty() ? DefaultPortDevice(nPort) : port.strDevice);
    for (int k = 0; k < INPUT_COUNT; ++k)
        m_inputNames[i]->m_strInput[k] = QString::fromStdString(port.strInputNames[k]);
}

// Reads the members and not the widgets: text typed but not accepted doesn't appear here. The
// input names come straight from the child dialog, whatever became of this one.
PortConfig CConfigDlg::StorePort(int nPort) const {
    const int i = nPort - 1;
    PortConfig port;
    port.bDeclared = m_bDeclared[i];
    port.strName = m_strName[i].toStdString();
    port.strDevice = m_strDevice[i].toStdString();
    for (int k = 0; k < INPUT_COUNT; ++k)
        port.strInputNames[k] = m_inputNames[i]->m_strInput[k].toStdString();
    return port;
}

void CConfigDlg::showEvent(QShowEvent* pEvent) {
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Filling the fields again then would throw away what the user has typed since the
    // dialog opened.
    if (!pEvent->spontaneous()) {
        for (int i = 0; i < CFG_PORT_COUNT; ++i) {
            m_rows[i].pDeclared->setChecked(m_bDeclared[i]);
            m_rows[i].pName->setText(m_strName[i]);
            m_rows[i].pDevice->setCurrentText(m_strDevice[i]);
        }
        // Called outright because setChecked emits toggled only on a change: a box that was clear
        // and stays clear would leave its fields as they were built, enabled.
        UpdateEnabling();
        m_pCancel->setEnabled(!m_bFirstRun);
    }
    QDialog::showEvent(pEvent);
}

void CConfigDlg::UpdateEnabling() {
    for (PortRow& row : m_rows) {
        const bool bTicked = row.pDeclared->isChecked();
        row.pName->setEnabled(bTicked);
        row.pDevice->setEnabled(bTicked);
        row.pInputNames->setEnabled(bTicked);
    }
}

void CConfigDlg::Refuse(const QString& strMessage, QWidget* pField) {
    ShowWarning(this, strMessage);
    // With a null field the focus stays where it was, as when no port is ticked and no single
    // field is at fault. Text is selected for replacement only in a line edit; for the device box
    // the cast gives null and only the focus moves.
    if (pField) {
        pField->setFocus();
        if (auto* pEdit = qobject_cast<QLineEdit*>(pField))
            pEdit->selectAll();
    }
}

// Works on local copies of the widgets, so a refusal at any point leaves the members as they were.
// The checks run from plain to costly: a port ticked, names present, names distinct, names and
// devices fit to be stored, and last the devices resolved and compared. Each refusal returns at
// once, so the user sees one message at a time.
void CConfigDlg::accept() {
    bool bDeclared[CFG_PORT_COUNT];
    QString strName[CFG_PORT_COUNT];
    QString strDevice[CFG_PORT_COUNT];
    for (int i = 0; i < CFG_PORT_COUNT; ++i) {
        bDeclared[i] = m_rows[i].pDeclared->isChecked();
        strName[i] = m_rows[i].pName->text();
        strDevice[i] = m_rows[i].pDevice->currentText();
    }
    UpdateEnabling();

    if (std::none_of(std::begin(bDeclared), std::end(bDeclared), [](bool b) { return b; })) {
        Refuse(QStringLiteral("Musi zostać zadeklarowany przynajmniej jeden koncentrator!"),
               nullptr);
        return;
    }
    for (int i = 0; i < CFG_PORT_COUNT; ++i) {
        if (bDeclared[i] && strName[i].isEmpty()) {
            Refuse(QStringLiteral("Brak nazwy koncentratora!"), m_rows[i].pName);
            return;
        }
    }
    // Exact comparison: Hala and hala are two names.
    for (int i = 0; i < CFG_PORT_COUNT; ++i) {
        // Starting at i + 1 compares each pair once and sends the focus to the later port: if
        // ports 2 and 5 are both called Hala, the name of port 5 is selected. Unticked ports may
        // repeat a name.
        for (int j = i + 1; j < CFG_PORT_COUNT; ++j) {
            if (bDeclared[i] && bDeclared[j] && strName[i] == strName[j]) {
                Refuse(QStringLiteral("Każda nazwa powinna być inna!"), m_rows[j].pName);
                return;
            }
        }
    }

    // What would not survive orvexcfg.ini or a data file's name. Unticked ports are left
    // as typed: their fields are disabled, so the user could not correct them.
    for (int i = 0; i < CFG_PORT_COUNT; ++i) {
        if (!bDeclared[i])
            continue;
        const std::string strUtf8 = strName[i].toStdString();
        const NameFault nameFault = CheckName(strUtf8, NAME_MAX_CONCENTRATOR);
        if (nameFault != NAME_OK) {
            Refuse(NameFaultMessage(nameFault), m_rows[i].pName);
            return;
        }
        const DeviceFault deviceFault = CheckDevicePath(strDevice[i].toStdString());
        if (deviceFault != DEVICE_OK) {
            Refuse(DeviceFaultMessage(deviceFault), m_rows[i].pDevice);
            return;
        }
        // The data file's name is made from both names, so a port name that passed alone can still
        // be too long with one of its inputs. The focus goes to the port's name, which is the
        // field in this window. Both numbers in the message count from 1: i = 2 and k = 4 speak of
        // port 3 and input 5.
        for (int k = 0; k < INPUT_COUNT; ++k) {
            if (!FitsDataFileName(strUtf8, m_inputNames[i]->m_strInput[k].toStdString())) {
                Refuse(QStringLiteral("Nazwa koncentratora na porcie %1 razem z nazwą wejścia "
                                      "%2 daje za długą nazwę pliku danych!")
                           .arg(QString::fromStdString(PortName(i + 1)))
                           .arg(k + 1),
                       m_rows[i].pName);
                return;
            }
        }
    }

    // One device on two ports: the later port could never open it. Compared as the system
    // sees them, so that a /dev/serial/by-id name and the kernel's name of one adapter match;
    // an empty box stands for the port's default device.
    std::string resolved[CFG_PORT_COUNT];
    for (int i = 0; i < CFG_PORT_COUNT; ++i) {
        if (!bDeclared[i])
            continue;
        const std::string strPath =
            strDevice[i].isEmpty() ? DefaultPortDevice(i + 1) : strDevice[i].toStdString();
        resolved[i] = ResolvedDevice(strPath);
        // Looks back only, at entries already resolved. The test of bDeclared[j] is needed because
        // a skipped port leaves its entry empty, which says nothing about its device.
        for (int j = 0; j < i; ++j) {
            if (bDeclared[j] && resolved[j] == resolved[i]) {
                // The three texts go in with one arg call, which replaces the markers in a single
                // pass; in chained calls a device path containing something like %3 would itself
                // be taken for a marker.
                Refuse(QStringLiteral("Porty %1 i %2 mają to samo urządzenie %3!")
                           .arg(QString::fromStdString(PortName(j + 1)),
                                QString::fromStdString(PortName(i + 1)),
                                QString::fromStdString(resolved[i])),
                       m_rows[i].pDevice);
                return;
            }
        }
    }

    // Nothing can refuse any more, so the copies are taken together. Unticked ports are included:
    // their text is kept and comes back through StorePort, although its name and device were not
    // checked.
    for (int i = 0; i < CFG_PORT_COUNT; ++i) {
        m_bDeclared[i] = bDeclared[i];
        m_strName[i] = strName[i];
        m_strDevice[i] = strDevice[i];
    }
    QDialog::accept();
}

// Escape and the window's close button reach a QDialog through reject without touching the button,
// so disabling it alone would not hold the dialog open. Its enabled state, set in showEvent from
// m_bFirstRun, is what decides here.
void CConfigDlg::reject() {
    if (!m_pCancel->isEnabled()) {
        QApplication::beep();
        return;
    }
    QDialog::reject();
}
