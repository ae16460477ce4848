/*
 * Lays out the live form in dialog units and fills it from the selected concentrator. The
 * constructor builds the widgets, OnInitialUpdate adds the tabs and posts the first
 * WM_DATA_REFRESH, and from then on that event or a change of tab leads to Refresh. Refresh copies
 * the readings, has MakeLiveHeader and MakeLiveRow turn them into LiveCell values and hands these
 * to ShowCell. Tab i stands for position i of the concentrator list, and the constant tables are
 * paired by index in the same way, so their orders must stay in step.
 */
#include "ui/DataView.h"

#include "app/ConcentratorList.h"
#include "ui/DataDoc.h"
#include "ui/LiveDocRegistry.h"
#include "ui/LiveTexts.h"
#include "ui/controls/Colors.h"
#include "ui/controls/MeterCell.h"
#include "ui/controls/Pictures.h"
#include "ui/controls/TextProgressCtrl.h"
#include "widgets/DialogUnits.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>

namespace {

// The form's size in dialog units.
constexpr int FORM_WIDTH = 295;
// Leaves room below the inputs: their group box ends at 91 + 200 = 291 and the last row at 277 +
// 10 = 287.
constexpr int FORM_HEIGHT = 297;

// Control numbers per input: name, serial, RH, T, DP, P, status.
constexpr int INPUT_IDS[DATA_INPUT_COUNT][1 + DATA_CELL_COLUMNS] = {
    {1105, 1001, 1011, 1012, 1017, 1095, 1013}, {1106, 1022, 1023, 1024, 1073, 1096, 1014},
    {1107, 1026, 1027, 1028, 1077, 1097, 1020}, {1108, 1030, 1031, 1032, 1081, 1098, 1021},
    {1109, 1034, 1035, 1036, 1082, 1099, 1025}, {1110, 1038, 1039, 1040, 1083, 1100, 1029},
    {1111, 1042, 1043, 1044, 1084, 1101, 1033}, {1112, 1046, 1047, 1048, 1085, 1102, 1037},
    {1113, 1050, 1051, 1052, 1086, 1103, 1041}, {1114, 1054, 1055, 1056, 1087, 1104, 1045},
    {1115, 1058, 1059, 1060, 1088, 1121, 1049}, {1116, 1062, 1063, 1064, 1089, 1122, 1053},
    {1117, 1066, 1067, 1068, 1091, 1123, 1057}, {1118, 1070, 1071, 1072, 1092, 1124, 1061},
    {1119, 1074, 1075, 1076, 1093, 1125, 1065}, {1120, 1078, 1079, 1080, 1094, 1126, 1069}};

// Rows are 11 units apart, which leaves a gap of 1 between cells 10 high; the one step of 12 is
// from the thirteenth row (243) to the fourteenth (255).
constexpr int ROW_Y[DATA_INPUT_COUNT] = {111, 122, 133, 144, 155, 166, 177, 188,
                                         199, 210, 221, 232, 243, 255, 266, 277};
constexpr int ROW_HEIGHT = 10;
constexpr int NAME_X = 10;
// The name ends at 10 + 75 = 85, just where the serial number column starts.
constexpr int NAME_WIDTH = 75;

// The six cell columns, in the order of LiveColumn: x, width and tooltips.
struct CellColumn {
    int x;
    int nWidth;
    const char* pszTip;
    const char* pszAlarmTip;
};
// A column must end before the next one starts: the pressure ends at 205 + 35 = 240 and the status
// starts at 245.
constexpr CellColumn COLUMNS[DATA_CELL_COLUMNS] = {
    {85, 25, "Numer seryjny miernika", "Numer seryjny miernika - błąd kalibracji !"},
    {115, 25, "Wilgotność względna", "Wilgotność względna - błąd pomiaru !"},
    {145, 26, "Temperatura", "Temperatura - błąd pomiaru !"},
    {175, 26, "Temperatura punktu rosy", "Temperatura punktu rosy - błąd pomiaru !"},
    {205, 35, "Ciśnienie", "Ciśnienie - błąd pomiaru !"},
    {245, 35, "Status", "Status"}};

// The form's fixed texts; the column headings come last, in the order of the columns.
struct FormLabel {
    const char* pszText;
    int x;
    int y;
    int nWidth;
    Qt::Alignment align = Qt::AlignLeft;
    // Zero leaves the label without an object name.
    int nId = 0;
};
constexpr int HEADING_Y = 101;
constexpr int LABEL_HEIGHT = 8;
constexpr FormLabel LABELS[] = {{"Okres [min]:", 12, 43, 38},
                                {"Pamięć [%]:", 86, 43, 37},
                                {"Numer seryjny:", 167, 44, 46, Qt::AlignLeft, 1269},
                                {"Data:", 13, 73, 17},
                                {"Czas:", 110, 73, 17},
                                {"Nr ser.", 85, HEADING_Y, 25, Qt::AlignHCenter},
                                {"RH [%]", 115, HEADING_Y, 25, Qt::AlignHCenter},
                                {"T [°C]", 145, HEADING_Y, 26, Qt::AlignHCenter},
                                {"DP [°C]", 175, HEADING_Y, 26, Qt::AlignHCenter},
                                {"P [hPa]", 210, HEADING_Y, 26, Qt::AlignHCenter},
                                {"Status", 245, HEADING_Y, 21, Qt::AlignLeft}};
// LABELS[FIRST_HEADING + c] is the heading of column c: for c = 2 it is entry 7, the temperature.
// A label added before the headings must raise this number.
constexpr int FIRST_HEADING = 5;

QColor Color(std::uint32_t colorRef) {
    return ColorFromColorRef(colorRef);
}

} // namespace

// The table is indexed directly, so nInput must be 0 to 15.
int InputNameId(int nInput) {
    return INPUT_IDS[nInput][0];
}

// Steps over the name's number at position 0: input 0, column 1 reads entry 2 of its row, 1011.
int InputCellId(int nInput, int nColumn) {
    return INPUT_IDS[nInput][1 + nColumn];
}

CDataView::CDataView(CDataDoc& document, const CConcentratorList& concentrators, QWidget* pParent)
    : QWidget(pParent), m_document(document), m_concentrators(concentrators) {
    setObjectName(QString::number(IDD_DATA_FORM));
    CreateForm();
    // Connected only after CreateForm, which makes m_pTabs.
    connect(m_pTabs, &QTabBar::currentChanged, this, &CDataView::OnTabChanged);
}

// Runs once, from the constructor. The widgets are children of the view, which deletes them with
// itself.
void CDataView::CreateForm() {
    CDialogUnits du(font());
    // The fixed texts go to the converter before the first rectangle is asked for, so that the
    // whole form is placed with the same units.
    for (const FormLabel& label : LABELS)
        du.FitText(QString::fromUtf8(label.pszText), label.nWidth);
    auto place = [&du](QWidget* pWidget, int x, int y, int nWidth, int nHeight) {
        pWidget->setGeometry(du.Rect(x, y, nWidth, nHeight));
    };
    auto group = [&](const char* pszTitle, int x, int y, int nWidth, int nHeight) {
        auto* pGroup = new QGroupBox(QString::fromUtf8(pszTitle), this);
        place(pGroup, x, y, nWidth, nHeight);
        return pGroup;
    };
    // The group boxes first, so that the controls inside them lie above.
    group("Rejestracja wyników", 5, 30, 150, 28);
    group("Informacje", 159, 31, 129, 28)->setObjectName(QStringLiteral("1268"));
    group("Data i czas Orvex", 7, 60, 191, 28);
    group("Wejścia pomiarowe", 5, 91, 285, 200);
    for (const FormLabel& label : LABELS) {
        auto* pLabel = new QLabel(QString::fromUtf8(label.pszText), this);
        pLabel->setAlignment(label.align | Qt::AlignVCenter);
        if (label.nId != 0)
            pLabel->setObjectName(QString::number(label.nId));
        place(pLabel, label.x, label.y, label.nWidth, LABEL_HEIGHT);
    }

    m_pTabs = new QTabBar(this);
    m_pTabs->setObjectName(QString::number(IDC_DATA_TABS));
    m_pTabs->setAccessibleName(QStringLiteral("Koncentratory"));
    // Tabs keep their own width instead of stretching to fill the bar.
    m_pTabs->setExpanding(false);
    m_pTabs->setDrawBase(true);
    m_pTabs->setIconSize(QSize(16, 15));
    place(m_pTabs, 0, 0, FORM_WIDTH, 15);

    m_pProgress = new CTextProgressCtrl(this);
    m_pProgress->setObjectName(QString::number(IDC_DATA_PROGRESS));
    m_pProgress->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    place(m_pProgress, 7, 18, 281, 10);

    m_pPeriod = AddCell(du, IDC_DATA_PERIOD, {51, 43, 23, 10}, Qt::AlignRight, "Okres [min]");
    m_pFill = AddCell(du, IDC_DATA_FILL, {125, 43, 23, 10}, Qt::AlignRight, "Pamięć [%]");
    m_pSerial = AddCell(du, IDC_DATA_SERIAL, {216, 44, 30, 10}, Qt::AlignRight, "Numer seryjny");
    m_pDate = AddCell(du, IDC_DATA_DATE, {33, 73, 48, 10}, Qt::AlignRight, "Data");
    m_pTime = AddCell(du, IDC_DATA_TIME, {130, 73, 43, 10}, Qt::AlignRight, "Czas");

    for (int k = 0; k < DATA_INPUT_COUNT; ++k) {
        auto* pName = new QLabel(this);
        pName->setObjectName(QString::number(InputNameId(k)));
        pName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        place(pName, NAME_X, ROW_Y[k], NAME_WIDTH, ROW_HEIGHT);
        m_inputNames[k] = pName;
        for (int c = 0; c < DATA_CELL_COLUMNS; ++c) {
            const CellColumn& column = COLUMNS[c];
            // Builds the cell's name from the input's number, counted from 1, and the column
            // heading: k = 0, c = 1 gives "Wejście 1, RH [%]".
            const QString strName = QStringLiteral("Wejście %1, %2")
                                        .arg(k + 1)
                                        .arg(QString::fromUtf8(LABELS[FIRST_HEADING + c].pszText));
            m_cells[k][c] =
                AddCell(du, InputCellId(k, c), {column.x, ROW_Y[k], column.nWidth, ROW_HEIGHT},
                        c == COL_STATUS ? Qt::AlignLeft : Qt::AlignRight, strName);
        }
    }
    // The frame's scroll area reports this size as its own hint, and the window is fitted to that.
    setFixedSize(du.Size(FORM_WIDTH, FORM_HEIGHT));
}

// The object name is the control number in decimal, which is what Cell searches for; a cell made
// without it could not be found by number.
CMeterCell* CDataView::AddCell(const CDialogUnits& du, int nId, const QRect& units,
                               Qt::Alignment align, const QString& strAccessibleName) {
    auto* pCell = new CMeterCell(this);
    pCell->setObjectName(QString::number(nId));
    pCell->setAlignment(align | Qt::AlignVCenter);
    pCell->SetFieldName(strAccessibleName);
    pCell->setGeometry(du.Rect(units.x(), units.y(), units.width(), units.height()));
    return pCell;
}

// To be called once per view: a second call would add every tab again.
void CDataView::OnInitialUpdate() {
    m_document.SetTitle(QString());
    for (int k = 0; k < DATA_INPUT_COUNT; ++k) {
        for (int c = 0; c < DATA_CELL_COLUMNS; ++c)
            m_cells[k][c]->SetTips(QString::fromUtf8(COLUMNS[c].pszTip),
                                   QString::fromUtf8(COLUMNS[c].pszAlarmTip));
    }
    m_pDate->SetTips(QStringLiteral("Data odczytana z zegara Orvex"));
    m_pTime->SetTips(QStringLiteral("Czas odczytany z zegara Orvex"));
    m_pPeriod->SetTips(QStringLiteral("Okres rejestracji danych, w minutach"));
    m_pFill->SetTips(QStringLiteral("Stopień zapełnienia pamięci rejestracji"));
    m_pSerial->SetTips(QStringLiteral("Numer seryjny koncentratora Orvex"));

    // A tab bar makes the first tab added the current one and signals it; blocked, OnTabChanged
    // does not run while the tabs are still being added.
    const QSignalBlocker blocker(m_pTabs);
    // A null from GetAt marks the end of the list.
    for (int i = 0; m_concentrators.GetAt(i); ++i) {
        // A tab starts with picture 1, not answering, until Refresh finds otherwise. The icon and
        // the tab data must be set together, since SetTabImage compares only the data.
        m_pTabs->addTab(TabIcon(1), QString::fromUtf8(m_concentrators.GetAt(i)->Name()));
        m_pTabs->setTabData(i, 1);
    }
    m_nSelected = 0;
    m_pTabs->setCurrentIndex(0);
    // Posted, not called: the event arrives from the event loop, when m_bReady is already true,
    // whereas a direct Refresh here would return at once. Qt deletes the event after delivery.
    QCoreApplication::postEvent(this, new QEvent(WM_DATA_REFRESH));
    m_bReady = true;
}

// Takes only the refresh event; the rest must reach QWidget, or painting and input would stop.
bool CDataView::event(QEvent* pEvent) {
    if (pEvent->type() == WM_DATA_REFRESH) {
        Refresh();
        return true;
    }
    return QWidget::event(pEvent);
}

void CDataView::OnTabChanged(int nIndex) {
    // The tab bar reports -1 when it has no current tab; position 0 is used then, so that
    // m_nSelected is never negative.
    m_nSelected = nIndex < 0 ? 0 : nIndex;
    Refresh();
}

// Reads the number kept beside the icon, as the icon itself does not tell which picture it is. A
// tab out of range reads as 0.
int CDataView::TabImage(int nTab) const {
    return m_pTabs->tabData(nTab).toInt();
}

void CDataView::SetTabImage(int nTab, int nImage) {
    // Refresh comes here for every tab each time, so an unchanged picture is left alone to spare
    // the bar needless repainting.
    if (TabImage(nTab) == nImage)
        return;
    m_pTabs->setTabIcon(nTab, TabIcon(nImage));
    m_pTabs->setTabData(nTab, nImage);
}

// Looks among the view's own children for a CMeterCell with that object name. The result is null
// for other numbers, such as 1105, which belongs to a name label.
CMeterCell* CDataView::Cell(int nId) const {
    return findChild<CMeterCell*>(QString::number(nId), Qt::FindDirectChildrenOnly);
}

namespace {

void ShowCell(CMeterCell* pCell, const LiveCell& cell) {
    switch (cell.state) {
    case CELL_BLANK:
        // Only disables the cell; its text and alarm are set again when a value comes back.
        pCell->Enable(false);
        break;
    case CELL_VALUE:
        pCell->Enable(true);
        pCell->SetText(QString::fromStdString(cell.strText));
        // Passed on when false as well, so that an alarm shown earlier is withdrawn.
        pCell->SetAlarm(cell.bAlarm);
        break;
    case CELL_STATUS:
        pCell->SetStatusStyle(true);
        pCell->SetText(QString::fromStdString(cell.strText));
        break;
    }
}

} // namespace

void CDataView::Refresh() {
    // A refresh that comes before OnInitialUpdate is dropped.
    if (!m_bReady)
        return;
    CConcentrator* pConcentrator = m_concentrators.GetAt(m_nSelected);
    // Nothing at this position, as with an empty list: the form keeps what it shows.
    if (!pConcentrator)
        return;
    // Read once for the title, the header and the rows, so that they agree even if communication
    // changes during the refresh.
    const bool bOk = pConcentrator->Readings().IsCommunicationOk();
    m_document.SetTitle(QString::fromStdString(LiveTitle(pConcentrator->Name(), bOk)));
    for (int i = 0; i < m_pTabs->count(); ++i) {
        CConcentrator* pTab = m_concentrators.GetAt(i);
        // Each tab shows the state of its own concentrator, not just the selected one; a tab
        // without a concentrator counts as not answering.
        SetTabImage(i, pTab && pTab->Readings().IsCommunicationOk() ? 0 : 1);
    }
    for (int k = 0; k < DATA_INPUT_COUNT; ++k)
        m_inputNames[k]->setText(QString::fromStdString(InputLabel(pConcentrator->InputName(k))));

    // One copy taken under the readings lock; the cells are set after it is released.
    ConcentratorReadings readings;
    pConcentrator->CopyReadings(readings);
    // The copy may have been taken after the state changed, so its flag is set to the one the
    // title already used.
    readings.bCommunicationOk = bOk;

    const LiveHeader header = MakeLiveHeader(readings);
    // Paired with header.cells by position, so the order here must be that of the header: entry 0
    // goes to the date, entry 4 to the serial number.
    CMeterCell* headerCells[LIVE_HEADER_COUNT] = {m_pDate, m_pTime, m_pPeriod, m_pFill, m_pSerial};
    for (int h = 0; h < LIVE_HEADER_COUNT; ++h)
        ShowCell(headerCells[h], header.cells[h]);
    for (int k = 0; k < DATA_INPUT_COUNT; ++k) {
        const LiveRow row = MakeLiveRow(readings.inputs[k], bOk);
        for (int c = 0; c < DATA_CELL_COLUMNS; ++c)
            ShowCell(m_cells[k][c], row.cells[c]);
    }

    // Refers to the local copy, so visibility, caption, colours and percent belong to one moment.
    const TransferIndicator& indicator = readings.indicator;
    m_pProgress->setVisible(indicator.bVisible);
    m_pProgress->SetCaption(QString::fromUtf8(indicator.szCaption));
    m_pProgress->SetBarColor(Color(indicator.barColor));
    m_pProgress->SetTextColor(Color(indicator.textColor));
    m_pProgress->SetPos(indicator.percent);
}
