#pragma once
// What the service tests stand in for: the service manager's notification socket, the
// journal's socket, and a /run of the recorder's own so that the test decides whether a
// journal is there.

#include "RecorderProcess.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

// A datagram socket, as the service manager's (NOTIFY_SOCKET) and the journal's are.
class CDatagramSocket {
public:
    CDatagramSocket() : m_fd(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~CDatagramSocket() {
        if (m_fd >= 0)
            close(m_fd);
    }
    CDatagramSocket(const CDatagramSocket&) = delete;
    CDatagramSocket& operator=(const CDatagramSocket&) = delete;

    int Fd() const { return m_fd; }
    bool Bind(const std::string& strPath) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (strPath.size() >= sizeof address.sun_path)
            return false;
        strPath.copy(address.sun_path, strPath.size());
        return bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // The next datagram, or none within the time-out.
    std::optional<std::string> Receive(std::chrono::milliseconds timeout) {
        pollfd pfd{m_fd, POLLIN, 0};
        if (poll(&pfd, 1, static_cast<int>(timeout.count())) <= 0)
            return std::nullopt;
        std::string datagram(65536, '\0');
        const ssize_t n = recv(m_fd, datagram.data(), datagram.size(), 0);
        if (n < 0)
            return std::nullopt;
        datagram.resize(static_cast<std::size_t>(n));
        return datagram;
    }
    // Every datagram waiting now.
    std::vector<std::string> Drain() {
        std::vector<std::string> datagrams;
        while (std::optional<std::string> datagram = Receive(std::chrono::milliseconds(0)))
            datagrams.push_back(*datagram);
        return datagrams;
    }

private:
    int m_fd;
};

// Writes text to a file of /proc; system calls only.
inline bool WriteProcFile(const char* pszPath, const char* pszText, std::size_t nLength) {
    const int fd = open(pszPath, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool bDone = write(fd, pszText, nLength) == static_cast<ssize_t>(nLength);
    close(fd);
    return bDone;
}

// "0 <id> 1": the id as root of a user namespace. No allocation.
inline std::size_t RootMapping(char* pszOut, unsigned nId) {
    char digits[16];
    std::size_t nDigits = 0;
    do {
        digits[nDigits++] = static_cast<char>('0' + nId % 10);
        nId /= 10;
    } while (nId != 0);
    std::size_t n = 0;
    pszOut[n++] = '0';
    pszOut[n++] = ' ';
    while (nDigits > 0)
        pszOut[n++] = digits[--nDigits];
    pszOut[n++] = ' ';
    pszOut[n++] = '1';
    return n;
}

// In a child process, before it runs the program under test: a mount namespace of its own
// (in a user namespace of its own when not root) whose /run is empty, so that no journal is
// there; with nJournalFd a socket (the parent's), that socket becomes the journal's socket
// there. Only system calls, since it runs between fork and exec of a process with threads.
// False when the system does not allow it.
inline bool EnterPrivateRun(int nJournalFd = -1) {
    const unsigned uid = geteuid();
    const unsigned gid = getegid();
    if (unshare(CLONE_NEWNS) != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        char map[40];
        if (!WriteProcFile("/proc/self/setgroups", "deny", 4) ||
            !WriteProcFile("/proc/self/uid_map", map, RootMapping(map, uid)) ||
            !WriteProcFile("/proc/self/gid_map", map, RootMapping(map, gid)))
            return false;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0)
        return false;
    if (nJournalFd < 0)
        return true;
    if (mkdir("/run/systemd", 0755) != 0 || mkdir("/run/systemd/journal", 0755) != 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    constexpr char path[] = "/run/systemd/journal/socket";
    for (std::size_t i = 0; i < sizeof path; ++i)
        address.sun_path[i] = path[i];
    return bind(nJournalFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// The exit status of a child that could not make its private /run.
inline constexpr int PRIVATE_RUN_REFUSED = CRecorderProcess::CHILD_SETUP_FAILED;

// The fields of a journal entry sent with the journal's native protocol ("KEY=value" lines).
inline std::vector<std::pair<std::string, std::string>> JournalFields(const std::string& entry) {
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t at = 0;
    while (at < entry.size()) {
        std::size_t end = entry.find('\n', at);
        if (end == std::string::npos)
            end = entry.size();
        const std::string line = entry.substr(at, end - at);
        const std::size_t eq = line.find('=');
        fields.emplace_back(line.substr(0, eq),
                            eq == std::string::npos ? std::string() : line.substr(eq + 1));
        at = end + 1;
    }
    return fields;
}
