/*
 * Turns the records of a CDatTable into the cell texts of a report, one cell per call. ReportRows
 * picks the table indices worth showing; ReportCellText then takes one of those records and a
 * column number, and lets the record's flags decide between a value, "----" and "błąd". Value
 * texts are made with a decimal point, and WithDecimalComma is a separate step over a finished
 * text. Nothing is kept between calls.
 */
#include "report/ReportText.h"

#include "data/DatTable.h"
#include "protocol/ValueText.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// The column order here, in EXPORT_CAPTIONS and in the cases of ReportCellText must agree, since
// all three go by the same number.
constexpr const char* WINDOW_CAPTIONS[REPORT_COLUMN_COUNT] = {
    "Data i czas", "Nr seryjny", "Typ",      "T1 [°C]", "T2 [°C]",
    "RH1 [%]",     "RH2 [%]",    "P1 [hPa]", "P2 [hPa]"};
constexpr const char* EXPORT_CAPTIONS[REPORT_COLUMN_COUNT] = {
    "Data i czas", "Nr seryjny", "Typ", "T1", "T2", "RH1", "RH2", "P1", "P2"};

constexpr char REPORT_DECIMAL_POINT = '.';

// A temperature or humidity, or "błąd" when its validity flag is clear.
std::string Tenths(bool bValid, std::int16_t nValue) {
    return bValid ? TenthsText(nValue, REPORT_DECIMAL_POINT) : REPORT_BAD_VALUE;
}

std::string Pressure(const DatRecord& r, std::int16_t nValue) {
    if (!(r.flags & REC_P_VALID))
        return REPORT_BAD_VALUE;
    return PressureText(nValue, (r.flags & REC_PFMT_A) != 0, (r.flags & REC_PFMT_B) != 0,
                        REPORT_DECIMAL_POINT);
}

} // namespace

const char* ReportColumnCaption(int nColumn) {
    return WINDOW_CAPTIONS[nColumn];
}

const char* ReportExportCaption(int nColumn) {
    return EXPORT_CAPTIONS[nColumn];
}

// On failure strText is left as it was, so a caller that ignores the result must pass an empty
// string.
bool ReportTimeText(std::int32_t time, std::string& strText) {
    const std::time_t t = time;
    std::tm local{};
    if (!localtime_r(&t, &local))
        return false;
    char text[64];
    // A std::tm counts years from 1900 and months from 0: 126 and 11 print as "2026.12".
    std::snprintf(text, sizeof text, "%04d.%02d.%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    strText = text;
    return true;
}

std::string ReportCellText(const DatRecord& r, int nColumn) {
    const bool bPresent = r.flags & REC_PRESENT;
    // This flag says what value1 and value2 hold: with it set they go to P1 and P2 and columns 3
    // to 6 show "----"; without it they are T1 and T2.
    const bool bPressure = r.flags & REC_PRESSURE;
    // The second values of a PC-side record do not exist: it holds one reading per instant.
    const bool bSecond = bPresent && !(r.flags & REC_MODE_PC);
    switch (nColumn) {
    case 0: {
        std::string strText;
        ReportTimeText(r.time, strText);
        return strText;
    }
    case 1:
        return bPresent ? std::to_string(r.serial) : REPORT_NO_VALUE;
    case 2:
        return bPresent ? DatModeLabel(r.flags) : REPORT_NO_VALUE;
    case 3:
        // "----" is decided before the validity flag is looked at, so a column the record lacks
        // never reads "błąd".
        return bPressure || !bPresent ? REPORT_NO_VALUE : Tenths(r.flags & REC_T_VALID, r.value1);
    case 4:
        return bPressure || !bSecond ? REPORT_NO_VALUE : Tenths(r.flags & REC_T_VALID, r.value2);
    case 5:
        return bPressure || !bPresent ? REPORT_NO_VALUE : Tenths(r.flags & REC_RH_VALID, r.value3);
    case 6:
        return bPressure || !bSecond ? REPORT_NO_VALUE : Tenths(r.flags & REC_RH_VALID, r.value4);
    case 7:
        return bPressure && bPresent ? Pressure(r, r.value1) : REPORT_NO_VALUE;
    case 8:
        return bPressure && bSecond ? Pressure(r, r.value2) : REPORT_NO_VALUE;
    default:
        return std::string();
    }
}

std::vector<int> ReportRows(const CDatTable& table) {
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(table.GetCount()));
    std::tm local{};
    for (int i = 0; i < table.GetCount(); ++i) {
        const std::time_t t = table.GetRecord(i).time;
        // The same conversion as in ReportTimeText, so no chosen row has an empty time cell.
        if (table.IsVisible(i) && localtime_r(&t, &local))
            rows.push_back(i);
    }
    return rows;
}

std::string WithDecimalComma(std::string strText) {
    std::replace(strText.begin(), strText.end(), '.', ',');
    return strText;
}
