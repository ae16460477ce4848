#pragma once
// The page arithmetic of a printed report, in 0.01 mm: how many rows a page holds, how many
// pages the rows need, and where the columns stand. The lengths of texts in the printer's
// font are handed in, so the arithmetic needs no printer.
//
// No Qt here: part of orvexcore.

inline constexpr int REPORT_MARGIN = 1000; // 10 mm on every side

// (printable height - 5 line heights - the margins) / line height; 0 when not even one row
// fits.
int ReportRowsPerPage(int nPrintableHeight, int nLineHeight, int nTop, int nBottom);
// The pages nRows need; 0 for none, and 0 when no row fits on a page.
int ReportPageCount(int nRows, int nRowsPerPage);

// The text widths the columns are measured by.
struct ReportColumnTexts {
    int nDateWidth;   // "8888.88.88 88:88:88"
    int nSerialWidth; // "Nr seryjny"
    int nSevenWidth;  // seven characters
    int nTWidth;      // "TX [°C]"
    int nRhWidth;     // "RHX [%]"
};

// x1 to x6: each the one before plus one and a half times a text's width. Columns 0 to 2 are
// left-aligned at L, x1 and x2; the values are right-aligned at x3 to x6.
struct ReportColumnX {
    int x[7]; // x[0] is L
};
ReportColumnX ReportColumns(int nLeft, const ReportColumnTexts& widths);
