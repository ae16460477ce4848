/*
 * Turns three signals into reads on a signalfd: once blocked they stay pending, and Take drains
 * them one per call.
 */
#include "app/TerminationSignals.h"

#include <cerrno>
#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

int CTerminationSignals::Install() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    // Unblocked, a signal would take its default action and end the process instead of reaching
    // the descriptor.
    if (int error = pthread_sigmask(SIG_BLOCK, &set, nullptr))
        return error;
    m_fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    return m_fd < 0 ? errno : 0;
}

CTerminationSignals::~CTerminationSignals() {
    if (m_fd >= 0)
        close(m_fd);
}

int CTerminationSignals::Take() {
    signalfd_siginfo info{};
    if (m_fd < 0 || read(m_fd, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
        return 0;
    return static_cast<int>(info.ssi_signo);
}
