#include "data/FileIo.h"

#include <cerrno>
#include <cstdio>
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

std::string FormatWithPath(const char* pszFormat, std::string_view strPath) {
    const std::string path(strPath);
    const int n = std::snprintf(nullptr, 0, pszFormat, path.c_str());
    if (n <= 0)
        return {};
    std::string text(static_cast<std::size_t>(n), '\0');
    std::snprintf(text.data(), text.size() + 1, pszFormat, path.c_str());
    return text;
}
