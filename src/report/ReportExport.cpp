#include "report/ReportExport.h"

#include "config/CodePage.h"
#include "data/DatTable.h"
#include "data/FileIo.h"
#include "report/ReportText.h"

#include <cerrno>
#include <charconv>
#include <ctime>

namespace {

constexpr const char* EXPORT_LINE_END = "\r\n";
// Written out whenever this much has gathered: a million rows never sit in memory at once.
constexpr std::size_t EXPORT_FLUSH_BYTES = 1 << 20;

bool EndsWithCsv(const std::string& strPath) {
    if (strPath.size() < 4)
        return false;
    std::string strEnd = strPath.substr(strPath.size() - 4);
    for (char& c : strEnd)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return strEnd == ".csv";
}

bool HasExtension(const std::string& strPath) {
    const std::size_t nSlash = strPath.rfind('/');
    const std::size_t nDot = strPath.rfind('.');
    return nDot != std::string::npos && (nSlash == std::string::npos || nDot > nSlash + 1);
}

// How many rows go between two looks at the progress and the request to stop.
constexpr std::size_t EXPORT_PROGRESS_ROWS = 4096;
constexpr std::size_t TIME_TEXT_LENGTH = 19;
constexpr std::int64_t SECONDS_PER_HOUR = 3600;
constexpr std::int64_t SECONDS_PER_DAY = 86400;

std::int64_t FloorMod(std::int64_t a, std::int64_t b) {
    const std::int64_t r = a % b;
    return r < 0 ? r + b : r;
}

// The calendar date and clock time of seconds since 1970 counted in local time (proleptic
// Gregorian calendar, days to civil dates by the usual era arithmetic).
std::tm BrokenDown(std::int64_t localSeconds) {
    const std::int64_t seconds = FloorMod(localSeconds, SECONDS_PER_DAY);
    std::int64_t z = (localSeconds - seconds) / SECONDS_PER_DAY + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    std::tm m{};
    m.tm_year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2) - 1900);
    m.tm_mon = static_cast<int>(month) - 1;
    m.tm_mday = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m.tm_hour = static_cast<int>(seconds / 3600);
    m.tm_min = static_cast<int>(seconds / 60 % 60);
    m.tm_sec = static_cast<int>(seconds % 60);
    return m;
}

bool SameClock(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
           a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// The one offset from UTC of the hour from hourStart on: the C library's local time of its
// first and last second, when both have the same offset and the offset added to them gives
// the library's own dates (not so in a time zone that counts leap seconds); false otherwise.
// No time zone changes its offset twice within an hour.
bool OffsetOfHour(std::int64_t hourStart, std::int64_t& nOffset) {
    std::tm ends[2]{};
    const std::int64_t times[2] = {hourStart, hourStart + SECONDS_PER_HOUR - 1};
    for (int k = 0; k < 2; ++k) {
        const std::time_t value = static_cast<std::time_t>(times[k]);
        if (!localtime_r(&value, &ends[k]))
            return false;
    }
    nOffset = ends[0].tm_gmtoff;
    return ends[1].tm_gmtoff == nOffset && SameClock(BrokenDown(times[0] + nOffset), ends[0]) &&
           SameClock(BrokenDown(times[1] + nOffset), ends[1]);
}

void WriteDigits(char* p, int nValue, int nDigits) {
    for (int k = nDigits - 1; k >= 0; --k) {
        p[k] = static_cast<char>('0' + nValue % 10);
        nValue /= 10;
    }
}

// "%04d.%02d.%02d %02d:%02d:%02d", for the years a .dat file's times reach.
void WriteTimeText(const std::tm& m, char* p) {
    WriteDigits(p, m.tm_year + 1900, 4);
    p[4] = '.';
    WriteDigits(p + 5, m.tm_mon + 1, 2);
    p[7] = '.';
    WriteDigits(p + 8, m.tm_mday, 2);
    p[10] = ' ';
    WriteDigits(p + 11, m.tm_hour, 2);
    p[13] = ':';
    WriteDigits(p + 14, m.tm_min, 2);
    p[16] = ':';
    WriteDigits(p + 17, m.tm_sec, 2);
}

} // namespace

char ListSeparatorFor(char cDecimal) {
    return cDecimal == ',' ? ';' : ',';
}

ExportTarget MakeExportTarget(const std::string& strEntered, ReportFilter filter, bool bDialogComma,
                              char cLocaleList, char cLocaleDecimal) {
    ExportTarget target;
    target.strPath = strEntered;
    target.bDecimalComma = bDialogComma;
    if (!HasExtension(strEntered)) {
        if (filter == FILTER_TXT)
            target.strPath += ".txt";
        else if (filter == FILTER_CSV)
            target.strPath += ".csv";
    }
    if (EndsWithCsv(target.strPath)) {
        target.cFieldSeparator = cLocaleList;
        target.bDecimalComma = cLocaleDecimal == ',';
    }
    return target;
}

int WriteReportExport(const ExportTarget& target, const CDatTable& table,
                      const std::vector<int>& records, ReportExportProgress* pProgress) {
    CReplacingFile file;
    if (const int nError = file.Open(target.strPath))
        return nError;
    std::string strPending;
    strPending.reserve(EXPORT_FLUSH_BYTES + 256);
    for (int c = 0; c < REPORT_COLUMN_COUNT; ++c) {
        if (c > 0)
            strPending += target.cFieldSeparator;
        strPending += ReportExportCaption(c);
    }
    strPending += EXPORT_LINE_END;
    CReportLineWriter writer(target.cFieldSeparator, target.bDecimalComma, true);
    std::size_t nDone = 0;
    for (const int nRecord : records) {
        writer.Append(strPending, table.GetRecord(nRecord));
        strPending += EXPORT_LINE_END;
        if (++nDone % EXPORT_PROGRESS_ROWS == 0 && pProgress) {
            pProgress->nRows.store(static_cast<int>(nDone), std::memory_order_relaxed);
            if (pProgress->bCancel.load(std::memory_order_relaxed))
                return ECANCELED;
        }
        if (strPending.size() >= EXPORT_FLUSH_BYTES) {
            if (!file.Write(strPending))
                return errno != 0 ? errno : EIO;
            strPending.clear();
        }
    }
    if (!strPending.empty() && !file.Write(strPending))
        return errno != 0 ? errno : EIO;
    if (pProgress) {
        pProgress->nRows.store(static_cast<int>(nDone), std::memory_order_relaxed);
        // The last chance to keep the old file.
        if (pProgress->bCancel.load(std::memory_order_relaxed))
            return ECANCELED;
    }
    return file.Commit();
}

CReportLineWriter::CReportLineWriter(char cFieldSeparator, bool bDecimalComma, bool bCodePage1250)
    : m_cSeparator(cFieldSeparator), m_cDecimal(bDecimalComma ? ',' : '.'),
      m_strBadValue(bCodePage1250 ? Cp1250FromUtf8(REPORT_BAD_VALUE)
                                  : std::string(REPORT_BAD_VALUE)) {}

void CReportLineWriter::Append(std::string& out, const DatRecord& r) {
    // Column by column as ReportCellText makes them; a value's only point is its decimal mark.
    char szTime[TIME_TEXT_LENGTH];
    if (LocalTimeText(r.time, szTime))
        out.append(szTime, TIME_TEXT_LENGTH);
    const bool bPresent = r.flags & REC_PRESENT;
    const bool bPressure = r.flags & REC_PRESSURE;
    const bool bSecond = bPresent && !(r.flags & REC_MODE_PC);
    out += m_cSeparator;
    if (bPresent) {
        char szSerial[8];
        const auto [pEnd, error] = std::to_chars(szSerial, szSerial + sizeof szSerial, r.serial);
        out.append(szSerial, pEnd);
    } else {
        out += REPORT_NO_VALUE;
    }
    out += m_cSeparator;
    out += bPresent ? DatModeLabel(r.flags) : REPORT_NO_VALUE;
    // T1, T2, RH1, RH2, then P1, P2: whether the column has a value, whether it is valid, the
    // value and its decimals.
    const bool bTValid = r.flags & REC_T_VALID;
    const bool bRhValid = r.flags & REC_RH_VALID;
    const int nPressureDecimals = DatPressureDecimals(r.flags);
    const struct {
        bool bShown, bValid;
        std::int16_t nValue;
        int nDecimals;
    } values[6] = {
        {!bPressure && bPresent, bTValid, r.value1, 1},
        {!bPressure && bSecond, bTValid, r.value2, 1},
        {!bPressure && bPresent, bRhValid, r.value3, 1},
        {!bPressure && bSecond, bRhValid, r.value4, 1},
        {bPressure && bPresent, (r.flags & REC_P_VALID) != 0, r.value1, nPressureDecimals},
        {bPressure && bSecond, (r.flags & REC_P_VALID) != 0, r.value2, nPressureDecimals}};
    for (int k = 0; k < 6; ++k) {
        out += m_cSeparator;
        if (!values[k].bShown) {
            out += REPORT_NO_VALUE;
        } else if (!values[k].bValid) {
            out += m_strBadValue;
        } else {
            AppendValue(out, values[k].nValue, values[k].nDecimals);
            if (k >= 4)
                out += ' '; // pressure texts end with a blank
        }
    }
}

// As ScaledText: without decimals the number itself, otherwise the sign, the whole part, the
// decimal mark and the decimals with their leading zeros.
void CReportLineWriter::AppendValue(std::string& out, std::int32_t nValue, int nDecimals) {
    char szText[16];
    char* p = szText;
    if (nDecimals <= 0) {
        p = std::to_chars(p, szText + sizeof szText, nValue).ptr;
        out.append(szText, p);
        return;
    }
    static constexpr std::int32_t DIVISORS[] = {1, 10, 100, 1000};
    const std::int32_t nDivisor = DIVISORS[nDecimals < 3 ? nDecimals : 3];
    const std::int64_t nAbs = nValue < 0 ? -std::int64_t{nValue} : nValue;
    if (nValue < 0)
        *p++ = '-';
    p = std::to_chars(p, szText + sizeof szText, nAbs / nDivisor).ptr;
    *p++ = m_cDecimal;
    std::int64_t nFraction = nAbs % nDivisor;
    for (std::int32_t d = nDivisor / 10; d > 0; d /= 10) {
        *p++ = static_cast<char>('0' + nFraction / d);
        nFraction %= d;
    }
    out.append(szText, p);
}

bool CReportLineWriter::LocalTimeText(std::int64_t t, char* pOut) {
    const std::int64_t hourStart = t - FloorMod(t, SECONDS_PER_HOUR);
    if (hourStart != m_hourStart) {
        m_hourStart = hourStart;
        m_bHourKnown = OffsetOfHour(hourStart, m_nOffset);
    }
    if (m_bHourKnown) {
        WriteTimeText(BrokenDown(t + m_nOffset), pOut);
        return true;
    }
    const std::time_t value = static_cast<std::time_t>(t);
    std::tm local{};
    if (!localtime_r(&value, &local))
        return false;
    WriteTimeText(local, pOut);
    return true;
}
