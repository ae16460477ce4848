#pragma once
// A concentrator played by a test: it reads request frames on the master side of a
// pseudo-terminal and answers each with whatever the test's responder returns. A gate lets a
// test hold the replies back until it says so.

#include "PseudoTerminal.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// A reply frame with a correct checksum, as the simulated device sends it.
std::string ReplyFrame(char cCode, std::string_view text);
// The same with a checksum that is one off.
std::string BrokenReplyFrame(char cCode, std::string_view text);

class CScriptedPeer {
public:
    // Gets a request as code letter and text (ESC, checksum and CR removed, "!" for a frame
    // with a bad checksum) and returns the bytes to send back, possibly none.
    using Responder = std::function<std::string(const std::string& request)>;

    explicit CScriptedPeer(CPseudoTerminal& pty) : m_pty(pty) {}
    ~CScriptedPeer() { Stop(); }

    // Starts answering afresh: earlier requests are forgotten. Open the slave side first:
    // while nobody holds it the master reads as hung up, and the peer ends.
    void Start(Responder responder, bool bGateOpen = true);
    void Stop();
    void OpenGate();

    std::vector<std::string> Requests() const;
    // Waits until at least n requests have arrived; false after five seconds.
    bool WaitForRequests(std::size_t n) const;

private:
    void Run();
    void HandleRequest(const std::string& request);

    CPseudoTerminal& m_pty;
    Responder m_responder;
    std::thread m_thread;
    int m_stopFd = -1;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    std::vector<std::string> m_requests;
    bool m_bGateOpen = true;
    bool m_bStopping = false;
};
