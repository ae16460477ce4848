#include "report/ReportChildFrame.h"

#include "app/MessageBox.h"
#include "data/FileIo.h"
#include "protocol/RecordingContext.h"
#include "report/ExportDlg.h"
#include "report/ReportDoc.h"
#include "report/ReportExport.h"
#include "report/ReportModel.h"
#include "report/ReportPrinter.h"
#include "report/ReportText.h"
#include "ui/Commands.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

const QString DATE_WIDTH_TEXT = QStringLiteral("####.##.## ##:##:##");
constexpr int CAPTION_PADDING = 15;

} // namespace

CReportView::CReportView(const CReportDoc& document, QWidget* pParent) : QTableView(pParent) {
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
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    const QFontMetrics metrics = fontMetrics();
    // The cells' own margins come on top of the texts' widths.
    const int nMargin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    setColumnWidth(0, metrics.horizontalAdvance(DATE_WIDTH_TEXT) + nMargin);
    for (int c = 1; c < REPORT_COLUMN_COUNT; ++c) {
        setColumnWidth(c, metrics.horizontalAdvance(QString::fromUtf8(ReportColumnCaption(c))) +
                              CAPTION_PADDING);
    }
}

std::vector<int> CReportView::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int CReportView::NeededWidth() const {
    int nWidth = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < REPORT_COLUMN_COUNT; ++c)
        nWidth += columnWidth(c);
    return nWidth;
}

CReportChildFrame* CReportChildFrame::Open(const QString& strPath, const Services& services) {
    auto pDocument = std::make_unique<CReportDoc>();
    if (!pDocument->OnOpenDocument(strPath, services.context, services.fnShowLog))
        return nullptr;
    return new CReportChildFrame(pDocument.release(), services);
}

CReportChildFrame::CReportChildFrame(CReportDoc* pDocument, const Services& services)
    : CChildFrame(pDocument, IDR_REPORT), m_services(services) {
    m_pView = new CReportView(*pDocument);
    setWidget(m_pView);
}

CReportDoc* CReportChildFrame::Document() const {
    return static_cast<CReportDoc*>(GetDocument());
}

void CReportChildFrame::showEvent(QShowEvent* pEvent) {
    // The frame takes the width of the columns once it knows its own borders, in the MDI area.
    if (!m_bSizeKnown) {
        resize(sizeHint().width() - widget()->sizeHint().width() + m_pView->NeededWidth(),
               height());
        m_bSizeKnown = true;
    }
    CChildFrame::showEvent(pEvent);
}

bool CReportChildFrame::HandlesCommand(int nId) const {
    return nId == ID_SAVE_REPORT || nId == ID_FILE_PRINT || nId == ID_FILE_PRINT_PREVIEW;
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

    const char cDecimal = QLocale::system().decimalPoint().at(0).toLatin1();
    const ExportTarget target =
        MakeExportTarget(fileDialog.selectedFiles().constFirst().toStdString(),
                         static_cast<ReportFilter>(std::max<qsizetype>(
                             0, filters.indexOf(fileDialog.selectedNameFilter()))),
                         dialog.m_nDecimal == 0, ListSeparatorFor(cDecimal), cDecimal);

    const bool bSelectedOnly = dialog.m_nRange == 1;
    const int nRows = m_pView->Model()->rowCount();
    std::size_t nNext = 0;
    auto fnNextRow = [&](int& nRow) {
        if (bSelectedOnly) {
            if (nNext >= selected.size())
                return false;
            nRow = selected[nNext++];
            return true;
        }
        if (static_cast<int>(nNext) >= nRows)
            return false;
        nRow = static_cast<int>(nNext++);
        return true;
    };
    const CReportModel& model = *m_pView->Model();
    auto fnCell = [&model](int nRow, int nColumn) { return model.CellText(nRow, nColumn); };
    if (WriteReportExport(target, fnNextRow, fnCell) != 0) {
        m_services.context.LogWarning(FormatWithPath(EXPORT_MSG_OPEN_FAILED_LOG, target.strPath));
        m_services.fnShowLog();
        ShowError(this, QString::fromUtf8(EXPORT_MSG_OPEN_FAILED));
    }
}
