/*
 * Edits general settings held in two places: public members and widgets. Load fills the members,
 * showEvent copies them into the widgets, accept checks the widgets and copies them back, and
 * Store reads the members, so a caller runs Load, shows the dialog, then calls Store. The checks
 * in accept run one after another, and the first to fail goes through Refuse and leaves the
 * members as they were. Signals keep the folder note and the enabled state of the period field in
 * step with the widgets.
 */
#include "dialogs/OptionsDlg.h"

#include "widgets/DialogButtons.h"
#include "widgets/DialogUnits.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <limits>

namespace {

// In dialog units.
constexpr int PATH_WIDTH = 180;
constexpr int PERIOD_WIDTH = 50;

// Only space and tab count. A no-break space pasted into a number is not skipped, so
// ParseUnsignedNumber returns false.
bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// Browse and accept both expand through here, so the chooser opens at the same folder that OK
// would check.
QString ExpandedFolder(const QString& strTyped) {
    return QString::fromStdString(ExpandHomeFolder(strTyped.toStdString()));
}

// Expects a real fault: accept tests for DATA_PATH_OK first. A new fault value needs its own case,
// or the warning would appear with no text.
QString DataPathFaultMessage(DataPathFault fault) {
    switch (fault) {
    case DATA_PATH_CONTROL_CHARS:
        return QStringLiteral("Ścieżka katalogu na pliki z danymi nie może zawierać znaków "
                              "sterujących!");
    case DATA_PATH_CODE_PAGE:
        return QStringLiteral("Ścieżka katalogu na pliki z danymi zawiera znaki spoza strony "
                              "kodowej 1250, których plik konfiguracji nie może zapisać!");
    default:
        return {};
    }
}

} // namespace

// Scans once from left to right: blanks, an optional plus, digits, blanks, end. " +12 " gives 12,
// while "+", "-5" and "1 2" give false. nValue is written only on success.
bool ParseUnsignedNumber(const QString& strText, unsigned long long& nValue) {
    qsizetype i = 0;
    const qsizetype nSize = strText.size();
    while (i < nSize && IsBlank(strText[i]))
        ++i;
    if (i < nSize && strText[i] == u'+')
        ++i;
    const qsizetype nFirstDigit = i;
    constexpr unsigned long long MAX = std::numeric_limits<unsigned long long>::max();
    unsigned long long n = 0;
    while (i < nSize && strText[i] >= u'0' && strText[i] <= u'9') {
        const unsigned nDigit = strText[i].unicode() - u'0';
        // The limit is tested before multiplying, so nothing wraps round. With n at
        // 1844674407370955161, a digit 5 still fits and gives exactly MAX, but for a digit 6 the
        // limit is 1844674407370955160 and n becomes MAX. Once there, further digits keep it
        // there.
        n = n > (MAX - nDigit) / 10 ? MAX : n * 10 + nDigit;
        ++i;
    }
    if (i == nFirstDigit)
        return false;
    while (i < nSize && IsBlank(strText[i]))
        ++i;
    if (i != nSize)
        return false;
    nValue = n;
    return true;
}

COptionsDlg::COptionsDlg(QWidget* pParent) : QDialog(pParent) {
    setObjectName(QString::number(IDD_OPTIONS));
    setWindowTitle(QStringLiteral("Opcje"));
    const CDialogUnits units(font());

    auto* pFolderGroup = new QGroupBox(QStringLiteral("Katalog na pliki z danymi pomiarowymi"));
    m_pDataPath = new QLineEdit;
    m_pDataPath->setObjectName(QString::number(IDC_DATA_PATH));
    m_pDataPath->setMinimumWidth(units.X(PATH_WIDTH));
    m_pDataPath->setAccessibleName(pFolderGroup->title());
    auto* pBrowse = new QPushButton(QStringLiteral("Przeglądaj..."));
    pBrowse->setObjectName(QString::number(IDC_BROWSE_DATA_PATH));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field could
    // then open the folder chooser instead of pressing OK.
    pBrowse->setAutoDefault(false);
    KeepRoomBesideText(*pBrowse, units);
    // Lines of its own rather than word wrap, which a dialog's size does not follow.
    m_pFolderNote = new QLabel;
    m_pFolderNote->hide();
    auto* pFolderRow = new QHBoxLayout;
    pFolderRow->addWidget(m_pDataPath, 1);
    pFolderRow->addWidget(pBrowse);
    auto* pFolderLayout = new QVBoxLayout(pFolderGroup);
    pFolderLayout->addLayout(pFolderRow);
    pFolderLayout->addWidget(m_pFolderNote);
    connect(pBrowse, &QPushButton::clicked, this, &COptionsDlg::Browse);
    // setText raises this signal too, so a folder picked in Browse updates the note just as typing
    // does.
    connect(m_pDataPath, &QLineEdit::textChanged, this, &COptionsDlg::UpdateFolderNote);

    auto* pRecordingGroup = new QGroupBox(QStringLiteral("Rejestracja danych po stronie PC"));
    m_pPcLogging = new QCheckBox(QStringLiteral("Rejestracja włączona"));
    m_pPcLogging->setObjectName(QString::number(IDC_PC_LOGGING));
    auto* pPeriodLabel = new QLabel(QStringLiteral("Okres rejestracji [s]:"));
    m_pLogPeriod = new QLineEdit;
    m_pLogPeriod->setObjectName(QString::number(IDC_LOG_PERIOD));
    m_pLogPeriod->setAlignment(Qt::AlignCenter);
    m_pLogPeriod->setFixedWidth(units.X(PERIOD_WIDTH));
    pPeriodLabel->setBuddy(m_pLogPeriod);
    m_pLogPeriod->setAccessibleName(pPeriodLabel->text());
    auto* pPeriodRow = new QHBoxLayout;
    pPeriodRow->addWidget(pPeriodLabel);
    pPeriodRow->addWidget(m_pLogPeriod);
    pPeriodRow->addStretch();
    auto* pRecordingLayout = new QVBoxLayout(pRecordingGroup);
    pRecordingLayout->addWidget(m_pPcLogging);
    pRecordingLayout->addLayout(pPeriodRow);

    m_pHidePromo =
        new QCheckBox(QStringLiteral("Nie pokazuj informacji o programie Kamso przy starcie"));
    m_pHidePromo->setObjectName(QString::number(IDC_HIDE_PROMO));
    m_pNotify = new QCheckBox(
        QStringLiteral("Powiadomienia na pulpicie (łączność, alarmy, pamięć, zapis danych)"));
    m_pNotify->setObjectName(QString::number(IDC_DESKTOP_NOTIFY));

    const DialogButtons buttons = MakeOkCancelButtons(*this);
    // Kept because showEvent sets its enabled state and reject reads it.
    m_pCancel = buttons.pCancel;
    connect(m_pPcLogging, &QCheckBox::toggled, this, &COptionsDlg::UpdateEnabling);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pFolderGroup);
    pLayout->addWidget(pRecordingGroup);
    pLayout->addWidget(m_pHidePromo);
    pLayout->addWidget(m_pNotify);
    pLayout->addLayout(buttons.pRow);
}

// Touches the members only. Called while the dialog is visible, it changes nothing on screen, and
// the next accepted OK overwrites its values.
void COptionsDlg::Load(const GeneralSettings& settings) {
    m_strDataPath = QString::fromStdString(settings.strDataPath);
    m_nLogPeriod = settings.nLogPeriod;
    m_bPcLogging = settings.bPcLogging;
    m_bHidePromo = settings.bHidePromo;
    m_bNotify = settings.bNotify;
}

// After a cancelled dialog this returns the values Load put in, since only a successful accept
// changes them.
GeneralSettings COptionsDlg::Store() const {
    GeneralSettings settings;
    settings.strDataPath = m_strDataPath.toStdString();
    settings.nLogPeriod = m_nLogPeriod;
    settings.bPcLogging = m_bPcLogging;
    settings.bHidePromo = m_bHidePromo;
    settings.bNotify = m_bNotify;
    return settings;
}

void COptionsDlg::showEvent(QShowEvent* pEvent) {
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Filling the widgets again then would discard what the user has typed.
    if (!pEvent->spontaneous()) {
        m_pDataPath->setText(m_strDataPath);
        // As read: a hand-edited file may hold a period the dialog then refuses.
        m_pLogPeriod->setText(QString::number(m_nLogPeriod));
        m_pPcLogging->setChecked(m_bPcLogging);
        m_pHidePromo->setChecked(m_bHidePromo);
        m_pNotify->setChecked(m_bNotify);
        m_pCancel->setEnabled(!m_bFirstRun);
        // Settled once per showing. If a folder was proposed and the user clears it, this stays
        // false and the note does not appear.
        m_bNoProposal = m_bFirstRun && m_strDataPath.isEmpty();
        // Both updates are called directly because the signals are not enough: toggled and
        // textChanged stay silent when the value is unchanged, and setText above ran before
        // m_bNoProposal was set.
        UpdateEnabling();
        UpdateFolderNote();
        // The window took its size before the note had its lines.
        if (m_bNoProposal)
            adjustSize();
    }
    QDialog::showEvent(pEvent);
}

// Disabling leaves the text in place, and accept still reads and checks it.
void COptionsDlg::UpdateEnabling() {
    m_pLogPeriod->setEnabled(m_pPcLogging->isChecked());
}

// Says why the first configuration proposes no folder, until one is given.
void COptionsDlg::UpdateFolderNote() {
    const bool bShow = m_bNoProposal && m_pDataPath->text().isEmpty();
    // The text is built the first time it is needed and then kept; emptying the field again just
    // shows the same label.
    if (bShow && m_pFolderNote->text().isEmpty()) {
        m_pFolderNote->setText(
            QStringLiteral("Katalog domowy %1 zawiera znaki spoza strony kodowej 1250,\n"
                           "których plik konfiguracji nie może zapisać, więc nie ma tu "
                           "propozycji.\nPodaj inny katalog albo wybierz go przyciskiem "
                           "\"Przeglądaj...\".")
                .arg(QString::fromStdString(HomeFolder())));
    }
    m_pFolderNote->setVisible(bShow);
    // Gives screen readers the note as part of the field, with its line breaks turned into spaces.
    // The QString copy is needed because replace changes the string it is called on.
    m_pDataPath->setAccessibleDescription(
        bShow ? QString(m_pFolderNote->text()).replace(u'\n', u' ') : QString());
}

// Opens at the folder typed so far, or at the nearest folder above it that exists, or at the
// home folder.
void COptionsDlg::Browse() {
    QString strStart = ExpandedFolder(m_pDataPath->text());
    // Climbs one level at a time: for "/data/new/x" where only "/data" exists, it tries
    // "/data/new/x", "/data/new" and stops at "/data".
    while (!strStart.isEmpty() && !QFileInfo(strStart).isDir()) {
        const QString strParent = QFileInfo(strStart).path();
        // The root is its own parent, so an unchanged path ends the climb; without this test the
        // loop could run forever.
        strStart = strParent == strStart ? QString() : strParent;
    }
    // A bare name such as "abc" climbs to ".", the current folder of the process, which is
    // replaced by the home folder.
    if (strStart.isEmpty() || strStart == QStringLiteral("."))
        strStart = QString::fromStdString(HomeFolder());
    QFileDialog dialog(this, QStringLiteral("Katalog na pliki z danymi pomiarowymi"), strStart);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_pDataPath->setText(dialog.selectedFiles().constFirst());
}

void COptionsDlg::Refuse(const QString& strMessage, QLineEdit* pField) {
    ShowWarning(this, strMessage);
    pField->setFocus();
    // With the whole text selected, the next key typed replaces the refused value.
    pField->selectAll();
}

void COptionsDlg::accept() {
    const QString strDataPath = ExpandedFolder(m_pDataPath->text());
    // Shows the user the path that is really checked and stored. Setting the text moves the cursor
    // and clears the undo history, so it is done only when expansion changed something.
    if (strDataPath != m_pDataPath->text())
        m_pDataPath->setText(strDataPath);
    // Outside the first configuration an empty folder is left to CheckDataPath like any other
    // text.
    if (m_bFirstRun && strDataPath.isEmpty()) {
        Refuse(QStringLiteral("Podaj katalog na pliki z danymi pomiarowymi!"), m_pDataPath);
        return;
    }
    if (const DataPathFault fault = CheckDataPath(strDataPath.toStdString());
        fault != DATA_PATH_OK) {
        Refuse(DataPathFaultMessage(fault), m_pDataPath);
        return;
    }
    unsigned long long nPeriod = 0;
    if (!ParseUnsignedNumber(m_pLogPeriod->text(), nPeriod)) {
        Refuse(QStringLiteral("Please enter a positive integer."), m_pLogPeriod);
        return;
    }
    // A number too large to parse arrives as the largest value and is refused here as well.
    // Passing the upper bound also makes the later cast to int lossless.
    if (nPeriod < static_cast<unsigned>(CFG_LOG_PERIOD_MIN) ||
        nPeriod > static_cast<unsigned>(CFG_LOG_PERIOD_MAX)) {
        Refuse(QStringLiteral("Please enter an integer between %1 and %2.")
                   .arg(CFG_LOG_PERIOD_MIN)
                   .arg(CFG_LOG_PERIOD_MAX),
               m_pLogPeriod);
        return;
    }

    // Assigned after the last check, so a refusal cannot leave some members new and others old,
    // and before QDialog::accept, whose accepted signal may lead a listener to call Store.
    m_strDataPath = strDataPath;
    m_nLogPeriod = static_cast<int>(nPeriod);
    m_bPcLogging = m_pPcLogging->isChecked();
    m_bHidePromo = m_pHidePromo->isChecked();
    m_bNotify = m_pNotify->isChecked();
    QDialog::accept();
}

void COptionsDlg::reject() {
    // Returning without the base call leaves the dialog visible, and QDialog then ignores the
    // close event that led here.
    if (!m_pCancel->isEnabled()) {
        QApplication::beep();
        return;
    }
    QDialog::reject();
}
