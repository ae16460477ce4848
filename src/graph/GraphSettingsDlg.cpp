/*
 * Builds the graph settings dialog in code, fills it from m_values when it is shown, and writes
 * m_values back only when the input passes its checks. The constructor places the controls in
 * dialog units and names each input by its numeric id; showEvent, UpdateEnabling and accept then
 * work on those controls. m_values must hold the starting values before the dialog is shown. After
 * a cancelled or refused dialog it still holds them.
 */
#include "graph/GraphSettingsDlg.h"

#include "ui/controls/ColorSwatch.h"
#include "widgets/DialogUnits.h"
#include "widgets/IntegerField.h"
#include "widgets/MessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include <algorithm>

namespace {

// The program speaks Polish, its dates too whatever the system's language: the long date
// as Polish users know it ("15 czerwca 2026").
const QString LONG_DATE_FORMAT = QStringLiteral("d MMMM yyyy");

// Both id tables are indexed by GraphQuantity, so their order must follow the enum.
constexpr int SHOW_IDS[GQ_COUNT] = {IDC_SHOW_RH, IDC_SHOW_T, IDC_SHOW_P};
constexpr int COLOR_IDS[GQ_COUNT] = {IDC_RH_COLOR, IDC_T_COLOR, IDC_P_COLOR};

// The layout's width, or the text's when the program's font needs more than the layout gives.
void PlaceText(QWidget* pControl, const QRect& rect) {
    // The control must already hold its text, because sizeHint measures it. Only the width may
    // grow; position and height stay those of the layout.
    pControl->setGeometry(rect.x(), rect.y(), std::max(rect.width(), pControl->sizeHint().width()),
                          rect.height());
}

QDateTime LocalInstant(std::int64_t t) {
    // Gives the instant in the system's local time; accept turns the picker's value back into
    // seconds since 1970.
    return QDateTime::fromSecsSinceEpoch(t);
}

} // namespace

CGraphSettingsDlg::CGraphSettingsDlg(QWidget* pParent) : QDialog(pParent), m_units(font()) {
    setObjectName(QString::number(IDD_GRAPH_SETTINGS));
    setWindowTitle(QStringLiteral("Ustawienia wykresu"));
    setAccessibleName(windowTitle());
    // The longest texts of the layout decide how wide a unit must be for nothing to be cut.
    m_units.FitText(QStringLiteral("Dolna granica [hPa]:"), 64);
    m_units.FitText(QStringLiteral("Jednostka czasu [min]:"), 78);
    // The longest date beside its picker's drop-down button.
    m_units.FitText(QLocale(QLocale::Polish).toString(QDate(2026, 10, 30), LONG_DATE_FORMAT), 68);
    // Comes after the FitText calls, because the window size and every rectangle below are scaled
    // by the units those calls settle.
    setFixedSize(m_units.Size(377, 181));
    const auto rect = [this](int x, int y, int w, int h) { return m_units.Rect(x, y, w, h); };

    (new QGroupBox(QStringLiteral("Zakres osi wilgotności"), this))
        ->setGeometry(rect(5, 5, 115, 50));
    (new QGroupBox(QStringLiteral("Zakres osi temperatury"), this))
        ->setGeometry(rect(130, 5, 115, 50));
    (new QGroupBox(QStringLiteral("Zakres osi ciśnienia"), this))
        ->setGeometry(rect(255, 5, 115, 50));
    (new QGroupBox(QStringLiteral("Zakres osi czasu"), this))->setGeometry(rect(5, 60, 240, 115));
    (new QGroupBox(QStringLiteral("Wykresy"), this))->setGeometry(rect(255, 60, 115, 65));
    for (QGroupBox* pGroup : findChildren<QGroupBox*>())
        pGroup->lower(); // behind the controls drawn over them

    m_pRhMin = AddLimit(QStringLiteral("Dolna granica [%]:"), IDC_RH_MIN, 15, 21);
    m_pRhMax = AddLimit(QStringLiteral("Górna granica [%]:"), IDC_RH_MAX, 15, 34);
    m_pTMin = AddLimit(QStringLiteral("Dolna granica [°C]:"), IDC_T_MIN, 140, 21);
    m_pTMax = AddLimit(QStringLiteral("Górna granica [°C]:"), IDC_T_MAX, 140, 34);
    m_pPMin = AddLimit(QStringLiteral("Dolna granica [hPa]:"), IDC_P_MIN, 265, 21);
    m_pPMax = AddLimit(QStringLiteral("Górna granica [hPa]:"), IDC_P_MAX, 265, 34);

    m_pMode = new QButtonGroup(this);
    const struct {
        int nId;
        const char* pszText;
        int y, nWidth;
    } modes[] = {{IDC_MODE_FROM_TO, "Od-do na jednej stronie", 75, 89},
                 {IDC_MODE_FROM_PAGED, "Od, z przeglądaniem co zadaną jednostkę czasu", 85, 169},
                 {IDC_MODE_TO_PAGED, "Do, z przeglądaniem co zadaną jednostkę czasu", 95, 169}};
    // The mode serves both as index into the table and as button id, so checkedId gives a TimeMode
    // directly. The table's rows must therefore keep the order of that enum.
    for (int nMode = TIME_FROM_TO; nMode <= TIME_TO_PAGED; ++nMode) {
        auto* pRadio = new QRadioButton(QString::fromUtf8(modes[nMode].pszText), this);
        pRadio->setObjectName(QString::number(modes[nMode].nId));
        pRadio->setAccessibleName(pRadio->text());
        PlaceText(pRadio, rect(15, modes[nMode].y, modes[nMode].nWidth, 10));
        m_pMode->addButton(pRadio, nMode);
    }
    // A change of mode fires this twice, for the button going off and the one coming on. That does
    // no harm, since UpdateEnabling reads the group's state afresh each time.
    connect(m_pMode, &QButtonGroup::idToggled, this, &CGraphSettingsDlg::UpdateEnabling);

    m_from = AddInstant(QStringLiteral("Od:"), IDC_FROM_DATE, IDC_FROM_TIME, 110);
    m_to = AddInstant(QStringLiteral("Do:"), IDC_TO_DATE, IDC_TO_TIME, 130);

    auto* pUnitLabel = new QLabel(QStringLiteral("Jednostka czasu [min]:"), this);
    PlaceText(pUnitLabel, rect(30, 157, 78, 8));
    m_pUnit = new QLineEdit(this);
    m_pUnit->setObjectName(QString::number(IDC_TIME_UNIT));
    m_pUnit->setGeometry(rect(110, 155, 30, 12));
    m_pUnit->setAlignment(Qt::AlignRight);
    pUnitLabel->setBuddy(m_pUnit);
    m_pUnit->setAccessibleName(pUnitLabel->text());

    const char* const curves[GQ_COUNT] = {"Wilgotność", "Temperatura", "Ciśnienie"};
    const int checkWidths[GQ_COUNT] = {51, 56, 44};
    for (int q = 0; q < GQ_COUNT; ++q) {
        // The rows stand 15 units apart, at 75, 90 and 105, and each swatch shares the row of its
        // check box.
        const int y = 75 + 15 * q;
        m_pShow[q] = new QCheckBox(QString::fromUtf8(curves[q]), this);
        m_pShow[q]->setObjectName(QString::number(SHOW_IDS[q]));
        m_pShow[q]->setAccessibleName(m_pShow[q]->text());
        PlaceText(m_pShow[q], rect(265, y, checkWidths[q], 10));
        auto* pSwatch = new CColorSwatch(this);
        // The tab order below looks the swatch up by this name, so it must be set and stay unique
        // within the dialog.
        pSwatch->setObjectName(QString::number(COLOR_IDS[q]));
        pSwatch->setAccessibleName(QStringLiteral("Kolor: %1").arg(m_pShow[q]->text()));
        pSwatch->setGeometry(rect(325, y, 35, 10));
    }

    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    pOk->setObjectName(QStringLiteral("1"));
    pOk->setGeometry(rect(320, 140, 50, 14));
    pOk->setDefault(true);
    // accept is virtual, so this connection runs the checking version below and not the plain one
    // of QDialog.
    connect(pOk, &QPushButton::clicked, this, &QDialog::accept);
    auto* pCancel = new QPushButton(QStringLiteral("Anuluj"), this);
    pCancel->setObjectName(QStringLiteral("2"));
    pCancel->setGeometry(rect(320, 161, 50, 14));
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
    for (QPushButton* pButton : {pOk, pCancel})
        pButton->setAccessibleName(pButton->text());

    // Tab order as the template lists the controls.
    QList<QWidget*> order = {m_pRhMin, m_pRhMax, m_pTMin, m_pTMax, m_pPMin, m_pPMax};
    for (QAbstractButton* pRadio : m_pMode->buttons())
        order << pRadio;
    order << m_from.pDate << m_from.pTime << m_to.pDate << m_to.pTime << m_pUnit;
    // Each check box is followed by its own swatch, so the keyboard goes through the curves row by
    // row.
    for (int q = 0; q < GQ_COUNT; ++q)
        order << m_pShow[q] << findChild<CColorSwatch*>(QString::number(COLOR_IDS[q]));
    order << pOk << pCancel;
    // setTabOrder links just two widgets, so the chain is built from neighbouring pairs, in order
    // from first to last.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// x and y are the field's row in dialog units: the label sits 2 units lower to line up with the
// text in the field, and the field starts 66 units to the right. With x = 15 the field begins at
// 81. Both widgets belong to the dialog, which deletes them; the returned pointer is only for
// access.
QLineEdit* CGraphSettingsDlg::AddLimit(const QString& strLabel, int nId, int x, int y) {
    auto* pLabel = new QLabel(strLabel, this);
    PlaceText(pLabel, m_units.Rect(x, y + 2, 64, 8));
    auto* pEdit = new QLineEdit(this);
    pEdit->setObjectName(QString::number(nId));
    pEdit->setGeometry(m_units.Rect(x + 66, y, 30, 12));
    pEdit->setAlignment(Qt::AlignRight);
    pLabel->setBuddy(pEdit);
    pEdit->setAccessibleName(strLabel);
    return pEdit;
}

// Makes a date picker and a time picker for one instant, side by side in the row y. The dialog
// owns both; the returned struct merely points at them.
CGraphSettingsDlg::Instant CGraphSettingsDlg::AddInstant(const QString& strLabel, int nDateId,
                                                         int nTimeId, int y) {
    auto* pLabel = new QLabel(strLabel, this);
    PlaceText(pLabel, m_units.Rect(30, y + 2, 18, 8));
    Instant instant;
    instant.pDate = new QDateTimeEdit(this);
    instant.pDate->setObjectName(QString::number(nDateId));
    // Month names depend on the locale, so the date picker is set to Polish; the time picker shows
    // digits only and keeps the default.
    instant.pDate->setLocale(QLocale(QLocale::Polish));
    instant.pDate->setDisplayFormat(LONG_DATE_FORMAT);
    instant.pDate->setCalendarPopup(true);
    instant.pDate->setGeometry(m_units.Rect(50, y, 85, 15));
    instant.pDate->setAccessibleName(strLabel + QStringLiteral(" data"));
    instant.pTime = new QDateTimeEdit(this);
    instant.pTime->setObjectName(QString::number(nTimeId));
    instant.pTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    instant.pTime->setGeometry(m_units.Rect(140, y, 50, 15));
    instant.pTime->setAccessibleName(strLabel + QStringLiteral(" godzina"));
    pLabel->setBuddy(instant.pDate);
    // The two pickers show one instant: whichever changes, the other takes its whole value.
    connect(instant.pDate, &QDateTimeEdit::dateTimeChanged, instant.pTime,
            &QDateTimeEdit::setDateTime);
    // The two connections do not call each other forever, because a picker signals only when its
    // value really changes. Since each holds the full instant, the rest of the dialog can set and
    // read the date picker alone.
    connect(instant.pTime, &QDateTimeEdit::dateTimeChanged, instant.pDate,
            &QDateTimeEdit::setDateTime);
    return instant;
}

// Leaves enabled what the chosen mode uses: both instants on one page, the start and the unit when
// paging from an instant, the end and the unit when paging up to one.
void CGraphSettingsDlg::UpdateEnabling() {
    const int nMode = m_pMode->checkedId();
    m_pUnit->setEnabled(nMode != TIME_FROM_TO);
    for (QWidget* pPicker : {m_from.pDate, m_from.pTime})
        pPicker->setEnabled(nMode != TIME_TO_PAGED);
    for (QWidget* pPicker : {m_to.pDate, m_to.pTime})
        pPicker->setEnabled(nMode != TIME_FROM_PAGED);
}

void CGraphSettingsDlg::showEvent(QShowEvent* pEvent) {
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. Filling the fields then would overwrite what the user has typed.
    if (!pEvent->spontaneous()) {
        const GraphDialogValues& v = m_values;
        const std::pair<QLineEdit*, int> fields[] = {
            {m_pRhMin, v.rhMin}, {m_pRhMax, v.rhMax}, {m_pTMin, v.tMin},       {m_pTMax, v.tMax},
            {m_pPMin, v.pMin},   {m_pPMax, v.pMax},   {m_pUnit, v.unitMinutes}};
        for (const auto& [pEdit, nValue] : fields)
            pEdit->setText(QString::number(nValue));
        const bool shows[GQ_COUNT] = {v.showRh, v.showT, v.showP};
        std::uint32_t colors[GQ_COUNT] = {v.rhColor, v.tColor, v.pColor};
        for (int q = 0; q < GQ_COUNT; ++q) {
            m_pShow[q]->setChecked(shows[q]);
            // With false the colour goes from the variable to the swatch; accept passes true to
            // read it back.
            DDX_ColorSwatch(false, *this, COLOR_IDS[q], colors[q]);
        }
        // Setting the date picker is enough, as its signal carries the whole instant over to the
        // time picker.
        m_from.pDate->setDateTime(LocalInstant(v.from));
        m_to.pDate->setDateTime(LocalInstant(v.to));
        // button gives null for an id that is not in the group, so an unknown mode leaves the
        // choice as it was.
        if (QAbstractButton* pMode = m_pMode->button(v.mode))
            pMode->setChecked(true);
        // Called directly because checking a button that is already checked sends no signal, and
        // the enabling would then not be brought up to date.
        UpdateEnabling();
    }
    QDialog::showEvent(pEvent);
}

void CGraphSettingsDlg::accept() {
    // Works on a copy, so a return at any check below leaves m_values as it was.
    GraphDialogValues v = m_values;
    // The order in which the fields are checked; the first bad one keeps the dialog open.
    if (!ReadIntegerField(this, m_pTMax, -100, 200, v.tMax) ||
        !ReadIntegerField(this, m_pTMin, -100, 200, v.tMin) ||
        !ReadIntegerField(this, m_pRhMax, 0, 100, v.rhMax) ||
        !ReadIntegerField(this, m_pRhMin, 0, 100, v.rhMin) ||
        !ReadIntegerField(this, m_pUnit, 1, 86400, v.unitMinutes))
        return;
    v.showRh = m_pShow[GQ_HUMIDITY]->isChecked();
    v.showT = m_pShow[GQ_TEMPERATURE]->isChecked();
    v.showP = m_pShow[GQ_PRESSURE]->isChecked();
    DDX_ColorSwatch(true, *this, IDC_RH_COLOR, v.rhColor);
    DDX_ColorSwatch(true, *this, IDC_T_COLOR, v.tColor);
    DDX_ColorSwatch(true, *this, IDC_P_COLOR, v.pColor);
    // Both instants are read even if their pickers are disabled; ApplyGraphDialog uses the one
    // that belongs to the paged mode and ignores the other.
    v.from = m_from.pDate->dateTime().toSecsSinceEpoch();
    v.to = m_to.pDate->dateTime().toSecsSinceEpoch();
    // checkedId is -1 when no button is checked; the maximum turns that into 0, which is
    // TIME_FROM_TO.
    v.mode = std::max(0, m_pMode->checkedId());
    // Each limit is checked against its own bounds and not against its partner. A lower limit
    // above the upper one passes here, and SetAxisRanges replaces the pair when ApplyGraphDialog
    // stores the values.
    if (!ReadIntegerField(this, m_pPMax, -10000, 10000, v.pMax) ||
        !ReadIntegerField(this, m_pPMin, -10000, 10000, v.pMin))
        return;
    // Only the one-page mode uses both instants, so only there does their order matter. Equal
    // instants are accepted.
    if (v.mode == TIME_FROM_TO && v.from > v.to) {
        ShowWarning(this, QString::fromUtf8(GRAPH_MSG_BAD_INSTANTS));
        return;
    }
    // Stored before QDialog::accept closes the dialog, so that whoever is told of the acceptance
    // finds the new values in place.
    m_values = v;
    QDialog::accept();
}
