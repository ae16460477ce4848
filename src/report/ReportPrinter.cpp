/*
 * Prints report rows by laying out pages in 0.01 mm and converting to device pixels only when
 * drawing. Begin must run before PaintPage, because it takes the resolution, line height, column
 * positions and page count from the printer. Print calls Begin itself, then paints the requested
 * pages with cell texts from the model. PrintReport checks that a row fits before it shows the
 * dialog or the preview, and again once the dialog is accepted.
 */
#include "report/ReportPrinter.h"

#include "report/ReportChildFrame.h"
#include "report/ReportDoc.h"
#include "report/ReportModel.h"
#include "report/ReportPages.h"
#include "report/ReportText.h"
#include "ui/PrintSetup.h"
#include "widgets/MessageBox.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace {

constexpr int HUNDREDTHS_PER_INCH = 2540;
// These are the model's first seven columns in the same order, so one index serves the heading,
// the position and the cell text.
constexpr int PRINTED_COLUMNS = 7; // date, serial, mode, T1, T2, RH1, RH2
const char* const HEADINGS[PRINTED_COLUMNS] = {"Data i czas", "Nr seryjny", "Typ",    "T1 [°C]",
                                               "T2 [°C]",     "RH1 [%]",    "RH2 [%]"};

QFont PrintFont() {
    QFont font(QStringLiteral("Liberation Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(8);
    return font;
}

} // namespace

CReportPrinter::CReportPrinter(const CReportModel& model, std::vector<int> rows, QString strTitle)
    : m_model(model), m_rows(std::move(rows)), m_strTitle(std::move(strTitle)) {
    if (m_rows.empty()) {
        for (int i = 0; i < m_model.rowCount(); ++i)
            m_rows.push_back(i);
    }
}

int CReportPrinter::Px(int nHundredthsMm) const {
    // The product is made in 64 bits and the result truncated: 1000 at 600 dpi gives 600000 / 2540
    // = 236 pixels.
    return static_cast<int>(static_cast<long long>(nHundredthsMm) * m_nDpi / HUNDREDTHS_PER_INCH);
}

int CReportPrinter::Begin(QPrinter& printer) {
    // Set before anything is measured, because mm below divides by it and Px multiplies by it.
    m_nDpi = printer.resolution();
    const QFontMetrics metrics(PrintFont(), &printer);
    auto mm = [this](int nPixels) {
        return static_cast<int>(static_cast<long long>(nPixels) * HUNDREDTHS_PER_INCH / m_nDpi);
    };
    m_nLineHeight = mm(metrics.height() + metrics.leading());
    const QRect printable = printer.pageLayout().paintRectPixels(m_nDpi);
    m_nRight = mm(printable.width()) - REPORT_MARGIN;
    m_nRowsPerPage =
        ReportRowsPerPage(mm(printable.height()), m_nLineHeight, REPORT_MARGIN, REPORT_MARGIN);
    const ReportColumnX columns = ReportColumns(
        REPORT_MARGIN, {mm(metrics.horizontalAdvance(QStringLiteral("8888.88.88 88:88:88"))),
                        mm(metrics.horizontalAdvance(QStringLiteral("Nr seryjny"))),
                        mm(metrics.horizontalAdvance(QStringLiteral("MMMMMMM"))),
                        mm(metrics.horizontalAdvance(QStringLiteral("TX [°C]"))),
                        mm(metrics.horizontalAdvance(QStringLiteral("RHX [%]")))});
    std::copy(std::begin(columns.x), std::end(columns.x), m_x);
    // An empty report still prints its header on one page.
    m_nPageCount =
        m_rows.empty() ? 1 : ReportPageCount(static_cast<int>(m_rows.size()), m_nRowsPerPage);
    // 0 can only come from a report that has rows, since an empty one counts as one page whatever
    // the paper height.
    return m_nPageCount;
}

bool CReportPrinter::Print(QPrinter& printer) {
    // Measured again on every call, because the paper or resolution may differ from the last
    // Begin, as when the preview passes in a printer.
    if (Begin(printer) == 0)
        return false;
    int nFirst = 1;
    int nLast = m_nPageCount;
    if (printer.printRange() == QPrinter::PageRange) {
        // The range is cut to the pages that exist: 3 to 9 of a 5-page report prints 3 to 5.
        nFirst = std::max(1, printer.fromPage());
        nLast = std::min(m_nPageCount, printer.toPage());
    }
    QPainter painter(&printer);
    if (!painter.isActive())
        return false;
    for (int nPage = nFirst; nPage <= nLast; ++nPage) {
        // The painter already starts on a fresh page, so a page break comes only between pages.
        if (nPage > nFirst)
            printer.newPage();
        PaintPage(painter, nPage);
    }
    return true;
}

void CReportPrinter::PaintPage(QPainter& painter, int nPage) {
    painter.save();
    painter.setFont(PrintFont());
    painter.setPen(Qt::black);
    const int L = REPORT_MARGIN;
    const int T = REPORT_MARGIN;
    const int lh = m_nLineHeight;
    auto text = [&](int x, int y, const QString& strText, bool bRight) {
        // The box is 1000 mm wide so that it doesn't limit the text; right-aligned text gets a box
        // that ends at x instead of starting there.
        const int nWide = Px(100000);
        const QRect box = bRight ? QRect(Px(x) - nWide, Px(y), nWide, Px(lh))
                                 : QRect(Px(x), Px(y), nWide, Px(lh));
        painter.drawText(box, (bRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop, strText);
    };
    auto line = [&](int x1, int x2, int y, int nWidth) {
        // A width of 0, or one that rounds down to 0, still draws a line one pixel wide.
        painter.setPen(QPen(Qt::black, std::max(1, Px(nWidth))));
        painter.drawLine(Px(x1), Px(y), Px(x2), Px(y));
    };

    // The title, thick rule, headings and thin rule stand at 0, 1.5, 3 and 4.5 line heights below
    // T, and the rows start at 5. ReportRowsPerPage sets aside the same five lines, so the two
    // must change together.
    text(L, T, m_strTitle, false);
    text(m_nRight, T, QStringLiteral("Strona %1/%2").arg(nPage).arg(m_nPageCount), true);
    line(L, m_nRight, T + 3 * lh / 2, lh / 4);
    for (int c = 0; c < PRINTED_COLUMNS; ++c)
        text(m_x[c], T + 3 * lh, QString::fromUtf8(HEADINGS[c]), c >= REPORT_FIRST_VALUE_COLUMN);
    line(L, m_x[6], T + 9 * lh / 2, 0);

    int y = T + 5 * lh;
    // With 68 rows a page, page 3 starts at entry 136 of m_rows.
    const std::size_t nStart = static_cast<std::size_t>(nPage - 1) * m_nRowsPerPage;
    for (std::size_t i = nStart; i < m_rows.size() && i < nStart + m_nRowsPerPage; ++i) {
        for (int c = 0; c < PRINTED_COLUMNS; ++c) {
            std::string strText = m_model.CellText(m_rows[i], c);
            // Only the value columns are converted, because the date has points of its own that
            // must stay.
            if (c >= REPORT_FIRST_VALUE_COLUMN)
                strText = WithDecimalComma(std::move(strText));
            text(m_x[c], y, QString::fromStdString(strText), c >= REPORT_FIRST_VALUE_COLUMN);
        }
        y += lh;
    }
    painter.restore();
}

void PrintReport(CReportChildFrame& frame, bool bPreview) {
    CReportPrinter printer(*frame.View()->Model(), frame.View()->SelectedRows(),
                           frame.Document()->GetTitle());
    QPrinter& device = frame.Printer();
    device.setDocName(frame.Document()->GetTitle());
    // Print obeys a page range, so one left on the frame's printer would otherwise limit this
    // printing too.
    device.setPrintRange(QPrinter::AllPages);
    device.setFromTo(0, 0);
    // Margins and headings may leave no room for a row on the paper chosen.
    const auto fnFits = [&] {
        if (printer.Begin(device) > 0)
            return true;
        ShowWarning(&frame, QStringLiteral("Strona jest za niska, aby zmieścić choć jeden "
                                           "wiersz raportu. Wybierz większy papier."));
        return false;
    };
    if (!fnFits())
        return;
    if (bPreview) {
        // The callback refers to the local printer object, so it must not be called after this
        // function returns.
        ShowPrintPreview(device, &frame, [&printer](QPrinter& page) { printer.Print(page); });
        return;
    }
    QPrintDialog dialog(&device, &frame);
    // The dialog may have changed the paper, hence the second check. It shows its own warning, and
    // the short circuit then skips both the printing and the error message.
    if (dialog.exec() == QDialog::Accepted && fnFits() && !printer.Print(device))
        ShowError(&frame, QString::fromUtf8(PRINT_MSG_FAILED));
}
