/*
 * Runs a serial descriptor in non-blocking mode beside an eventfd, so that a transfer with nothing
 * to do sleeps in a poll that Close can end. Transfers run between Enter and Leave, which hand out
 * both descriptors and count the users under the mutex; the system calls themselves run unlocked,
 * so a read and a write can overlap. Close turns newcomers away, signals the eventfd and waits for
 * the count to reach zero before it closes either descriptor.
 */
#include "link/SerialPort.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Resets the caller's variable to -1 even when close fails, so a second call on it does nothing.
void CloseQuietly(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

PortProblem ClassifyPortError(int nError, bool bOpen) {
    switch (nError) {
    case ENOENT:
    case ENOTDIR:
        return PORT_MISSING;
    case ENODEV:
    case ENXIO:
    case EIO:
        // The device node is there but nothing is behind it: gone while open, missing at open.
        return bOpen ? PORT_MISSING : PORT_GONE;
    case EACCES:
    case EPERM:
        return PORT_DENIED;
    case EBUSY:
    case EWOULDBLOCK: // flock: another program has the port
        return PORT_BUSY;
    default:
        return PORT_OTHER;
    }
}

int CSerialPort::Open(const char* pszDevice) {
    {
        std::lock_guard lock(m_mutex);
        // m_fd is tested as well because Close clears m_bOpen first but keeps the descriptor until
        // the last user has left; an Open in between would overwrite it.
        if (m_bOpen || m_fd >= 0)
            return EBUSY;
    }

    int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0)
        return errno;

    // O_NONBLOCK makes a read on an idle line fail with EAGAIN instead of blocking where the
    // eventfd could not wake it. O_NOCTTY keeps the port from becoming the controlling terminal.
    int fd = ::open(pszDevice, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    // flock holds against every other opener, root included; TIOCEXCL only against others.
    if (error == 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        error = errno;
    if (error == 0) {
        ::ioctl(fd, TIOCEXCL);
        error = ApplyLineSettings(fd);
    }
    if (error != 0) {
        CloseQuietly(fd);
        CloseQuietly(wakeFd);
        return error;
    }

    // The members are set only after the line is configured, so a failed Open leaves Enter nothing
    // to hand out.
    std::lock_guard lock(m_mutex);
    m_fd = fd;
    m_wakeFd = wakeFd;
    m_bOpen = true;
    return 0;
}

int CSerialPort::ApplyLineSettings(int fd) {
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return errno;
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With VMIN at 0 an idle line may read as 0 bytes instead of EAGAIN, and the read loops take 0
    // for a device that has gone.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        return errno;

    // Devices without modem lines (pseudo-terminals) refuse this; that is not an error.
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (::ioctl(fd, TIOCMBIS, &lines) != 0 && errno != ENOTTY && errno != EINVAL)
        return errno;
    return 0;
}

int CSerialPort::Close() {
    std::unique_lock lock(m_mutex);
    if (m_fd < 0)
        return 0;
    if (m_bClosing) {
        // Another thread is closing: wait until it has finished.
        m_cvIdle.wait(lock, [this] { return m_fd < 0; });
        return 0;
    }
    m_bClosing = true;
    // Cleared before the wait below: Enter now fails with EBADF, so m_nUsers can only fall.
    m_bOpen = false;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    // The wait releases the mutex, which Leave needs to count itself out.
    m_cvIdle.wait(lock, [this] { return m_nUsers == 0; });

    int result = ::close(m_fd) == 0 ? 0 : errno;
    m_fd = -1;
    CloseQuietly(m_wakeFd);
    m_bClosing = false;
    m_cvIdle.notify_all();
    return result;
}

bool CSerialPort::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_bOpen;
}

// Only a successful call may be followed by Leave; until then the two descriptors stay open.
int CSerialPort::Enter(int& fd, int& wakeFd) {
    std::lock_guard lock(m_mutex);
    if (!m_bOpen)
        return EBADF;
    ++m_nUsers;
    fd = m_fd;
    wakeFd = m_wakeFd;
    return 0;
}

void CSerialPort::Leave() {
    std::lock_guard lock(m_mutex);
    // Wakes all waiters because a second closer sleeps on the same condition variable with a
    // different predicate.
    if (--m_nUsers == 0)
        m_cvIdle.notify_all();
}

int CSerialPort::WaitReady(int fd, int wakeFd, short events) {
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // Tested before the port's own events, so Close wins even when data is ready.
        if (fds[1].revents != 0)
            return ECANCELED;
        if (fds[0].revents & POLLNVAL)
            return EBADF;
        // A hang-up with nothing left to read or write: the device is gone.
        if ((fds[0].revents & (POLLHUP | POLLERR)) && !(fds[0].revents & events))
            return EIO;
        return 0;
    }
}

int CSerialPort::Write(const void* pData, std::size_t nLength) {
    int fd, wakeFd;
    if (int error = Enter(fd, wakeFd))
        return error;

    const auto* p = static_cast<const std::uint8_t*>(pData);
    int error = 0;
    while (nLength > 0 && error == 0) {
        const ssize_t n = ::write(fd, p, nLength);
        if (n > 0) {
            p += n;
            nLength -= static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // After a short write, say 6 of 10 bytes, the next pass offers the other 4; only a
            // full output buffer or a signal leads here.
            error = WaitReady(fd, wakeFd, POLLOUT);
        } else {
            error = n < 0 ? errno : EIO;
        }
    }
    Leave();
    return error;
}

int CSerialPort::Read(void* pBuffer, std::size_t nLength) {
    int fd, wakeFd;
    if (int error = Enter(fd, wakeFd))
        return error;

    auto* p = static_cast<std::uint8_t*>(pBuffer);
    int error = 0;
    while (nLength > 0 && error == 0) {
        const ssize_t n = ::read(fd, p, nLength);
        if (n > 0) {
            p += n;
            nLength -= static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            error = WaitReady(fd, wakeFd, POLLIN);
        } else {
            // End of file: the other side of the line is gone.
            error = n < 0 ? errno : EIO;
        }
    }
    Leave();
    return error;
}

int CSerialPort::WaitUntil(int wakeFd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // Rounded up so that the last fraction is slept through: 4168 µs left becomes a 5 ms poll,
        // while 0.4 ms cut to 0 would end the wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return 0;
        pollfd pfd{wakeFd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready > 0)
            return ECANCELED;
        if (ready < 0 && errno != EINTR)
            return errno;
    }
}

int CSerialPort::ReadSome(void* pBuffer, std::size_t nMax, std::size_t& nRead,
                          std::chrono::steady_clock::time_point notBefore) {
    nRead = 0;
    int fd, wakeFd;
    if (int error = Enter(fd, wakeFd))
        return error;

    int error = 0;
    bool bWaited = false;
    for (;;) {
        const ssize_t n = ::read(fd, pBuffer, nMax);
        if (n > 0) {
            nRead = static_cast<std::size_t>(n);
            break;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            error = n < 0 ? errno : EIO;
            break;
        }
        // The timed wait happens at most once a call. If the line is still empty after it, the
        // loop sleeps in WaitReady until the first byte comes.
        if (!bWaited) {
            bWaited = true;
            if ((error = WaitUntil(wakeFd, notBefore)) != 0)
                break;
            continue;
        }
        if ((error = WaitReady(fd, wakeFd, POLLIN)) != 0)
            break;
    }
    Leave();
    return error;
}
