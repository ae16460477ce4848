#pragma once
// Writing a report to a text file: the rules that turn the name the user entered and the
// filter chosen into the file's path, field separator and decimal mark, and the writing of
// the header line and the rows in code page 1250 with CR LF line ends. The file is written
// beside its final name and renamed into place, so a failed or cancelled export never leaves
// half a file where an old one was.
//
// No Qt here: part of orvexcore.

#include "data/DatRecord.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CDatTable;

// The filters of the save dialog, in order.
enum ReportFilter { FILTER_TXT, FILTER_CSV, FILTER_ALL };

struct ExportTarget {
    std::string strPath;
    char cFieldSeparator = '\t';
    bool bDecimalComma = true;
};

// The path and separators of an export. A name without an extension gets ".txt" with the
// first filter and ".csv" with the second. A path ending in ".csv" in any letter case takes
// the user's list separator and decimal mark (cLocaleDecimal, a comma giving a comma and
// anything else a point) whatever the dialog said; otherwise the fields are separated by TAB
// and bDialogComma chooses the decimal mark.
ExportTarget MakeExportTarget(const std::string& strEntered, ReportFilter filter, bool bDialogComma,
                              char cLocaleList, char cLocaleDecimal);

// The list separator that goes with a decimal mark: ";" with a decimal comma, "," with a
// point.
char ListSeparatorFor(char cDecimal);

// The line of a record as an export writes it, without its line end: the nine texts of its
// report row (ReportCellText) joined by the field separator, the value texts with a decimal
// comma when asked, in code page 1250 as the file holds them or in UTF-8 (for the clipboard).
// Made without a text per cell, and with the C library's local time taken once an hour of
// records rather than once a row, so that a million rows take a fraction of a second.
class CReportLineWriter {
public:
    CReportLineWriter(char cFieldSeparator, bool bDecimalComma, bool bCodePage1250);

    void Append(std::string& out, const DatRecord& record);

private:
    // Writes the 19 characters of "2026.12.15 08:04:00"; false when t has no local time.
    bool LocalTimeText(std::int64_t t, char* pOut);
    void AppendValue(std::string& out, std::int32_t nValue, int nDecimals);

    char m_cSeparator;
    char m_cDecimal;
    std::string m_strBadValue;
    // The hour of UTC times [m_hourStart, m_hourStart + 3600) last looked at, and whether its
    // offset from UTC is one (m_nOffset) or the library is asked row by row.
    std::int64_t m_hourStart = INT64_MIN;
    std::int64_t m_nOffset = 0;
    bool m_bHourKnown = false;
};

// How far an export has got, and the request to stop it: the thread that exports writes the
// count and reads the request; the window that shows it reads the count and makes the request.
struct ReportExportProgress {
    std::atomic<int> nRows{0};
    std::atomic<bool> bCancel{false};
};

// Writes the header line and then the line of each record of the table whose index is in
// records, in that order, each line ended with CR LF, in code page 1250. Returns 0, ECANCELED
// when pProgress asked it to stop, or the errno value of the failure; on anything but 0 the
// old file, if any, is unchanged and no other file is left behind. Any thread; the table must
// not change meanwhile.
int WriteReportExport(const ExportTarget& target, const CDatTable& table,
                      const std::vector<int>& records, ReportExportProgress* pProgress = nullptr);

// The event-log warning of an export file that cannot be written, and the message box's text.
inline constexpr const char* EXPORT_MSG_OPEN_FAILED_LOG = "Błąd otwarcia pliku do zapisu: %s";
inline constexpr const char* EXPORT_MSG_OPEN_FAILED = "Błąd otwarcia pliku do zapisu";
