/*
 * Appends timed entries to a log file through one long-lived descriptor, or reads such a file back
 * into a table. Open chooses the mode; Write formats a line in UTF-8, lets FollowPath check in
 * append mode that the descriptor still matches the path, then converts the line to code page 1250
 * and appends it. The public calls lock one mutex that is not recursive, so the private helpers
 * rely on the caller's lock and must not call back into them.
 */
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
    // This form of strerror_r may return a fixed string and leave the buffer unused, so the
    // returned pointer is the one to print.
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
        // The old descriptor is gone before the new open is tried, so a failed Open leaves the log
        // closed.
        m_fd = -1;
    }
    m_bAppending = !bForReading;
    const int fd =
        bForReading ? open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : OpenForAppending();
    struct stat st {};
    // Matters for reading: O_NONBLOCK lets a FIFO open at once, and this test then turns it away.
    // OpenForAppending has already made the same test.
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        m_nLastError = EINVAL;
        return false;
    }
    if (fd < 0) {
        m_nLastError = errno;
        return false;
    }
    m_fd = fd;
    m_nLastError = 0;
    return true;
}

// Without waiting: a FIFO under the log's name would otherwise hold whoever writes an entry
// until some program read it.
int CEventLog::OpenForAppending() const {
    const int fd =
        open(m_strPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        // Set after close, which may itself change errno; Open reads it to fill m_nLastError.
        errno = EINVAL;
        return -1;
    }
    // Covers a file just created as well as an existing empty one. The header is plain ASCII, so
    // it needs no code page conversion.
    if (st.st_size == 0)
        AppendWhole(fd, EL_HEADER);
    return fd;
}

void CEventLog::FollowPath() {
    struct stat opened {};
    struct stat named {};
    if (fstat(m_fd, &opened) != 0)
        return;
    const bool bNamed = stat(m_strPath.c_str(), &named) == 0;
    // Device and inode together identify a file. After a rename and a new file under the old name,
    // the inodes differ and the log is reopened.
    if (bNamed && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
        opened.st_nlink > 0)
        return;
    if (!bNamed && errno == ENOENT) {
        // The data folder went with the log: it is made again, as at start-up.
        mkdir(FolderOf(m_strPath).c_str(), 0777);
    }
    const int fd = OpenForAppending();
    // When the path cannot be opened, entries go on where the descriptor leads: to the
    // renamed file at least.
    if (fd < 0)
        return;
    close(m_fd);
    m_fd = fd;
}

bool CEventLog::Write(int nKind, std::string_view strText) {
    std::lock_guard lock(m_mutex);
    if (m_fd < 0)
        return false;
    const std::string line = FormatEventLogLine(nKind, strText, std::time(nullptr));
    // An empty line means an unknown kind, which counts as success and leaves the file untouched.
    if (line.empty())
        return true;
    if (m_bAppending)
        FollowPath();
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

// Needs a log opened for reading, as the appending descriptor is write-only. The lock is held for
// the whole read, so other calls on this object wait.
bool CEventLog::FillList(IEventLogTable& table) const {
    std::lock_guard lock(m_mutex);
    if (m_fd < 0)
        return false;
    return ReadEventLogTable(m_fd, table);
}
