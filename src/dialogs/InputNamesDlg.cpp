/*
 * Lets the user edit the names of a fixed set of inputs and keeps them in m_strInput between
 * openings. Showing the dialog copies the names into the edits; accept reads them back, checks
 * them all and stores them only when every check passes. Cancelling therefore needs no undo,
 * because the next opening overwrites the edits from the stored names.
 */
#include "dialogs/InputNamesDlg.h"

#include "config/NameRules.h"
#include "widgets/DialogButtons.h"
#include "widgets/DialogUnits.h"
#include "widgets/MessageBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int INPUTS_PER_COLUMN = 8;
// In dialog units.
constexpr int EDIT_WIDTH = 80;
constexpr int COLUMN_GAP = 10;

// Faults without a text of their own give an empty string, so accept calls this only after it has
// ruled out NAME_OK.
QString NameFaultMessage(NameFault fault) {
    switch (fault) {
    case NAME_FILE_CHARS:
        return QStringLiteral(
            "Nazwa wejścia nie może zawierać znaku \"/\" ani znaków sterujących!");
    case NAME_SEMICOLON:
        return QStringLiteral("Nazwa wejścia nie może zawierać znaku \";\"!");
    case NAME_CODE_PAGE:
        return QStringLiteral("Nazwa wejścia zawiera znaki spoza strony kodowej 1250!");
    default:
        return {};
    }
}

} // namespace

CInputNamesDlg::CInputNamesDlg(QWidget* pParent) : QDialog(pParent) {
    setObjectName(QString::number(IDD_INPUT_NAMES));
    setWindowTitle(QStringLiteral("Nazwy wejść"));

    for (int i = 0; i < INPUT_COUNT; ++i)
        m_strInput[i] = QString::fromStdString(DefaultInputName(i));

    // Inputs 1 to 8 in the left column, 9 to 16 in the right one.
    const CDialogUnits units(font());
    auto* pGrid = new QGridLayout;
    for (int i = 0; i < INPUT_COUNT; ++i) {
        auto* pLabel = new QLabel(QStringLiteral("Wejście %1:").arg(i + 1));
        m_pEdits[i] = new QLineEdit;
        m_pEdits[i]->setObjectName(QString::number(IDC_INPUT_NAME_BASE + i + 1));
        pLabel->setBuddy(m_pEdits[i]);
        m_pEdits[i]->setAccessibleName(pLabel->text());
        m_pEdits[i]->setMinimumWidth(units.X(EDIT_WIDTH));
        // Index 10, input 11, lands in row 2 with its label in grid column 3 and its edit in
        // column 4; index 2 shares that row in columns 0 and 1. Column 2 stays empty.
        const int nRow = i % INPUTS_PER_COLUMN;
        const int nColumn = i < INPUTS_PER_COLUMN ? 0 : 3;
        pGrid->addWidget(pLabel, nRow, nColumn);
        pGrid->addWidget(m_pEdits[i], nRow, nColumn + 1);
    }
    // A gap between the two columns.
    pGrid->setColumnMinimumWidth(2, units.X(COLUMN_GAP));
    pGrid->setColumnStretch(1, 1);
    pGrid->setColumnStretch(4, 1);

    const DialogButtons buttons = MakeOkCancelButtons(*this);

    // Labels and edits were created without a parent; putting their layout into the dialog's makes
    // the dialog their owner.
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pGrid);
    pLayout->addLayout(buttons.pRow);
}

void CInputNamesDlg::showEvent(QShowEvent* pEvent) {
    // Every opening starts from the names as last confirmed.
    if (!pEvent->spontaneous()) {
        for (int i = 0; i < INPUT_COUNT; ++i)
            m_pEdits[i]->setText(m_strInput[i]);
        m_pEdits[0]->setFocus();
    }
    QDialog::showEvent(pEvent);
}

void CInputNamesDlg::accept() {
    // The checks work on a local copy, so a refusal at any point leaves m_strInput untouched.
    QString strNames[INPUT_COUNT];
    for (int i = 0; i < INPUT_COUNT; ++i)
        strNames[i] = m_pEdits[i]->text();

    // Empty names are looked for in all inputs before any other fault: an empty input 12 is
    // reported ahead of a semicolon in input 3.
    for (int i = 0; i < INPUT_COUNT; ++i) {
        if (strNames[i].isEmpty()) {
            ShowWarning(this, QStringLiteral("Brak nazwy wejścia !"));
            m_pEdits[i]->setFocus();
            return;
        }
    }
    for (int i = 0; i < INPUT_COUNT; ++i) {
        const NameFault fault = CheckName(strNames[i].toStdString());
        if (fault != NAME_OK) {
            ShowWarning(this, NameFaultMessage(fault));
            m_pEdits[i]->setFocus();
            m_pEdits[i]->selectAll();
            return;
        }
    }
    // Inputs of one name would share their data files, and one probe's readings would hide
    // the other's. Exact comparison, as for the concentrators' names.
    for (int i = 1; i < INPUT_COUNT; ++i) {
        // Each name is searched for only among those before it, so the later of two equal names is
        // the one to correct. If inputs 2 and 5 match, i = 4 finds index 1 and the focus goes to
        // input 5.
        if (std::find(strNames, strNames + i, strNames[i]) != strNames + i) {
            ShowWarning(this, QStringLiteral("Każda nazwa wejścia powinna być inna!"));
            m_pEdits[i]->setFocus();
            m_pEdits[i]->selectAll();
            return;
        }
    }

    for (int i = 0; i < INPUT_COUNT; ++i)
        m_strInput[i] = strNames[i];
    // The base class closes the dialog with the accepted result; the refusals above return before
    // it, which keeps the dialog open.
    QDialog::accept();
}
