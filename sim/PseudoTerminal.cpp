/*
 * Plays the device end of a serial line on a non-blocking pseudo-terminal master. Open must
 * succeed before Write or Read, which share its descriptor and wait with poll, because the
 * descriptor itself never blocks. Close resets descriptor and path, and Open begins with it, so
 * reopening leaks nothing.
 */
#include "PseudoTerminal.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

int CPseudoTerminal::Open() {
    Close();
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    char name[128];
    termios tio{};
    if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0 ||
        tcgetattr(fd, &tio) != 0) {
        // close may change errno, so the cause is saved first.
        const int error = errno;
        ::close(fd);
        return error;
    }
    // Raw on both sides: no echo, no line editing, CR and LF passed unchanged.
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    m_masterFd = fd;
    m_strSlavePath = name;
    return 0;
}

void CPseudoTerminal::Close() {
    if (m_masterFd >= 0)
        ::close(m_masterFd);
    m_masterFd = -1;
    m_strSlavePath.clear();
}

int CPseudoTerminal::Write(const void* pData, std::size_t nLength) {
    const auto* p = static_cast<const std::uint8_t*>(pData);
    while (nLength > 0) {
        const ssize_t n = ::write(m_masterFd, p, nLength);
        if (n > 0) {
            p += n;
            nLength -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return errno;
        // No byte was taken: wait at most 100 ms for room, then try the rest again.
        pollfd pfd{m_masterFd, POLLOUT, 0};
        ::poll(&pfd, 1, 100);
    }
    return 0;
}

long CPseudoTerminal::Read(void* pBuffer, std::size_t nLength, int nTimeoutMs) {
    pollfd pfd{m_masterFd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&pfd, 1, nTimeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return ready;
    const ssize_t n = ::read(m_masterFd, pBuffer, nLength);
    // EAGAIN after poll means no bytes after all, reported as a time-out.
    if (n < 0)
        return errno == EAGAIN ? 0 : -1;
    return n;
}
