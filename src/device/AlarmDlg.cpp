/*
 * Builds the controls once in the constructor and keeps a row of pointers to them for each input.
 * Showing the dialog copies m_settings into the controls, so the caller must fill that member
 * first. OK goes the other way through a working copy: conditions, limits and output are gathered,
 * checked together and stored in m_settings only when nothing is refused. A failed check leaves
 * the dialog open with what the user typed.
 */
#include "device/AlarmDlg.h"

#include "widgets/DialogUnits.h"
#include "widgets/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>

namespace {

// In the order of the condition codes.
const char* const CONDITION_NAMES[] = {"brak", "T g", "T d", "RH g", "RH d", "P g", "P d"};
// Both counts take entries from the front of CONDITION_NAMES, so the two pressure names must stay
// last. An entry's index in a list is its condition code, which is why no list may skip a name in
// the middle.
constexpr int CONDITIONS_WITHOUT_PRESSURE = 5;
constexpr int CONDITIONS_ALL = 7;

// Tops of the four rows of group boxes, in dialog units. Four inputs go in a row, so these cover
// 16 inputs; more inputs would index past the end.
constexpr int ROW_TOPS[] = {5, 60, 115, 170};

// The control's number becomes its object name, which is how a control can be found from outside
// the class.
QComboBox* AddList(QWidget* pParent, int nId, const QRect& rect) {
    auto* pList = new QComboBox(pParent);
    pList->setObjectName(QString::number(nId));
    // The list's own height: a drop-down list is as tall as its font needs.
    pList->setGeometry(rect.x(), rect.y(), rect.width(),
                       std::max(rect.height(), pList->sizeHint().height()));
    return pList;
}

QLineEdit* AddEdit(QWidget* pParent, int nId, const QRect& rect) {
    auto* pEdit = new QLineEdit(pParent);
    pEdit->setObjectName(QString::number(nId));
    pEdit->setGeometry(rect);
    pEdit->setAlignment(Qt::AlignCenter);
    return pEdit;
}

void Fill(QComboBox* pList, int nCount) {
    for (int i = 0; i < nCount; ++i)
        pList->addItem(QString::fromUtf8(CONDITION_NAMES[i]));
}

// Selects the entry of code nCode, or none when the list has no such entry.
void Select(QComboBox* pList, int nCode) {
    pList->setCurrentIndex(nCode >= 0 && nCode < pList->count() ? nCode : -1);
}

// The code of the list's entry, or nHandedIn when it shows none: a drop-down list cannot be
// emptied, so no selection means the user left alone a code the list does not hold.
int Chosen(const QComboBox* pList, int nHandedIn) {
    const int nIndex = pList->currentIndex();
    return nIndex >= 0 ? nIndex : nHandedIn;
}

} // namespace

// The numbers follow two patterns: inputs 1 and 2 give 1260 and 1261, then first and second
// conditions alternate, so input 3 gives 1264 and input 16 gives 1290.
int AlarmCondition1Id(int k) {
    return k <= 2 ? 1260 + (k - 1) : 1264 + 2 * (k - 3);
}

// Fills the gaps left by AlarmCondition1Id: inputs 1 and 2 give 1262 and 1263, input 3 gives 1265
// and input 16 gives 1291.
int AlarmCondition2Id(int k) {
    return k <= 2 ? 1262 + (k - 1) : 1265 + 2 * (k - 3);
}

// Here the change of pattern comes after input 4: inputs 1 to 4 give 1110 to 1113, input 5 gives
// 1118 and input 16 gives 1140.
int AlarmLimit1Id(int k) {
    return k <= 4 ? 1110 + (k - 1) : 1118 + 2 * (k - 5);
}

// Inputs 1 to 4 give 1114 to 1117; from input 5 on it is the odd number after the first limit's,
// 1119 up to 1141.
int AlarmLimit2Id(int k) {
    return k <= 4 ? 1114 + (k - 1) : 1119 + 2 * (k - 5);
}

CAlarmDlg::CAlarmDlg(QWidget* pParent) : QDialog(pParent) {
    setObjectName(QString::number(IDD_ALARMS));
    setWindowTitle(QStringLiteral("Nastawy alarmowe"));
    setAccessibleName(windowTitle());
    // Positions are in dialog units that scale with the font, so the layout keeps its proportions
    // when the font changes.
    const CDialogUnits units(font());
    setFixedSize(units.Size(367, 250));

    QWidget* pPrevious = nullptr;
    // Links each control to the one chained before it, so the order of the calls is the tab order.
    // The first call has no predecessor and is only remembered.
    const auto Chain = [&](QWidget* pNext) {
        if (pPrevious)
            setTabOrder(pPrevious, pNext);
        pPrevious = pNext;
    };
    for (int k = 1; k <= INPUT_COUNT; ++k) {
        // Input 6, for example, has column 1 and row 1, so its box starts at x = 95, y = 60.
        const int nColumn = (k - 1) % 4;
        const int nRow = (k - 1) / 4;
        const int x = 5 + 90 * nColumn;
        const int y = ROW_TOPS[nRow];
        const QString strTitle = QStringLiteral("Wejście %1").arg(k);
        auto* pGroup = new QGroupBox(strTitle, this);
        pGroup->setGeometry(units.Rect(x, y, 85, 50));
        // Lines inside the box, from its own corner.
        const int nLine1 = nRow == 1 ? 16 : 15;
        const int nLine2 = nRow == 1 ? 32 : 31;
        InputRow& row = m_rows[k - 1];
        row.pCondition1 = AddList(pGroup, AlarmCondition1Id(k), units.Rect(5, nLine1, 40, 12));
        row.pLimit1 = AddEdit(pGroup, AlarmLimit1Id(k), units.Rect(50, nLine1, 30, 12));
        row.pCondition2 = AddList(pGroup, AlarmCondition2Id(k), units.Rect(5, nLine2, 40, 12));
        row.pLimit2 = AddEdit(pGroup, AlarmLimit2Id(k), units.Rect(50, 31, 30, 12));
        row.pCondition1->setAccessibleName(strTitle + QStringLiteral(" alarm 1"));
        row.pLimit1->setAccessibleName(strTitle + QStringLiteral(" próg 1"));
        row.pCondition2->setAccessibleName(strTitle + QStringLiteral(" alarm 2"));
        row.pLimit2->setAccessibleName(strTitle + QStringLiteral(" próg 2"));
        for (QWidget* pControl :
             {static_cast<QWidget*>(row.pCondition1), static_cast<QWidget*>(row.pLimit1),
              static_cast<QWidget*>(row.pCondition2), static_cast<QWidget*>(row.pLimit2)})
            Chain(pControl);
    }

    m_pOutput = new QCheckBox(QStringLiteral("Wyjście alarmowe aktywne"), this);
    m_pOutput->setObjectName(QString::number(IDC_ALARM_OUTPUT));
    // The layout's width was drawn for a narrower font: as wide as its text needs, with the
    // room before "Anuluj" to spare.
    m_pOutput->setGeometry(units.Rect(5, 230, 150, 10));
    auto* pCancel = new QPushButton(QStringLiteral("Anuluj"), this);
    pCancel->setObjectName(QStringLiteral("2"));
    pCancel->setGeometry(units.Rect(255, 230, 50, 14));
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    pOk->setObjectName(QStringLiteral("1"));
    pOk->setGeometry(units.Rect(310, 230, 50, 14));
    pOk->setDefault(true);
    connect(pOk, &QPushButton::clicked, this, &QDialog::accept);
    for (QPushButton* pButton : {pCancel, pOk})
        pButton->setAccessibleName(pButton->text());
    Chain(m_pOutput);
    Chain(pCancel);
    Chain(pOk);
}

// Only a show asked for by the program loads the settings. A spontaneous event comes from the
// window system, for instance when a minimised window is restored, and reloading then would throw
// away what the user has typed.
void CAlarmDlg::showEvent(QShowEvent* pEvent) {
    if (!pEvent->spontaneous()) {
        for (int i = 0; i < INPUT_COUNT; ++i) {
            InputRow& row = m_rows[i];
            const bool bPressure = i < m_settings.nPressureInputs;
            // Emptied first, because a second show would otherwise append the names again and
            // break the match between index and code.
            row.pCondition1->clear();
            row.pCondition2->clear();
            Fill(row.pCondition1, bPressure ? CONDITIONS_ALL : CONDITIONS_WITHOUT_PRESSURE);
            if (!bPressure)
                Fill(row.pCondition2, CONDITIONS_ALL);
            row.pCondition2->setEnabled(!bPressure);
            row.pLimit2->setEnabled(!bPressure);

            // Must follow the filling, since Select checks the code against the number of entries.
            // A pressure input's second list is empty and so shows no selection.
            Select(row.pCondition1, m_settings.condition1[i]);
            Select(row.pCondition2, m_settings.condition2[i]);
            row.pLimit1->setText(QString::number(m_settings.limit1[i]));
            row.pLimit2->setText(QString::number(m_settings.limit2[i]));
        }
        m_pOutput->setChecked(m_settings.nAlarmOutput != 0);
    }
    QDialog::showEvent(pEvent);
}

// Goes through the first limits of all inputs, then the second ones, and stops at the first text
// that is not an integer. Empty text and a number too large for an int fail as well. Limits read
// before the failure are already in settings, so the caller passes a copy it can drop. Disabled
// edits are parsed too; they hold the number showEvent put there.
QLineEdit* CAlarmDlg::ReadLimits(AlarmDialogSettings& settings) const {
    for (int nPass = 0; nPass < 2; ++nPass) {
        for (int i = 0; i < INPUT_COUNT; ++i) {
            QLineEdit* pEdit = nPass == 0 ? m_rows[i].pLimit1 : m_rows[i].pLimit2;
            bool bInteger = false;
            const int nValue = pEdit->text().trimmed().toInt(&bInteger);
            if (!bInteger)
                return pEdit;
            (nPass == 0 ? settings.limit1 : settings.limit2)[i] = nValue;
        }
    }
    return nullptr;
}

void CAlarmDlg::accept() {
    // Starting from m_settings carries over the fields that have no control here, such as the
    // limit ranges and the number of pressure inputs.
    AlarmDialogSettings settings = m_settings;
    for (int i = 0; i < INPUT_COUNT; ++i) {
        settings.condition1[i] = Chosen(m_rows[i].pCondition1, m_settings.condition1[i]);
        // A pressure input's disabled list keeps what it was handed.
        if (m_rows[i].pCondition2->isEnabled())
            settings.condition2[i] = Chosen(m_rows[i].pCondition2, m_settings.condition2[i]);
    }
    // Returning without calling the base class keeps the dialog open, with the offending text
    // selected for retyping.
    if (QLineEdit* pBad = ReadLimits(settings)) {
        ShowWarning(this, QStringLiteral("Please enter an integer."));
        pBad->setFocus();
        pBad->selectAll();
        return;
    }
    settings.nAlarmOutput = m_pOutput->isChecked() ? 1 : 0;

    // Runs after the limits are parsed, because it needs them as numbers, and gets the values
    // handed in as well. An empty text means there is no objection.
    const std::string strRefusal = CheckAlarmSettings(settings, m_settings);
    if (!strRefusal.empty()) {
        ShowPlain(this, QString::fromStdString(strRefusal));
        return;
    }
    // Stored before the base class ends the dialog, so that whoever called exec() finds the new
    // values as soon as it returns.
    m_settings = settings;
    QDialog::accept();
}
