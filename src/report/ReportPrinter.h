#pragma once
// Printing a report window's table: the selected rows, or all rows when none is selected,
// with the date, serial number, mode and the four temperature and humidity values (the
// pressures are not printed), values with a decimal comma, on numbered pages with margins of
// 10 mm, in Liberation Mono 8 pt. The same drawing serves the printer, a PDF file chosen in
// the print dialog, and the preview.
//
// User-interface thread only.

#include <QString>

#include <vector>

class CReportChildFrame;
class CReportModel;
class QPainter;
class QPrinter;

class CReportPrinter {
public:
    // nRows rows of model, or the listed ones when rows is not empty.
    CReportPrinter(const CReportModel& model, std::vector<int> rows, QString strTitle);

    // Measures the page for the printer; the page count (0 when not one row fits a page).
    int Begin(QPrinter& printer);
    int RowsPerPage() const { return m_nRowsPerPage; }
    // The height of a printed line in 0.01 mm.
    int LineHeight() const { return m_nLineHeight; }
    // Draws every page the printer asks for; false when the printer (or the PDF file) could
    // not be opened.
    bool Print(QPrinter& printer);
    void PaintPage(QPainter& painter, int nPage);

private:
    int Px(int nHundredthsMm) const;

    const CReportModel& m_model;
    std::vector<int> m_rows;
    QString m_strTitle;
    int m_nDpi = 0;
    int m_nLineHeight = 0; // 0.01 mm
    int m_nRowsPerPage = 0;
    int m_nPageCount = 0;
    int m_nRight = 0;
    int m_x[7] = {};
};

// The print dialog and printing, or the preview, of the window's report.
void PrintReport(CReportChildFrame& frame, bool bPreview);
