/*
 * Builds a modal window that shows a log file as a table and reads the file anew each time it
 * opens or is refreshed. ShowLog sets the path and runs the dialog; the show event then calls
 * Load, which fills a new CEventLogIndex, hands it to the model and fits the columns. The refresh
 * button goes through the same Load. The path has to be set before the window is shown, because
 * Load takes it from m_strPath. A failed load leaves the model and the column widths as they were.
 */
#include "dialogs/EventLogDlg.h"

#include "app/AppCore.h"
#include "config/CodePage.h"
#include "dialogs/EventLogModel.h"
#include "eventlog/EventLog.h"
#include "eventlog/EventLogIndex.h"
#include "widgets/DialogUnits.h"
#include "widgets/MessageBox.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int COLUMN_PADDING = 15;
constexpr int COLUMN_MIN = 50;

// Each code page 1250 character's advance in the font, in 1/64 pixel: summed over a field
// they rank the texts of a column by width without drawing them.
CEventLogIndex::Weights AdvanceWeights(const QFont& font) {
    const QFontMetricsF metrics(font);
    CEventLogIndex::Weights weights{};
    for (int nByte = 0; nByte < 256; ++nByte) {
        // The count-and-character constructor makes a string of length one even for byte 0, which
        // a C string would turn into an empty one.
        const std::string strByte(1, static_cast<char>(nByte));
        const QString strChar = QString::fromStdString(Utf8FromCp1250(strByte));
        const double advance = metrics.horizontalAdvance(strChar);
        // Fractions of a pixel survive in the integer weight: an advance of 7.5 pixels is stored
        // as 480. A negative advance counts as 0, since the weight is unsigned.
        weights[static_cast<std::size_t>(nByte)] =
            static_cast<std::uint32_t>(std::lround(std::max(advance, 0.0) * 64));
    }
    return weights;
}

} // namespace

CEventLogDlg::CEventLogDlg(CAppCore& core, QWidget* pParent) : QDialog(pParent), m_core(core) {
    setObjectName(QStringLiteral("156"));
    setWindowTitle(QStringLiteral("Raport"));
    setAccessibleName(windowTitle());

    auto* pFileLabel = new QLabel(QStringLiteral("Plik"), this);
    m_pPathEdit = new QLineEdit(this);
    m_pPathEdit->setObjectName(QString::number(IDC_LOG_PATH));
    m_pPathEdit->setReadOnly(true);
    pFileLabel->setBuddy(m_pPathEdit);
    pFileLabel->setAccessibleName(pFileLabel->text());
    m_pPathEdit->setAccessibleName(pFileLabel->text());

    m_pModel = new CEventLogModel(this);
    m_pList = new QTableView(this);
    m_pList->setObjectName(QString::number(IDC_LOG_LIST));
    m_pList->setAccessibleName(windowTitle());
    // The view does not take ownership of the model; the dialog, its parent, deletes it.
    m_pList->setModel(m_pModel);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setShowGrid(true);
    m_pList->setWordWrap(false);
    m_pList->setCornerButtonEnabled(false);
    // A list, not a spreadsheet: no row numbers, rows of one fixed height, so that a million
    // rows cost the view nothing per row.
    QHeaderView* pRows = m_pList->verticalHeader();
    pRows->hide();
    pRows->setSectionResizeMode(QHeaderView::Fixed);
    // Lowered before the default size is set, so that the style's own minimum cannot force rows
    // taller than the font needs.
    pRows->setMinimumSectionSize(1);
    pRows->setDefaultSectionSize(QFontMetrics(m_pList->font()).height() + 4);
    QHeaderView* pColumns = m_pList->horizontalHeader();
    pColumns->setSectionResizeMode(QHeaderView::Interactive);
    pColumns->setStretchLastSection(false);
    pColumns->setHighlightSections(false);
    pColumns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The selection stays as visible as with the focus when the focus is on a button.
    QPalette palette = m_pList->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    m_pList->setPalette(palette);

    m_pRefresh = new QPushButton(QStringLiteral("Odśwież"), this);
    m_pRefresh->setObjectName(QString::number(IDC_LOG_REFRESH));
    m_pRefresh->setAccessibleName(m_pRefresh->text());
    m_pClose = new QPushButton(QStringLiteral("Zamknij"), this);
    m_pClose->setObjectName(QStringLiteral("1"));
    m_pClose->setAccessibleName(m_pClose->text());
    m_pClose->setDefault(true);
    connect(m_pRefresh, &QPushButton::clicked, this, &CEventLogDlg::OnRefresh);
    connect(m_pClose, &QPushButton::clicked, this, &QDialog::accept);

    const CDialogUnits units(font());
    auto* pFileRow = new QHBoxLayout;
    pFileRow->addWidget(pFileLabel);
    pFileRow->addWidget(m_pPathEdit, 1);
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    for (QPushButton* pButton : {m_pRefresh, m_pClose}) {
        pButton->setMinimumSize(units.Size(50, 14));
        pButtons->addWidget(pButton);
    }
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(units.X(7), units.Y(7), units.X(7), units.Y(7));
    pLayout->setSpacing(units.Y(4));
    pLayout->addLayout(pFileRow);
    pLayout->addWidget(m_pList, 1);
    pLayout->addLayout(pButtons);
    resize(units.Size(400, 220));
    setSizeGripEnabled(true);

    // Each call puts its second widget right after its first, so the chain runs list, refresh,
    // close, path. The read-only path comes last although it stands at the top.
    setTabOrder(m_pList, m_pRefresh);
    setTabOrder(m_pRefresh, m_pClose);
    setTabOrder(m_pClose, m_pPathEdit);
}

CEventLogDlg::~CEventLogDlg() = default;

void CEventLogDlg::ShowLog() {
    if (isVisible())
        return;
    m_core.m_bLogWarning = false;
    SetPath(QString::fromStdString(m_core.m_eventLog.GetPath()));
    // Blocks until the viewer is closed. Showing the window triggers showEvent and so Load, which
    // is why the path is set first.
    exec();
}

void CEventLogDlg::showEvent(QShowEvent* pEvent) {
    QDialog::showEvent(pEvent);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; they must not read the file again or move the focus.
    if (!pEvent->spontaneous()) {
        Load();
        m_pList->setFocus();
    }
}

void CEventLogDlg::OnRefresh() {
    m_core.m_bLogWarning = false;
    Load();
}

void CEventLogDlg::Load() {
    // Set before the file is read, so after a failure the edit names the file that could not be
    // opened while the list may still show earlier rows.
    m_pPathEdit->setText(m_strPath);
    auto pIndex = std::make_unique<CEventLogIndex>();
    // The weights come from the list's font because the cells are drawn in it; with another font
    // the ranking of the widest texts could be wrong.
    const int nError = pIndex->Load(m_strPath.toStdString(), AdvanceWeights(m_pList->font()));
    if (nError != 0) {
        ShowPlain(this,
                  QString::fromStdString(EventLogOpenMessage(m_strPath.toStdString(), nError)));
        ShowWarning(this, QStringLiteral("Nieprawidłowy plik z raportu: %1").arg(m_strPath));
        return;
    }
    // The index goes to the model only after a successful load. FitColumns must follow, since it
    // fetches the index back from the model; pIndex is empty after the move.
    m_pModel->SetIndex(std::move(pIndex));
    FitColumns();
}

// Needs an index in the model, as it is used without a null test. Headings and cells are measured
// with their own fonts. With a heading of 20 pixels and a widest text of 120, the width starts at
// max(50, 35) = 50 and ends at 135.
void CEventLogDlg::FitColumns() {
    const CEventLogIndex* pIndex = m_pModel->Index();
    const QFontMetrics headingMetrics(m_pList->horizontalHeader()->font());
    const QFontMetrics cellMetrics(m_pList->font());
    const std::vector<std::string>& headings = pIndex->Headings();
    for (std::size_t nColumn = 0; nColumn < headings.size(); ++nColumn) {
        const QString strHeading = QString::fromStdString(headings[nColumn]);
        int nWidth =
            std::max(COLUMN_MIN, headingMetrics.horizontalAdvance(strHeading) + COLUMN_PADDING);
        // The index ranks texts by summed single-character advances, which ignore kerning, so the
        // candidates are measured here as whole strings.
        for (const CEventLogIndex::WideText& text : pIndex->Widest(nColumn)) {
            const QString strText = QString::fromStdString(text.strText);
            nWidth = std::max(nWidth, cellMetrics.horizontalAdvance(strText) + COLUMN_PADDING);
        }
        m_pList->setColumnWidth(static_cast<int>(nColumn), nWidth);
    }
}
