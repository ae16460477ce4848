#pragma once
// The texts of a report: the rows of a .dat file's records as the report window shows,
// exports and prints them, and the column captions. A row's texts are made when they are
// asked for, so that a file of any size opens at once.
//
// No Qt here: part of orvexcore.

#include "data/DatRecord.h"

#include <string>
#include <vector>

class CDatTable;

inline constexpr int REPORT_COLUMN_COUNT = 9;
// The first of the six value columns (T1, T2, RH1, RH2, P1, P2).
inline constexpr int REPORT_FIRST_VALUE_COLUMN = 3;
inline constexpr const char* REPORT_NO_VALUE = "----";
inline constexpr const char* REPORT_BAD_VALUE = "błąd";

// The caption of a column in the window ("T1 [°C]") and in an export's header line ("T1").
const char* ReportColumnCaption(int nColumn);
const char* ReportExportCaption(int nColumn);

// The record's time in local time, "2026.12.15 08:04:00"; false when it has none.
bool ReportTimeText(std::int32_t time, std::string& strText);
// The text of one column of a record. Column 0 is the time (empty when it has no local
// form).
std::string ReportCellText(const DatRecord& record, int nColumn);

// The rows of a report: the indices of the table's visible records whose time has a local
// form, in time order.
std::vector<int> ReportRows(const CDatTable& table);

// With a decimal comma, every "." of a value text becomes ","; the date keeps its points.
std::string WithDecimalComma(std::string strText);
