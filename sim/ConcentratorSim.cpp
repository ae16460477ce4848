#include "ConcentratorSim.h"

#include "SimOutput.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace {

// One byte at 9600 baud with a start bit, 8 data bits and a stop bit.
constexpr long BYTE_NANOSECONDS = 1'000'000'000L * 10 / 9600;

std::string ErrorText(int error) {
    return std::strerror(error);
}

void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Points the link at the terminal in one step (a new link renamed over the old one), so
// the program never finds the path missing while a concentrator is being replugged. An
// existing file that is not a symbolic link is left alone.
int PlaceLink(const std::string& strLink, const std::string& strTarget, std::string& strError) {
    namespace fs = std::filesystem;
    const fs::path link(strLink);
    std::error_code ec;
    if (link.has_parent_path())
        fs::create_directories(link.parent_path(), ec);
    if (ec) {
        strError = "cannot create the folder of " + strLink + ": " + ec.message();
        return ec.value();
    }
    struct stat st {};
    if (::lstat(strLink.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        strError = strLink + " exists and is not a symbolic link; it is left alone";
        return EEXIST;
    }
    const std::string strTemporary = strLink + ".orvex-sim-" + std::to_string(::getpid());
    ::unlink(strTemporary.c_str());
    if (::symlink(strTarget.c_str(), strTemporary.c_str()) != 0 ||
        ::rename(strTemporary.c_str(), strLink.c_str()) != 0) {
        const int error = errno;
        ::unlink(strTemporary.c_str());
        strError = "cannot create the link " + strLink + ": " + ErrorText(error);
        return error;
    }
    return 0;
}

// Removes the link only while it still points at this terminal.
void RemoveLink(const std::string& strLink, const std::string& strTarget) {
    std::error_code ec;
    if (std::filesystem::read_symlink(strLink, ec) == strTarget && !ec)
        ::unlink(strLink.c_str());
}

std::string Printable(std::string_view bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            text.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        }
    }
    return text;
}

// The trace shows a reply's text, without the frame around it; a memory block is shown
// by its number only.
std::string ReplyForTrace(char code, const std::string& text) {
    if (code == CMD_GET_LOG_RECORD) {
        const std::size_t at = text.find(';');
        return std::string(1, code) + text.substr(0, at + 1) + "[135-byte block]";
    }
    return std::string(1, code) + Printable(text);
}

} // namespace

CConcentratorSim::CConcentratorSim(std::string strLinkPath, const DeviceConfig& config,
                                   std::int64_t nClock, CSimClock& clock, double dClimateOrigin)
    : m_strLinkPath(std::move(strLinkPath)),
      m_strName(std::filesystem::path(m_strLinkPath).filename().string()), m_clock(clock),
      m_model(config, nClock, clock.Now(), dClimateOrigin) {}

int CConcentratorSim::Start(std::string& strError) {
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        const int error = errno;
        strError = "cannot create an event descriptor: " + ErrorText(error);
        return error;
    }
    if (const int error = OpenTerminal(strError)) {
        CloseFd(m_wakeFd);
        return error;
    }
    try {
        m_thread = std::thread([this] { Serve(); });
    } catch (const std::system_error& e) {
        strError = std::string("cannot start its thread: ") + e.what();
        CloseTerminal();
        CloseFd(m_wakeFd);
        return e.code().value();
    }
    std::lock_guard lock(m_mutex);
    m_bRunning = true;
    return 0;
}

void CConcentratorSim::Stop() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_bRunning)
            return;
        m_bStop = true;
        m_bInterrupt = true;
    }
    Wake();
    m_thread.join();
    CloseFd(m_wakeFd);
    std::lock_guard lock(m_mutex);
    m_bRunning = false;
    // Nobody waits for a control request that will never run.
    m_nControlDone = m_nControlAsked;
    m_cvControl.notify_all();
}

std::string CConcentratorSim::SlavePath() const {
    std::lock_guard lock(m_mutex);
    return m_strSlavePath;
}

void CConcentratorSim::Unplug(std::optional<std::chrono::milliseconds> replugAfter) {
    RequestControl({true, replugAfter});
}

void CConcentratorSim::Replug() {
    RequestControl({false, std::nullopt});
}

void CConcentratorSim::RequestControl(const ControlRequest& request) {
    std::unique_lock lock(m_mutex);
    if (!m_bRunning || m_bStop)
        return;
    m_control.push_back(request);
    const std::uint64_t nTicket = ++m_nControlAsked;
    // An unplug cuts short a reply being delayed or sent; a replug waits for it.
    if (request.bUnplug)
        m_bInterrupt = true;
    Wake();
    m_cvControl.wait(lock, [&] { return m_nControlDone >= nTicket; });
}

void CConcentratorSim::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

int CConcentratorSim::OpenTerminal(std::string& strError) {
    if (const int error = m_pty.Open()) {
        strError = "cannot open a pseudo-terminal: " + ErrorText(error);
        return error;
    }
    const std::string strSlave = m_pty.SlavePath();
    // Our own descriptor of the terminal's other side keeps it alive while the program has
    // the port closed, so the master never sees a hang-up and the terminal keeps its
    // settings.
    m_slaveFd = ::open(strSlave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_slaveFd < 0) {
        const int error = errno;
        strError = "cannot open the terminal " + strSlave + ": " + ErrorText(error);
        CloseTerminal();
        return error;
    }
    // Watching the opens and closes of the terminal tells when the program lets it go.
    m_nOpeners = 0;
    m_watchFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watchFd < 0 || ::inotify_add_watch(m_watchFd, strSlave.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        PrintError(m_strName + ": cannot watch " + strSlave + " (" + ErrorText(errno) +
                   "); once the program closes the port, only root can open it again");
        CloseFd(m_watchFd);
    }
    int error;
    if ((error = PlaceLink(m_strLinkPath, strSlave, strError)) != 0) {
        CloseTerminal();
        return error;
    }
    std::lock_guard lock(m_mutex);
    m_strSlavePath = strSlave;
    return 0;
}

void CConcentratorSim::CloseTerminal() {
    {
        // Unplugged before the line goes dead: whoever sees the line fail sees no terminal.
        std::lock_guard lock(m_mutex);
        m_strSlavePath.clear();
    }
    if (m_pty.IsOpen())
        RemoveLink(m_strLinkPath, m_pty.SlavePath());
    CloseFd(m_watchFd);
    CloseFd(m_slaveFd);
    m_pty.Close();
}

void CConcentratorSim::Plug() {
    std::string strError;
    if (OpenTerminal(strError) != 0)
        PrintError(m_strName + ": " + strError);
}

bool CConcentratorSim::RunControl(CRequestReceiver& rx) {
    std::vector<ControlRequest> requests;
    {
        std::lock_guard lock(m_mutex);
        if (m_bStop)
            return true;
        requests.swap(m_control);
        DrainWake();
        m_bInterrupt = false;
    }
    for (const ControlRequest& request : requests) {
        if (request.bUnplug) {
            PullCable(request.replugAfter);
            rx = CRequestReceiver();
        } else {
            m_replugAt.reset();
            if (!m_pty.IsOpen())
                Plug();
        }
    }
    if (!requests.empty()) {
        std::lock_guard lock(m_mutex);
        m_nControlDone += requests.size();
        m_cvControl.notify_all();
    }
    return false;
}

void CConcentratorSim::PullCable(std::optional<std::chrono::milliseconds> replugAfter) {
    if (m_pty.IsOpen())
        CloseTerminal();
    m_replugAt.reset();
    if (replugAfter)
        m_replugAt = Steady::now() + *replugAfter;
}

void CConcentratorSim::Serve() {
    CRequestReceiver rx;
    while (!RunControl(rx)) {
        pollfd fds[3] = {{m_wakeFd, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
        if (m_pty.IsOpen()) {
            fds[1].fd = m_pty.MasterFd();
            fds[2].fd = m_watchFd;
        }
        int nTimeout = -1;
        if (m_replugAt) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*m_replugAt - Steady::now());
            nTimeout = static_cast<int>(std::max<long long>(0, left.count()));
        }
        if (::poll(fds, 3, nTimeout) < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            PrintError(m_strName + ": stops serving: " + ErrorText(errno));
            break;
        }
        if (fds[0].revents & POLLIN)
            DrainWake();
        if (m_replugAt && Steady::now() >= *m_replugAt) {
            m_replugAt.reset();
            Plug();
            continue;
        }
        // Requests first, then the opens and closes: a reply to a program that has already
        // closed the port is then flushed with the rest of what it left behind.
        if (fds[1].revents & POLLIN) {
            ReadRequests(rx);
        } else if (fds[1].revents & (POLLHUP | POLLERR)) {
            // Not expected while our own descriptor holds the other side; a fresh terminal
            // is better than a loop that never waits.
            PrintError(m_strName + ": the terminal hung up; making a new one");
            CloseTerminal();
            Plug();
            continue;
        }
        if (fds[2].revents & POLLIN)
            ProcessTerminalEvents(rx);
    }
    if (m_pty.IsOpen())
        CloseTerminal();
}

void CConcentratorSim::ReadRequests(CRequestReceiver& rx) {
    std::uint8_t buffer[256];
    const ssize_t n = ::read(m_pty.MasterFd(), buffer, sizeof buffer);
    if (n <= 0)
        return;
    // A request may pull the cable (fault unplug): what follows it is lost with the line.
    for (ssize_t i = 0; i < n && !m_bInterrupt && m_pty.IsOpen(); ++i) {
        if (rx.Feed(buffer[i]) == CRequestReceiver::REQ_COMPLETE)
            Respond(rx.Request());
    }
    if (!m_pty.IsOpen())
        rx = CRequestReceiver();
}

void CConcentratorSim::ProcessTerminalEvents(CRequestReceiver& rx) {
    alignas(inotify_event) char buffer[4096];
    const ssize_t n = ::read(m_watchFd, buffer, sizeof buffer);
    bool bClosed = false;
    for (ssize_t at = 0; at < n;) {
        const auto* pEvent = reinterpret_cast<const inotify_event*>(buffer + at);
        if (pEvent->mask & IN_OPEN)
            ++m_nOpeners;
        if (pEvent->mask & IN_CLOSE) {
            m_nOpeners = std::max(0, m_nOpeners - 1);
            bClosed = true;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + pEvent->len);
    }
    if (!bClosed || m_nOpeners > 0)
        return;
    // The program has let the port go. Its exclusive claim on the terminal would outlive
    // it, because our own descriptor keeps the terminal open, and would refuse its next
    // open (for anyone but root): lift it. Replies nobody read and a half-received request
    // go as well, as they would on a line nobody listens to.
    ::ioctl(m_slaveFd, TIOCNXCL);
    ::tcflush(m_slaveFd, TCIFLUSH);
    rx = CRequestReceiver();
}

std::optional<std::string>
CConcentratorSim::BuildReply(const DeviceRequest& request, std::chrono::milliseconds& delay,
                             bool& bPace, std::string& strTrace, bool& bUnplug,
                             std::optional<std::chrono::milliseconds>& replugAfter) {
    std::lock_guard lock(m_mutex);
    strTrace = "> " + std::string(1, request.code) + Printable(request.text);
    if ((bUnplug = m_faults.TakeUnplug(request.code, replugAfter))) {
        strTrace += "  (unplugged)";
        return std::nullopt;
    }
    if (m_faults.TakeSilence(Steady::now())) {
        strTrace += "  (silent)";
        return std::nullopt;
    }
    std::optional<DeviceReply> reply = m_model.Handle(request, m_clock.Now());
    if (!reply) {
        strTrace += "  (no reply)";
        return std::nullopt;
    }
    std::string strNotes;
    if (reply->code == CMD_GET_LOG_RECORD && m_faults.TakeBadCheckWord()) {
        // The check word is the last two bytes of the block; change it so that it is
        // neither right nor the 0 that the program takes without checking.
        std::string& text = reply->text;
        const std::size_t n = text.size();
        const unsigned check =
            static_cast<unsigned char>(text[n - 2]) | static_cast<unsigned char>(text[n - 1]) << 8;
        unsigned bad = check ^ 0x0101;
        if (bad == 0)
            bad = check ^ 0x0202;
        text[n - 2] = static_cast<char>(bad & 0xFF);
        text[n - 1] = static_cast<char>(bad >> 8);
        strNotes += " (bad check word)";
    }
    char code = reply->code;
    if (m_faults.TakeWrongCode()) {
        // The lower-case letter (or '{' for '['): no command of the catalogue uses it.
        code = static_cast<char>(code ^ 0x20);
        strNotes += " (wrong code letter)";
    }
    const bool bBreak = m_faults.TakeBrokenChecksum();
    if (bBreak)
        strNotes += " (broken checksum)";
    delay = m_faults.Delay();
    bPace = m_faults.Pacing();
    strTrace += "\n" + m_strName + " < " + ReplyForTrace(code, reply->text) + strNotes;
    return EncodeReply(code, reply->text, bBreak);
}

void CConcentratorSim::Respond(const DeviceRequest& request) {
    std::chrono::milliseconds delay{0};
    bool bPace = false;
    std::string strTrace;
    bool bUnplug = false;
    std::optional<std::chrono::milliseconds> replugAfter;
    const std::optional<std::string> frame =
        BuildReply(request, delay, bPace, strTrace, bUnplug, replugAfter);
    // Printed outside the lock: a stalled standard output must not hold the device.
    if (m_bTrace)
        PrintOut(m_strName + " " + strTrace);
    // ESC, code, text, ';', two digits and CR went over the line too.
    m_nLineBytes += request.text.size() + 6;
    if (bUnplug)
        PullCable(replugAfter);
    if (!frame)
        return;
    // At the real line speed the request itself took its bytes' time to arrive: the pseudo-
    // terminal delivered it at once, so that time passes here before the reply.
    if (bPace)
        delay += std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::nanoseconds((request.text.size() + 6) * BYTE_NANOSECONDS));
    // Unplugged or stopped while waiting: the reply is never sent.
    if (delay.count() > 0 && WaitInterrupted(Steady::now() + delay))
        return;
    m_nLineBytes += frame->size();
    WriteReply(*frame, bPace);
}

void CConcentratorSim::DrainWake() {
    // The serving loop looks at the control requests on every turn, so a wake-up taken
    // here is never lost.
    std::uint64_t count;
    [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &count, sizeof count);
}

bool CConcentratorSim::WaitInterrupted(Steady::time_point deadline) {
    while (!m_bInterrupt) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Steady::now());
        if (left.count() <= 0)
            return false;
        pollfd pfd{m_wakeFd, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(left.count())) > 0)
            DrainWake();
    }
    return true;
}

bool CConcentratorSim::WriteBytes(const char* pData, std::size_t nLength) {
    while (nLength > 0) {
        const ssize_t n = ::write(m_pty.MasterFd(), pData, nLength);
        if (n > 0) {
            pData += n;
            nLength -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // The terminal's buffer is full: wait until it drains or we are interrupted.
        pollfd fds[2] = {{m_pty.MasterFd(), POLLOUT, 0}, {m_wakeFd, POLLIN, 0}};
        ::poll(fds, 2, -1);
        if (fds[1].revents & POLLIN)
            DrainWake();
        if (m_bInterrupt)
            return false;
    }
    return true;
}

void CConcentratorSim::WriteReply(const std::string& frame, bool bPace) {
    if (!bPace) {
        WriteBytes(frame.data(), frame.size());
        return;
    }
    // At the real line speed each byte leaves one byte time after the previous one;
    // absolute deadlines keep the pace from drifting.
    timespec next{};
    ::clock_gettime(CLOCK_MONOTONIC, &next);
    for (char c : frame) {
        if (m_bInterrupt || !WriteBytes(&c, 1))
            return;
        next.tv_nsec += BYTE_NANOSECONDS;
        if (next.tv_nsec >= 1'000'000'000L) {
            next.tv_nsec -= 1'000'000'000L;
            ++next.tv_sec;
        }
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
    }
}
