#include "data/FileIo.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

long long ReadUpTo(int fd, char* pBuffer, std::size_t nLength) {
    std::size_t nDone = 0;
    while (nDone < nLength) {
        const ssize_t n = read(fd, pBuffer + nDone, nLength - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        nDone += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(nDone);
}

bool ReadWholeFile(int fd, std::string& bytes) {
    char buffer[65536];
    for (;;) {
        const long long n = ReadUpTo(fd, buffer, sizeof buffer);
        if (n < 0)
            return false;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (n < static_cast<long long>(sizeof buffer))
            return true;
    }
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int AppendWhole(int fd, std::string_view bytes) {
    ssize_t n;
    do {
        n = write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(bytes.size()))
        return 0;
    const int nError = n < 0 ? errno : ENOSPC;
    if (n > 0) {
        // The descriptor appends, so its offset is the end of the part just written.
        const off_t end = lseek(fd, 0, SEEK_CUR);
        struct stat st {};
        if (end >= n && fstat(fd, &st) == 0 && st.st_size == end && ftruncate(fd, end - n) != 0) {
            // Nothing more can be done; the failure is reported either way.
        }
    }
    return nError;
}

std::string ResolvedPath(const std::string& strPath) {
    std::string strTarget = strPath;
    if (char* pszReal = realpath(strPath.c_str(), nullptr)) {
        strTarget = pszReal;
        std::free(pszReal);
    }
    return strTarget;
}

std::string FolderOf(const std::string& strPath) {
    const auto slash = strPath.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : strPath.substr(0, slash);
}

std::string FileNameOf(const std::string& strPath) {
    const auto slash = strPath.rfind('/');
    return slash == std::string::npos ? strPath : strPath.substr(slash + 1);
}

std::string FormatWithPath(const char* pszFormat, std::string_view strPath) {
    const std::string path(strPath);
    const int n = std::snprintf(nullptr, 0, pszFormat, path.c_str());
    if (n <= 0)
        return {};
    std::string text(static_cast<std::size_t>(n), '\0');
    std::snprintf(text.data(), text.size() + 1, pszFormat, path.c_str());
    return text;
}

namespace {

// The name of the temporary file of one replacement: ".orvexcfg.ini.<pid>.<n>.tmp" beside the file.
// It starts with a dot, so a copy left behind by a crash never counts in the backup numbering.
std::string TempFileName(const std::string& strFileName, unsigned nSerial) {
    return "." + strFileName + "." + std::to_string(getpid()) + "." + std::to_string(nSerial) +
           ".tmp";
}

// The process id in a name of that pattern, or 0 when the name does not follow it exactly.
pid_t TempFileOwner(std::string_view name, std::string_view strFileName) {
    const auto takeDigits = [&name](long long& nValue) {
        std::size_t n = 0;
        nValue = 0;
        while (n < name.size() && n < 11 && name[n] >= '0' && name[n] <= '9')
            nValue = nValue * 10 + (name[n++] - '0');
        name.remove_prefix(n);
        return n >= 1 && n <= 10;
    };
    if (!name.starts_with('.') || name.size() < 1 + strFileName.size())
        return 0;
    name.remove_prefix(1);
    if (!name.starts_with(strFileName))
        return 0;
    name.remove_prefix(strFileName.size());
    long long nPid = 0;
    long long nSerial = 0;
    if (!name.starts_with('.'))
        return 0;
    name.remove_prefix(1);
    if (!takeDigits(nPid) || !name.starts_with('.'))
        return 0;
    name.remove_prefix(1);
    if (!takeDigits(nSerial) || name != ".tmp")
        return 0;
    return nPid > 0 && nPid <= INT_MAX ? static_cast<pid_t>(nPid) : 0;
}

bool IsProcessRunning(pid_t pid) {
    return pid == getpid() || kill(pid, 0) == 0 || errno == EPERM;
}

// Removes the temporary files that replacements killed part-way left beside the file. A file
// whose process still runs may be a replacement under way (the desktop program and the
// recorder share orvexcfg.ini), so it stays.
void RemoveLeftoversOf(const std::string& strTarget) {
    const std::string strFolder = FolderOf(strTarget);
    const std::string strFileName = FileNameOf(strTarget);
    DIR* pDir = opendir(strFolder.c_str());
    if (!pDir)
        return;
    while (const dirent* pEntry = readdir(pDir)) {
        const pid_t owner = TempFileOwner(pEntry->d_name, strFileName);
        if (owner != 0 && !IsProcessRunning(owner))
            unlinkat(dirfd(pDir), pEntry->d_name, 0);
    }
    closedir(pDir);
}

} // namespace

CReplacingFile::~CReplacingFile() {
    if (m_fd >= 0) {
        close(m_fd);
        unlink(m_strTemp.c_str());
    }
}

int CReplacingFile::Open(const std::string& strPath) {
    m_strTarget = ResolvedPath(strPath);
    const std::string strFolder = FolderOf(m_strTarget);
    struct stat old {};
    m_bHadOld = stat(m_strTarget.c_str(), &old) == 0;
    RemoveLeftoversOf(m_strTarget);

    static std::atomic<unsigned> s_nSerial{0};
    for (int attempt = 0; m_fd < 0 && attempt < 100; ++attempt) {
        m_strTemp = strFolder + "/" + TempFileName(FileNameOf(m_strTarget), s_nSerial++);
        m_fd = open(m_strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0)
        return errno;
    if (m_bHadOld) {
        // Owner first: changing it may clear mode bits that the chmod then restores.
        if (fchown(m_fd, old.st_uid, old.st_gid) != 0) {
            // Only root may give a file away; the mode still carries over.
        }
        if (fchmod(m_fd, old.st_mode & 07777) != 0)
            return errno;
    }
    return 0;
}

bool CReplacingFile::Write(std::string_view bytes) {
    return WriteAll(m_fd, bytes);
}

int CReplacingFile::Commit() {
    int nError = fsync(m_fd) == 0 ? 0 : errno;
    if (close(m_fd) != 0 && nError == 0)
        nError = errno;
    m_fd = -1;
    if (nError == 0 && rename(m_strTemp.c_str(), m_strTarget.c_str()) != 0)
        nError = errno;
    if (nError != 0) {
        unlink(m_strTemp.c_str());
        return nError;
    }
    // Make the rename itself durable; failing here loses nothing already written.
    const int dirFd = open(FolderOf(m_strTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return 0;
}

void RemoveReplacingLeftovers(const std::string& strPath) {
    RemoveLeftoversOf(ResolvedPath(strPath));
}
