/*
 * Lays out the window in dialog units and carries the settings between m_settings and the
 * controls. The caller fills m_settings first; showing the window copies it into the controls, and
 * OK copies the controls back once the period has been accepted, while cancelling leaves
 * m_settings as it was. The button groups use the setting values themselves as button ids, so
 * selecting and reading back need no translation.
 */
#include "device/LogModeDlg.h"

#include "widgets/DialogUnits.h"
#include "widgets/IntegerField.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include <algorithm>

namespace {

// The layout's width, or the text's when the program's font needs more than the layout gives.
void PlaceText(QWidget* pControl, const QRect& rect) {
    // Just the width can grow; the corner and the height stay as laid out, so longer text extends
    // to the right.
    pControl->setGeometry(rect.x(), rect.y(), std::max(rect.width(), pControl->sizeHint().width()),
                          rect.height());
}

QRadioButton* AddRadio(QWidget* pParent, int nId, const QString& strText, const QRect& rect) {
    auto* pRadio = new QRadioButton(strText, pParent);
    pRadio->setObjectName(QString::number(nId));
    PlaceText(pRadio, rect);
    return pRadio;
}

// Selects the button of nValue, or none for a value without one.
void SelectButton(QButtonGroup* pGroup, int nValue) {
    // Qt refuses to uncheck the checked button of an exclusive group. Without lifting the
    // exclusion, a value of -1 would leave the previous choice standing.
    pGroup->setExclusive(false);
    for (QAbstractButton* pButton : pGroup->buttons())
        pButton->setChecked(pGroup->id(pButton) == nValue);
    pGroup->setExclusive(true);
}

} // namespace

CLogModeDlg::CLogModeDlg(QWidget* pParent) : QDialog(pParent) {
    setObjectName(QString::number(IDD_LOG_MODE));
    setWindowTitle(QStringLiteral("Tryb rejestracji danych"));
    setAccessibleName(windowTitle());
    const CDialogUnits units(font());
    setFixedSize(units.Size(377, 166));

    // This frame and the input boxes are siblings, all children of the dialog. It is created first
    // so that it lies beneath them.
    auto* pModes = new QGroupBox(
        QStringLiteral("Tryb rejestracji: SMP - próbka, RNG - zakres zmian, AVG - średnia"), this);
    pModes->setGeometry(units.Rect(5, 5, 365, 110));
    for (int k = 1; k <= INPUT_COUNT; ++k) {
        const bool bFirstRow = k <= 8;
        // Two rows of eight, 45 units apart: k = 8 gives x = 325 in the upper row, and k = 9
        // starts again at x = 10 in the lower one.
        const int x = 10 + 45 * ((k - 1) % 8);
        const int y = bFirstRow ? 15 : 65;
        auto* pGroup = new QGroupBox(QStringLiteral("We %1").arg(k), this);
        pGroup->setGeometry(units.Rect(x, y, 40, 45));
        // Positions inside the group box, which places its children from its own corner.
        const int nOffset = 3 * (k - 1);
        // For k = 2 the offset is 3, which gives 1109 for SMP, 1111 for RNG and 1110 for AVG. The
        // radios are created in the order they stand on screen, not in the order of their numbers.
        QRadioButton* pSmp = AddRadio(pGroup, IDC_MODE_SMP_BASE + nOffset, QStringLiteral("SMP"),
                                      units.Rect(5, bFirstRow ? 10 : 9, 31, 10));
        QRadioButton* pRng = AddRadio(pGroup, IDC_MODE_RNG_BASE + nOffset, QStringLiteral("RNG"),
                                      units.Rect(5, 19, 31, 10));
        QRadioButton* pAvg = AddRadio(pGroup, IDC_MODE_AVG_BASE + nOffset, QStringLiteral("AVG"),
                                      units.Rect(5, bFirstRow ? 29 : 30, 31, 10));
        for (QRadioButton* pRadio : {pSmp, pRng, pAvg})
            pRadio->setAccessibleName(QStringLiteral("We %1 %2").arg(k).arg(pRadio->text()));
        m_modes[k - 1] = new QButtonGroup(this);
        // With the MODE_ codes as ids, checkedId() yields the value to store in m_settings.modes
        // directly.
        m_modes[k - 1]->addButton(pSmp, MODE_SMP);
        m_modes[k - 1]->addButton(pRng, MODE_RNG);
        m_modes[k - 1]->addButton(pAvg, MODE_AVG);
    }

    auto* pPeriodGroup = new QGroupBox(QStringLiteral("Okres rejestracji"), this);
    pPeriodGroup->setGeometry(units.Rect(5, 120, 90, 40));
    auto* pPeriodLabel = new QLabel(QStringLiteral("Okres [min]:"), this);
    PlaceText(pPeriodLabel, units.Rect(15, 138, 38, 8));
    m_pPeriod = new QLineEdit(this);
    m_pPeriod->setObjectName(QString::number(IDC_LOG_PERIOD_MIN));
    m_pPeriod->setGeometry(units.Rect(60, 137, 25, 12));
    m_pPeriod->setAlignment(Qt::AlignCenter);
    pPeriodLabel->setBuddy(m_pPeriod);
    m_pPeriod->setAccessibleName(pPeriodLabel->text());

    auto* pMemoryGroup = new QGroupBox(QStringLiteral("Tryb rejestracji"), this);
    pMemoryGroup->setGeometry(units.Rect(105, 120, 140, 40));
    // Unlike the input radios, these two are children of the dialog and not of their frame, so
    // their positions count from the dialog's corner.
    QRadioButton* pBlock =
        AddRadio(this, IDC_MEMORY_BLOCK, QStringLiteral("Blokada po zapełnieniu pamięci"),
                 units.Rect(111, 135, 117, 10));
    QRadioButton* pOverwrite =
        AddRadio(this, IDC_MEMORY_OVERWRITE, QStringLiteral("Nadpisywanie najstarszych danych"),
                 units.Rect(111, 144, 126, 10));
    m_pMemory = new QButtonGroup(this);
    // The ids are the values of nOverwrite, 0 to block and 1 to overwrite. A value other than
    // these selects neither radio and reads back as -1 unless the user picks one.
    m_pMemory->addButton(pBlock, 0);
    m_pMemory->addButton(pOverwrite, 1);

    auto* pCancel = new QPushButton(QStringLiteral("Anuluj"), this);
    pCancel->setObjectName(QStringLiteral("2"));
    pCancel->setGeometry(units.Rect(260, 145, 50, 14));
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    pOk->setObjectName(QStringLiteral("1"));
    pOk->setGeometry(units.Rect(320, 145, 50, 14));
    // Enter then presses OK and so passes through the period check in accept.
    pOk->setDefault(true);
    connect(pOk, &QPushButton::clicked, this, &QDialog::accept);
    for (QPushButton* pButton : {pCancel, pOk})
        pButton->setAccessibleName(pButton->text());

    // Tab order as the template lists the controls.
    QWidget* pPrevious = nullptr;
    // buttons() lists the radios as they were added, so the chain runs SMP, RNG, AVG within an
    // input and then on to the next input. pPrevious is null just for the very first radio, which
    // has nothing to follow.
    for (int k = 0; k < INPUT_COUNT; ++k) {
        for (QAbstractButton* pRadio : m_modes[k]->buttons()) {
            if (pPrevious)
                setTabOrder(pPrevious, pRadio);
            pPrevious = pRadio;
        }
    }
    // OK is reached before "Anuluj" although it was created after it; creation order alone would
    // put them the other way round.
    for (QWidget* pNext :
         std::initializer_list<QWidget*>{m_pPeriod, pBlock, pOverwrite, pOk, pCancel}) {
        setTabOrder(pPrevious, pNext);
        pPrevious = pNext;
    }
}

void CLogModeDlg::showEvent(QShowEvent* pEvent) {
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. Filling the controls then would throw away what the user has entered so far. A
    // show by the program does refill them, so edits from a cancelled showing do not reappear.
    if (!pEvent->spontaneous()) {
        for (int i = 0; i < INPUT_COUNT; ++i)
            SelectButton(m_modes[i], m_settings.modes[i]);
        m_pPeriod->setText(QString::number(m_settings.nPeriod));
        SelectButton(m_pMemory, m_settings.nOverwrite);
    }
    QDialog::showEvent(pEvent);
}

void CLogModeDlg::accept() {
    int nPeriod = 0;
    // A refused period leaves the dialog open and m_settings untouched. That is why the period
    // goes into a local variable and the modes are copied after this test.
    if (!ReadIntegerField(this, m_pPeriod, LOG_PERIOD_MIN, LOG_PERIOD_MAX, nPeriod))
        return;

    // checkedId() is -1 for a group with no button checked, which is also the code for an input
    // without a mode, so an untouched -1 survives the round trip.
    for (int i = 0; i < INPUT_COUNT; ++i)
        m_settings.modes[i] = m_modes[i]->checkedId();
    m_settings.nPeriod = nPeriod;
    m_settings.nOverwrite = m_pMemory->checkedId();
    QDialog::accept();
}
