/*
 * Lays out pages and columns in integer arithmetic that drops fractions, except for the page
 * count, which rounds up.
 */
#include "report/ReportPages.h"

int ReportRowsPerPage(int nPrintableHeight, int nLineHeight, int nTop, int nBottom) {
    if (nLineHeight <= 0)
        return 0;
    // A height of 27700 with lines of 350 and margins of 1000 gives 23950 / 350 = 68 rows.
    const int nRows = (nPrintableHeight - 5 * nLineHeight - nBottom - nTop) / nLineHeight;
    return nRows > 0 ? nRows : 0;
}

int ReportPageCount(int nRows, int nRowsPerPage) {
    if (nRows <= 0 || nRowsPerPage <= 0)
        return 0;
    return (nRows + nRowsPerPage - 1) / nRowsPerPage;
}

ReportColumnX ReportColumns(int nLeft, const ReportColumnTexts& widths) {
    const int steps[6] = {widths.nDateWidth, widths.nSerialWidth, widths.nSevenWidth,
                          widths.nTWidth,    widths.nTWidth,      widths.nRhWidth};
    ReportColumnX columns{};
    columns.x[0] = nLeft;
    for (int i = 0; i < 6; ++i)
        columns.x[i + 1] = columns.x[i] + 3 * steps[i] / 2;
    return columns;
}
