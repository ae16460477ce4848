/*
 * Answers requests on a worker thread. Run waits for terminal input or the stop event, assembles
 * frames byte by byte and passes each to HandleRequest, which records it, waits at the gate and
 * writes the responder's reply. One mutex guards the requests and both flags, and one condition
 * variable wakes tests waiting for requests as well as a worker held at the gate.
 */
#include "ScriptedPeer.h"

#include "DeviceFrame.h"

#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

std::string ReplyFrame(char cCode, std::string_view text) {
    return EncodeReply(cCode, text);
}

std::string BrokenReplyFrame(char cCode, std::string_view text) {
    return EncodeReply(cCode, text, true);
}

// Call Stop before starting again, even if the worker has ended by itself: assigning to a joinable
// std::thread terminates the process. The fields need no lock here because the worker does not
// exist yet.
void CScriptedPeer::Start(Responder responder, bool bGateOpen) {
    m_responder = std::move(responder);
    m_requests.clear();
    m_bGateOpen = bGateOpen;
    m_bStopping = false;
    m_stopFd = eventfd(0, EFD_CLOEXEC);
    m_thread = std::thread(&CScriptedPeer::Run, this);
}

void CScriptedPeer::Stop() {
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_bStopping = true;
    }
    // The worker may be held at the gate or blocked in poll, so both are woken: this reaches the
    // first, the event descriptor the second.
    m_cv.notify_all();
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(m_stopFd, &one, sizeof one);
    m_thread.join();
    // Closed only after the join, since the worker polls this descriptor until it returns.
    close(m_stopFd);
    m_stopFd = -1;
}

void CScriptedPeer::OpenGate() {
    {
        std::lock_guard lock(m_mutex);
        m_bGateOpen = true;
    }
    m_cv.notify_all();
}

std::vector<std::string> CScriptedPeer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool CScriptedPeer::WaitForRequests(std::size_t n) const {
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::seconds(5), [&] { return m_requests.size() >= n; });
}

void CScriptedPeer::Run() {
    CRequestReceiver receiver;
    for (;;) {
        pollfd fds[2] = {{m_pty.MasterFd(), POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 || fds[1].revents != 0)
            return;
        std::uint8_t buffer[256];
        const ssize_t n = read(m_pty.MasterFd(), buffer, sizeof buffer);
        if (n <= 0)
            return; // the terminal was closed under us
        // One read may bring part of a frame or several frames; the receiver lives outside the
        // loop and carries an unfinished one over to the next read.
        for (ssize_t i = 0; i < n; ++i) {
            switch (receiver.Feed(buffer[i])) {
            case CRequestReceiver::REQ_COMPLETE:
                HandleRequest(receiver.Request().code + receiver.Request().text);
                break;
            case CRequestReceiver::REQ_DROPPED:
                HandleRequest("!");
                break;
            case CRequestReceiver::REQ_MORE:
                break;
            }
        }
    }
}

void CScriptedPeer::HandleRequest(const std::string& request) {
    std::string reply;
    {
        std::unique_lock lock(m_mutex);
        m_requests.push_back(request);
        m_cv.notify_all();
        // The wait releases the mutex, so a test can read the requests and open the gate while the
        // reply is held back.
        m_cv.wait(lock, [this] { return m_bGateOpen || m_bStopping; });
        if (m_bStopping)
            return;
    }
    // Called without the lock, so a responder may itself use Requests or OpenGate.
    reply = m_responder(request);
    if (!reply.empty())
        m_pty.Write(reply.data(), reply.size());
}
