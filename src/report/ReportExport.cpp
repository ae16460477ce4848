#include "report/ReportExport.h"

#include "app/CodePage.h"
#include "data/FileIo.h"
#include "report/ReportText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* EXPORT_LINE_END = "\r\n";
// Written out whenever this much has gathered: a million rows never sit in memory at once.
constexpr std::size_t EXPORT_FLUSH_BYTES = 1 << 16;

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

// A file written beside its final name and renamed over it when complete.
class CReplacingFile {
public:
    ~CReplacingFile() {
        if (m_fd >= 0) {
            close(m_fd);
            unlink(m_strTemp.c_str());
        }
    }

    int Open(const std::string& strPath) {
        m_strPath = strPath;
        m_strTemp = strPath + ".XXXXXX";
        m_fd = mkostemp(m_strTemp.data(), O_CLOEXEC);
        if (m_fd < 0)
            return errno;
        // The old file's permissions carry over; a new one gets the usual ones.
        struct stat old {};
        const mode_t mode =
            stat(strPath.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0666 & ~Umask();
        return fchmod(m_fd, mode) == 0 ? 0 : errno;
    }

    bool Write(std::string_view bytes) { return WriteAll(m_fd, bytes); }

    int Commit() {
        int nError = fsync(m_fd) == 0 ? 0 : errno;
        if (close(m_fd) != 0 && nError == 0)
            nError = errno;
        m_fd = -1;
        if (nError == 0 && rename(m_strTemp.c_str(), m_strPath.c_str()) != 0)
            nError = errno;
        if (nError != 0)
            unlink(m_strTemp.c_str());
        return nError;
    }

private:
    static mode_t Umask() {
        const mode_t mask = umask(0);
        umask(mask);
        return mask;
    }

    std::string m_strPath;
    std::string m_strTemp;
    int m_fd = -1;
};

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

int WriteReportExport(const ExportTarget& target, const ReportRowSource& fnNextRow,
                      const ReportCellSource& fnCell) {
    CReplacingFile file;
    if (const int nError = file.Open(target.strPath))
        return nError;
    std::string strPending;
    auto endLine = [&]() {
        strPending += EXPORT_LINE_END;
        if (strPending.size() < EXPORT_FLUSH_BYTES)
            return true;
        const bool bOk = file.Write(Cp1250FromUtf8(strPending));
        strPending.clear();
        return bOk;
    };
    for (int c = 0; c < REPORT_COLUMN_COUNT; ++c) {
        if (c > 0)
            strPending += target.cFieldSeparator;
        strPending += ReportExportCaption(c);
    }
    bool bOk = endLine();
    for (int nRow = 0; bOk && fnNextRow(nRow);) {
        for (int c = 0; c < REPORT_COLUMN_COUNT; ++c) {
            if (c > 0)
                strPending += target.cFieldSeparator;
            std::string strText = fnCell(nRow, c);
            strPending += target.bDecimalComma && c >= REPORT_FIRST_VALUE_COLUMN
                              ? WithDecimalComma(std::move(strText))
                              : strText;
        }
        bOk = endLine();
    }
    if (bOk && !strPending.empty())
        bOk = file.Write(Cp1250FromUtf8(strPending));
    if (!bOk)
        return errno != 0 ? errno : EIO;
    return file.Commit();
}
