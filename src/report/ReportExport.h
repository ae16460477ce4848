#pragma once
// Writing a report to a text file: the rules that turn the name the user entered and the
// filter chosen into the file's path, field separator and decimal mark, and the writing of
// the header line and the rows in code page 1250 with CR LF line ends. The file is written
// beside its final name and renamed into place, so a failed export never leaves half a file
// where an old one was.
//
// No Qt here: part of orvexcore.

#include <functional>
#include <string>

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

// Writes the header line and then, for each row number fnNextRow gives (false when there is
// none left), the nine texts that fnCell gives, joined by the field separator, each line ended
// with CR LF, the texts in code page 1250. Returns 0, or the errno value of the failure (the
// old file, if any, is then unchanged).
using ReportRowSource = std::function<bool(int& nRow)>;
using ReportCellSource = std::function<std::string(int nRow, int nColumn)>;
int WriteReportExport(const ExportTarget& target, const ReportRowSource& fnNextRow,
                      const ReportCellSource& fnCell);

// The event-log warning of an export file that cannot be written, and the message box's text.
inline constexpr const char* EXPORT_MSG_OPEN_FAILED_LOG = "Błąd otwarcia pliku do zapisu: %s";
inline constexpr const char* EXPORT_MSG_OPEN_FAILED = "Błąd otwarcia pliku do zapisu";
