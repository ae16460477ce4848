/*
 * Shows a report document as a table and runs its export, print and copy commands. ExportReport
 * asks for the options and the file, turns view rows into record numbers and hands them to a job
 * held in m_pExport. While that pointer is set the window counts as exporting, and a timer polls
 * the job, moves the progress bar and finally collects the result. Cancelling goes the same way:
 * it asks the job to stop, and the timer still does the clean-up.
 */
#include "report/ReportChildFrame.h"

#include "data/FileIo.h"
#include "protocol/RecordingContext.h"
#include "report/ExportDlg.h"
#include "report/ReportDoc.h"
#include "report/ReportExport.h"
#include "report/ReportExportJob.h"
#include "report/ReportModel.h"
#include "report/ReportPrinter.h"
#include "report/ReportText.h"
#include "ui/Commands.h"
#include "widgets/MessageBox.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cerrno>

namespace {

// Never shown, just measured: it stands for a date and time when the first column's width is set.
const QString DATE_WIDTH_TEXT = QStringLiteral("####.##.## ##:##:##");
constexpr int CAPTION_PADDING = 15;
// A report window opens with room for at least this many rows (as the area allows), and
// takes at most this share of the area's height.
constexpr int USEFUL_ROWS = 15;
constexpr double MOST_HEIGHT = 0.8;
// How often the export's bar follows its progress.
constexpr int EXPORT_TIMER_MS = 100;

} // namespace

CReportView::CReportView(const CReportDoc& document, QWidget* pParent)
    : QTableView(pParent), m_document(document) {
    m_pModel = new CReportModel(document, this);
    setModel(m_pModel);
    setAccessibleName(QStringLiteral("Raport"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setWordWrap(false);
    setShowGrid(false);
    verticalHeader()->hide();
    // Every row as high as the font: the view then never measures a row's contents.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // NeededHeight multiplies by this size, so it relies on all rows being equally high.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    const QFontMetrics metrics = fontMetrics();
    // The cells' own margins come on top of the texts' widths.
    const int nMargin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    setColumnWidth(0, metrics.horizontalAdvance(DATE_WIDTH_TEXT) + nMargin);
    // The other columns are sized by their captions, not by their values, so opening a long report
    // needs no pass over its records.
    for (int c = 1; c < REPORT_COLUMN_COUNT; ++c) {
        setColumnWidth(c, metrics.horizontalAdvance(QString::fromUtf8(ReportColumnCaption(c))) +
                              CAPTION_PADDING);
    }
}

std::vector<int> CReportView::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model promises no order, for instance after Ctrl+clicks from the bottom up,
    // while copying and exporting need the rows from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int CReportView::NeededWidth() const {
    // Room for the vertical scroll bar is always counted, so that its appearance does not cover
    // the last column and bring up a horizontal one.
    int nWidth = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < REPORT_COLUMN_COUNT; ++c)
        nWidth += columnWidth(c);
    return nWidth;
}

int CReportView::NeededHeight(int nRows) const {
    return 2 * frameWidth() + horizontalHeader()->sizeHint().height() +
           nRows * verticalHeader()->defaultSectionSize();
}

QString CReportView::SelectedRowsText() const {
    // Tabs and decimal commas are fixed here, whatever was chosen in the export dialog. Each row
    // ends in a line break, the last one too.
    CReportLineWriter writer('\t', true, false);
    std::string strText;
    for (const int nRow : SelectedRows()) {
        writer.Append(strText, m_document.RowRecord(nRow));
        strText += '\n';
    }
    return QString::fromStdString(strText);
}

void CReportView::keyPressEvent(QKeyEvent* pEvent) {
    if (pEvent->matches(QKeySequence::Copy)) {
        // Without a selection the clipboard keeps its content. The key is consumed either way,
        // because the base class would copy the current cell alone.
        if (selectionModel()->hasSelection())
            QGuiApplication::clipboard()->setText(SelectedRowsText());
        return;
    }
    QTableView::keyPressEvent(pEvent);
}

CReportChildFrame* CReportChildFrame::Open(const QString& strPath, const Services& services) {
    // The unique_ptr destroys the document if opening fails; on success release() passes it to the
    // new frame.
    auto pDocument = std::make_unique<CReportDoc>();
    if (!pDocument->OnOpenDocument(strPath, services.context, services.fnShowLog))
        return nullptr;
    return new CReportChildFrame(pDocument.release(), services);
}

CReportChildFrame::CReportChildFrame(CReportDoc* pDocument, const Services& services)
    : CChildFrame(pDocument, IDR_REPORT), m_services(services) {
    auto* pPane = new QWidget;
    auto* pLayout = new QVBoxLayout(pPane);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    m_pView = new CReportView(*pDocument);
    pLayout->addWidget(m_pView);

    m_pExportBar = new QWidget;
    auto* pBarLayout = new QHBoxLayout(m_pExportBar);
    auto* pLabel = new QLabel(QStringLiteral("Zapis raportu do pliku:"));
    m_pProgress = new QProgressBar;
    m_pProgress->setAccessibleName(QStringLiteral("Postęp zapisu raportu"));
    pLabel->setBuddy(m_pProgress);
    m_pCancel = new QPushButton(QStringLiteral("Anuluj"));
    m_pCancel->setAccessibleName(QStringLiteral("Anuluj zapis raportu"));
    connect(m_pCancel, &QPushButton::clicked, this, &CReportChildFrame::CancelExport);
    pBarLayout->addWidget(pLabel);
    pBarLayout->addWidget(m_pProgress, 1);
    pBarLayout->addWidget(m_pCancel);
    m_pExportBar->hide();
    pLayout->addWidget(m_pExportBar);
    setWidget(pPane);
    // Focus given to the frame goes to the table, so that arrow keys and Ctrl+C work there.
    setFocusProxy(m_pView);

    // Not started here: ExportReport starts it and OnExportTimer stops it when the job is done.
    m_pExportTimer = new QTimer(this);
    m_pExportTimer->setInterval(EXPORT_TIMER_MS);
    connect(m_pExportTimer, &QTimer::timeout, this, &CReportChildFrame::OnExportTimer);
}

// An export still running stops (the job's end waits for it) and leaves the old file.
CReportChildFrame::~CReportChildFrame() = default;

CReportDoc* CReportChildFrame::Document() const {
    // The cast holds because the constructor, the one way to make this frame, accepts nothing but
    // a CReportDoc.
    return static_cast<CReportDoc*>(GetDocument());
}

QSize CReportChildFrame::InitialSize(const QSize& available) const {
    // The borders and the title bar: what the frame asks for beyond its widget.
    const QSize decorations = sizeHint() - widget()->sizeHint();
    // The share applies to the whole window, so the decorations come off it: an area 1000 high
    // with decorations of 30 leaves 770 for the table. A report needing 2000 is cut to 770, and
    // one of three rows is raised to the height of USEFUL_ROWS.
    const int nMost = static_cast<int>(available.height() * MOST_HEIGHT) - decorations.height();
    const int nHeight =
        std::max(std::min(m_pView->NeededHeight(m_pView->Model()->rowCount()), nMost),
                 m_pView->NeededHeight(USEFUL_ROWS));
    return decorations + QSize(m_pView->NeededWidth(), nHeight);
}

bool CReportChildFrame::HandlesCommand(int nId) const {
    return nId == ID_SAVE_REPORT || nId == ID_FILE_PRINT || nId == ID_FILE_PRINT_PREVIEW;
}

bool CReportChildFrame::IsCommandEnabled(int nId) const {
    // Printing stays available during an export; just a second export is held back.
    return nId != ID_SAVE_REPORT || !IsExporting();
}

void CReportChildFrame::OnCommand(int nId) {
    switch (nId) {
    case ID_SAVE_REPORT:
        ExportReport();
        break;
    case ID_FILE_PRINT:
        PrintReport(*this, false);
        break;
    case ID_FILE_PRINT_PREVIEW:
        PrintReport(*this, true);
        break;
    default:
        break;
    }
}

void CReportChildFrame::ExportReport() {
    if (IsExporting())
        return;
    // Taken before the dialogs open, so the export uses the rows selected when the command was
    // given.
    const std::vector<int> selected = m_pView->SelectedRows();
    CExportDlg dialog(!selected.empty(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;

    QFileDialog fileDialog(this, QStringLiteral("Zapis raportu do pliku"),
                           QString::fromStdString(m_services.context.GetDataPath()));
    fileDialog.setAcceptMode(QFileDialog::AcceptSave);
    fileDialog.setFileMode(QFileDialog::AnyFile);
    // An existing file is replaced without a question.
    fileDialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = {QStringLiteral("Plik TXT rozdzielany tabulatorami (*.txt)"),
                                 QStringLiteral("Lista csv (*.csv)"),
                                 QStringLiteral("Wszystkie pliki (*)")};
    fileDialog.setNameFilters(filters);
    if (fileDialog.exec() != QDialog::Accepted || fileDialog.selectedFiles().isEmpty())
        return;

    // The system's decimal mark chooses the list separator, whereas the dialog's choice of comma
    // is passed on separately. toLatin1 gives 0 for a mark outside Latin-1.
    const char cDecimal = QLocale::system().decimalPoint().at(0).toLatin1();
    // The position in filters is cast to ReportFilter, so the list must keep the order of that
    // type's values. A filter name not found gives -1, which is raised to 0, the tab-separated
    // text.
    const ExportTarget target =
        MakeExportTarget(fileDialog.selectedFiles().constFirst().toStdString(),
                         static_cast<ReportFilter>(std::max<qsizetype>(
                             0, filters.indexOf(fileDialog.selectedNameFilter()))),
                         dialog.m_nDecimal == 0, ListSeparatorFor(cDecimal), cDecimal);

    // The rows as the records they show, read by the export's own thread.
    const std::vector<int>& rows = Document()->Rows();
    // View rows are translated through the document's row list: if rows is 4, 7, 9 and the first
    // and third are selected, records becomes 4, 9.
    std::vector<int> records;
    if (dialog.m_nRange == 1) {
        records.reserve(selected.size());
        for (const int nRow : selected)
            records.push_back(rows[static_cast<std::size_t>(nRow)]);
    } else {
        records = rows;
    }
    // From here on IsExporting() is true, until OnExportTimer resets the pointer.
    m_pExport = std::make_unique<CReportExportJob>(target, Document()->Table(), std::move(records));
    // A range of 0 to 0 would turn the bar into a busy indicator, so an empty report gets a
    // maximum of 1.
    m_pProgress->setRange(0, std::max(1, m_pExport->RowCount()));
    m_pProgress->setValue(0);
    // A cancelled earlier export left the button disabled.
    m_pCancel->setEnabled(true);
    m_pExportTimer->start();
}

void CReportChildFrame::CancelExport() {
    if (!m_pExport)
        return;
    // The job is not destroyed here: it may still be running, and the next timer ticks wait for
    // IsDone(). Disabling the button shows that the request was taken.
    m_pExport->Cancel();
    m_pCancel->setEnabled(false);
}

void CReportChildFrame::OnExportTimer() {
    if (!m_pExport)
        return;
    if (!m_pExport->IsDone()) {
        // Shown once the export takes longer than a moment.
        m_pProgress->setValue(m_pExport->RowsWritten());
        m_pExportBar->show();
        return;
    }
    // Stopped first, so no further tick arrives while the result is handled.
    m_pExportTimer->stop();
    m_pExportBar->hide();
    const int nResult = m_pExport->Wait();
    // Copied, because the job that holds the target is destroyed on the next line.
    const std::string strPath = m_pExport->Target().strPath;
    // Reset before any message is shown, so that the window no longer counts as exporting while
    // the error is on screen.
    m_pExport.reset();
    // A cancelled export has left the old file as it was: nothing to say.
    if (nResult == 0 || nResult == ECANCELED)
        return;
    // The warning is logged before the log is shown, so that it is already there when the log
    // appears.
    m_services.context.LogWarning(FormatWithPath(EXPORT_MSG_OPEN_FAILED_LOG, strPath));
    m_services.fnShowLog();
    ShowError(this, QString::fromUtf8(EXPORT_MSG_OPEN_FAILED));
}
