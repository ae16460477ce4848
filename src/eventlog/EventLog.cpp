#include "eventlog/EventLog.h"

#include "config/CodePage.h"
#include "data/FileIo.h"
#include "eventlog/EventLogReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view KIND_WARNING = "Uwaga!";
constexpr std::string_view KIND_START = "Uruchomienie programu";
constexpr std::string_view KIND_EXIT = "Zamknięcie programu";

} // namespace

std::string FormatEventLogLine(int nKind, std::string_view strText, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);

    std::string line = stamp;
    line += '\t';
    switch (nKind) {
    case EL_NOTE:
        line += strText;
        break;
    case EL_WARNING:
        line += KIND_WARNING;
        line += ' ';
        line += strText;
        break;
    case EL_START:
        line += KIND_START;
        break;
    case EL_EXIT:
        line += KIND_EXIT;
        break;
    default:
        return {};
    }
    line += "\t\r\n";
    return line;
}

std::string EventLogOpenMessage(const std::string& strPath, int nError) {
    char description[256];
    const char* pszDescription = strerror_r(nError, description, sizeof description);
    return "Nie można otworzyć pliku rapotru " + strPath + ":\r\n" + pszDescription;
}

CEventLog::~CEventLog() {
    Close();
}

bool CEventLog::Open(const std::string& strPath, bool bForReading) {
    std::lock_guard lock(m_mutex);
    m_strPath = strPath;
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    const int flags = bForReading ? O_RDONLY : O_WRONLY | O_CREAT | O_APPEND;
    const int fd = open(strPath.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        m_nLastError = errno;
        return false;
    }
    if (!bForReading) {
        struct stat st {};
        if (fstat(fd, &st) == 0 && st.st_size == 0)
            AppendWhole(fd, EL_HEADER);
    }
    m_fd = fd;
    m_nLastError = 0;
    return true;
}

bool CEventLog::Write(int nKind, std::string_view strText) {
    std::lock_guard lock(m_mutex);
    if (m_fd < 0)
        return false;
    const std::string line = FormatEventLogLine(nKind, strText, std::time(nullptr));
    if (line.empty())
        return true;
    return AppendWhole(m_fd, Cp1250FromUtf8(line)) == 0;
}

void CEventLog::Close() {
    std::lock_guard lock(m_mutex);
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

std::string CEventLog::GetPath() const {
    std::lock_guard lock(m_mutex);
    return m_fd >= 0 ? m_strPath : std::string();
}

int CEventLog::GetLastError() const {
    std::lock_guard lock(m_mutex);
    return m_nLastError;
}

bool CEventLog::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_fd >= 0;
}

bool CEventLog::FillList(IEventLogTable& table) const {
    std::lock_guard lock(m_mutex);
    if (m_fd < 0)
        return false;
    return ReadEventLogTable(m_fd, table);
}
