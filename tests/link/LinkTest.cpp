#include "PseudoTerminal.h"
#include "ScriptedPeer.h"
#include "link/ProtocolLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A link whose only command is 'Z'; the reply text lands in the request's data. A test may
// hold the reader between writing the data and posting the outcome.
class CTestLink : public CProtocolLink {
public:
    std::function<void()> m_fnDecoded; // set before the first request

protected:
    LinkStatus HandleReply(CLinkRequest& request, const char* pFrame,
                           std::size_t nLength) override {
        if (pFrame[0] != 'Z')
            return PostStatus(&request, {LS_OK, 0}, nullptr, false);
        *static_cast<std::string*>(request.m_pData) = std::string(pFrame + 1, nLength - 1);
        if (m_fnDecoded)
            m_fnDecoded();
        return PostStatus(&request, {LS_OK, 0});
    }
};

void SendZ(CLink& link, CLinkRequest&) {
    static_cast<CProtocolLink&>(link).SendFrame(CommandRecord('Z'), false);
}

// Sends the request's data as the text, as the command catalogue's set commands send the
// record that their reply handlers write back.
void SendZWithData(CLink& link, CLinkRequest& request) {
    static_cast<CProtocolLink&>(link).SendFrame(
        CommandRecord('Z', *static_cast<std::string*>(request.m_pData)), false);
}

// One status record as the caller sees it.
struct Seen {
    std::int32_t code;
    std::int32_t kind;
    std::int32_t percent;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "{" << s.code << "," << s.kind << "," << s.percent << "}";
}

const Seen STARTED{LS_PROGRESS, PK_STARTED, 100};
const Seen WAITING{LS_PROGRESS, PK_WAITING, 100};
Seen Retry(std::int32_t percent) {
    return {LS_PROGRESS, PK_RETRY, percent};
}
Seen Final(std::int32_t code) {
    return {code, 0, 100};
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_pty.Open(), 0);
        ASSERT_EQ(m_link.OpenLink(m_pty.SlavePath().c_str()), (LinkStatus{LS_OK, 0}));
    }

    void TearDown() override {
        m_peer.Stop();
        m_link.Close();
    }

    // A request for 'Z' with a short time-out, so that silence costs little.
    void Prepare(CLinkRequest& request, std::string& reply, unsigned nTimeoutMs = 100) {
        ASSERT_EQ(request.Create().code, LS_OK);
        request.m_nMaxAttempts = 4;
        request.m_nReplyTimeoutMs = nTimeoutMs;
        request.m_pfnSend = SendZ;
        request.m_pData = &reply;
    }

    // Reads statuses until the final one.
    std::vector<Seen> ReadAll(CLinkRequest& request) {
        std::vector<Seen> seen;
        for (;;) {
            StatusInfo info;
            const LinkStatus status = m_link.NextStatus(request, &info);
            seen.push_back({status.code, info.kind, info.percent});
            if (status.code != LS_PROGRESS)
                return seen;
        }
    }

    CPseudoTerminal m_pty;
    CTestLink m_link;
    CScriptedPeer m_peer{m_pty};
};

TEST_F(LinkTest, ReplyCompletesTheRequest) {
    m_peer.Start([](const std::string&) { return ReplyFrame('Z', "ORVEX v1.20"); });
    CLinkRequest request;
    std::string reply;
    Prepare(request, reply, 2000);
    ASSERT_EQ(m_link.Submit(request).code, LS_OK);
    EXPECT_EQ(ReadAll(request), (std::vector<Seen>{STARTED, Final(LS_OK)}));
    EXPECT_EQ(reply, "ORVEX v1.20");

    // The same request serves the next command.
    reply.clear();
    ASSERT_EQ(m_link.Submit(request).code, LS_OK);
    EXPECT_EQ(ReadAll(request), (std::vector<Seen>{STARTED, Final(LS_OK)}));
    EXPECT_EQ(reply, "ORVEX v1.20");
    EXPECT_EQ(m_peer.Requests(), (std::vector<std::string>{"Z", "Z"}));
}

// The reply is decoded just as its attempt times out: the reader has written the caller's
// data and not yet posted the outcome when the worker's wait runs out. The worker must not
// read that data to send the request again meanwhile (ThreadSanitizer reports the race), and
// a reply in hand is not asked for again.
TEST_F(LinkTest, ReplyDecodedAsItsAttemptTimesOutEndsTheRequest) {
    std::mutex mutex;
    std::condition_variable requestSeen;
    std::size_t nRequests = 0;
    m_peer.Start([&](const std::string&) {
        {
            std::lock_guard lock(mutex);
            ++nRequests;
        }
        requestSeen.notify_all();
        return ReplyFrame('Z', "ORVEX v1.20");
    });
    // Held well past the time-out, or until the request has gone out again.
    m_link.m_fnDecoded = [&] {
        std::unique_lock lock(mutex);
        requestSeen.wait_for(lock, 1s, [&] { return nRequests > 1; });
    };
    CLinkRequest request;
    std::string reply;
    Prepare(request, reply, 50);
    request.m_pfnSend = SendZWithData;
    ASSERT_EQ(m_link.Submit(request).code, LS_OK);
    EXPECT_EQ(ReadAll(request), (std::vector<Seen>{STARTED, Final(LS_OK)}));
    EXPECT_EQ(reply, "ORVEX v1.20");
    m_peer.Stop();
    EXPECT_EQ(m_peer.Requests(), std::vector<std::string>{"Z"});
}

struct FailureCase {
    const char* name;
    CScriptedPeer::Responder responder;
    std::vector<Seen> expected;
    std::size_t requestsSent;
};

TEST_F(LinkTest, FailedAttemptsAreRetriedUpToTheLimit) {
    const std::vector<Seen> allRetries{STARTED,   Retry(25),  Retry(50),
                                       Retry(75), Retry(100), Final(LS_NO_RESPONSE)};
    int nCalls = 0;
    const FailureCase cases[] = {
        {"silence", [](const std::string&) { return std::string(); }, allRetries, 4},
        {"wrong code letter", [](const std::string&) { return ReplyFrame('Q', "1"); }, allRetries,
         4},
        {"broken frames",
         [](const std::string&) { return BrokenReplyFrame('Z', "1"); },
         {STARTED, Retry(25), Retry(50), Retry(75), Retry(100), Final(LS_DATA_ERROR)},
         4},
        {"one broken frame, then a good one",
         [&nCalls](const std::string&) {
             return ++nCalls == 1 ? BrokenReplyFrame('Z', "1") : ReplyFrame('Z', "1");
         },
         {STARTED, Retry(25), Final(LS_OK)},
         2},
        {"silence, then a broken frame: the last failure names the outcome",
         [&nCalls](const std::string&) {
             return ++nCalls == 4 ? BrokenReplyFrame('Z', "1") : std::string();
         },
         {STARTED, Retry(25), Retry(50), Retry(75), Retry(100), Final(LS_DATA_ERROR)},
         4},
    };
    for (const FailureCase& c : cases) {
        nCalls = 0;
        m_peer.Start(c.responder);
        CLinkRequest request;
        std::string reply;
        Prepare(request, reply);
        ASSERT_EQ(m_link.Submit(request).code, LS_OK);
        EXPECT_EQ(ReadAll(request), c.expected) << c.name;
        m_peer.Stop();
        EXPECT_EQ(m_peer.Requests().size(), c.requestsSent) << c.name;
    }
}

TEST_F(LinkTest, SecondCallerWaitsWhileTheFirstIsOnTheLine) {
    m_peer.Start([](const std::string&) { return ReplyFrame('Z', "1"); }, false);
    CLinkRequest first, second;
    std::string reply1, reply2;
    Prepare(first, reply1, 5000);
    Prepare(second, reply2, 5000);

    ASSERT_EQ(m_link.Submit(first).code, LS_OK);
    ASSERT_TRUE(m_peer.WaitForRequests(1));
    ASSERT_EQ(m_link.Submit(second).code, LS_OK);
    StatusInfo info;
    EXPECT_EQ(m_link.NextStatus(second, &info).code, LS_PROGRESS);
    EXPECT_EQ(info.kind, PK_WAITING);

    m_peer.OpenGate();
    EXPECT_EQ(ReadAll(first), (std::vector<Seen>{STARTED, Final(LS_OK)}));
    EXPECT_EQ(ReadAll(second), (std::vector<Seen>{STARTED, Final(LS_OK)}));
}

TEST_F(LinkTest, SubmitBlocksWhileFourRequestsAreQueued) {
    m_peer.Start([](const std::string&) { return ReplyFrame('Z', "1"); }, false);
    CLinkRequest requests[6];
    std::string replies[6];
    for (int i = 0; i < 6; ++i)
        Prepare(requests[i], replies[i], 5000);

    ASSERT_EQ(m_link.Submit(requests[0]).code, LS_OK);
    ASSERT_TRUE(m_peer.WaitForRequests(1)); // on the line
    for (int i = 1; i <= 4; ++i)
        ASSERT_EQ(m_link.Submit(requests[i]).code, LS_OK);
    auto sixth = std::async(std::launch::async, [&] { return m_link.Submit(requests[5]); });
    EXPECT_EQ(sixth.wait_for(200ms), std::future_status::timeout);

    m_peer.OpenGate();
    ASSERT_EQ(sixth.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(sixth.get().code, LS_OK);
    for (CLinkRequest& request : requests)
        EXPECT_EQ(ReadAll(request).back(), Final(LS_OK));
    EXPECT_EQ(m_peer.Requests().size(), 6u);
}

TEST_F(LinkTest, CancelEndsTheRequestWithoutAnotherAttempt) {
    m_peer.Start([](const std::string&) { return ReplyFrame('Z', "1"); }, false);
    CLinkRequest request;
    std::string reply;
    Prepare(request, reply, 5000);
    ASSERT_EQ(m_link.Submit(request).code, LS_OK);
    ASSERT_TRUE(m_peer.WaitForRequests(1));

    EXPECT_EQ(m_link.Cancel(request).code, LS_OK);
    EXPECT_EQ(ReadAll(request), (std::vector<Seen>{STARTED, Final(LS_CANCELLED)}));
    EXPECT_EQ(reply, "");
    // The late reply finds no request in progress and is dropped.
    m_peer.OpenGate();
    EXPECT_EQ(m_peer.Requests().size(), 1u);

    // A cancel after the outcome changes nothing.
    ASSERT_EQ(m_link.Submit(request).code, LS_OK);
    EXPECT_EQ(ReadAll(request), (std::vector<Seen>{STARTED, Final(LS_OK)}));
    EXPECT_EQ(m_link.Cancel(request).code, LS_NO_REQUEST);
    EXPECT_EQ(reply, "1");
}

// A request queued behind one whose device stays silent ends at once when cancelled, while
// the one ahead is still on its first attempt, and never goes out.
TEST_F(LinkTest, CancelOfAQueuedRequestEndsItBeforeTheOneAheadEnds) {
    m_peer.Start([](const std::string&) { return ReplyFrame('Z', "1"); }, false);
    CLinkRequest ahead, queued, later;
    std::string replyAhead, replyQueued, replyLater;
    Prepare(ahead, replyAhead, 2500);
    Prepare(queued, replyQueued, 2500);
    Prepare(later, replyLater, 2500);
    ASSERT_EQ(m_link.Submit(ahead).code, LS_OK);
    ASSERT_TRUE(m_peer.WaitForRequests(1));
    ASSERT_EQ(m_link.Submit(queued).code, LS_OK);

    EXPECT_EQ(m_link.Cancel(queued).code, LS_OK);
    EXPECT_EQ(ReadAll(queued), std::vector<Seen>{Final(LS_CANCELLED)});
    EXPECT_EQ(m_link.Cancel(queued).code, LS_NO_REQUEST);

    // The worker passes over the place the cancelled request left and serves the next one.
    ASSERT_EQ(m_link.Submit(later).code, LS_OK);
    m_peer.OpenGate();
    EXPECT_EQ(ReadAll(ahead), (std::vector<Seen>{STARTED, Final(LS_OK)}));
    EXPECT_EQ(ReadAll(later), (std::vector<Seen>{STARTED, Final(LS_OK)}));
    EXPECT_EQ(m_peer.Requests().size(), 2u);
    EXPECT_EQ(replyQueued, "");

    // Handed back whole: it serves the next command.
    ASSERT_EQ(m_link.Submit(queued).code, LS_OK);
    EXPECT_EQ(ReadAll(queued), (std::vector<Seen>{STARTED, Final(LS_OK)}));
    EXPECT_EQ(replyQueued, "1");
}

TEST_F(LinkTest, CloseEndsTheRequestOnTheLineAndRefusesLaterOnes) {
    m_peer.Start([](const std::string&) { return std::string(); }, false);
    CLinkRequest request;
    std::string reply;
    Prepare(request, reply, 60000);
    ASSERT_EQ(m_link.Submit(request).code, LS_OK);
    ASSERT_TRUE(m_peer.WaitForRequests(1));

    auto seen = std::async(std::launch::async, [&] { return ReadAll(request); });
    EXPECT_EQ(m_link.Close().code, LS_OK); // returns once the worker and reader have ended
    EXPECT_EQ(seen.get(), (std::vector<Seen>{STARTED, Final(LS_CLOSED)}));

    EXPECT_EQ(m_link.Submit(request), (LinkStatus{LS_CLOSED, 0}));
    EXPECT_EQ(ReadAll(request), std::vector<Seen>{Final(LS_CLOSED)});
}

TEST_F(LinkTest, CloseWhileTheWorkerTakesARequestEndsItWithoutSending) {
    // The worker has taken the request but not yet made it current: a close in that window
    // finds nothing on the line, and the request must still end at once instead of going
    // out on the closed port. A full status ring holds the worker there: it stores the
    // record of the request's start first.
    CLinkRequest request;
    std::string reply;
    Prepare(request, reply, 1000);
    static std::atomic<int> nSent;
    nSent = 0;
    request.m_pfnSend = [](CLink&, CLinkRequest&) { ++nSent; };
    const StatusInfo transfer{PK_TRANSFER, 50, {}};
    for (int i = 0; i < CLinkRequest::REQ_RING_SIZE; ++i)
        ASSERT_EQ(m_link.PostStatus(&request, {LS_PROGRESS, 0}, &transfer).code, LS_OK);
    ASSERT_EQ(m_link.Submit(request).code, LS_OK);
    // Four more fill the queue; the last Submit returns only once the worker has taken the
    // first request off it.
    CLinkRequest queued[CLink::LINK_QUEUE_SIZE];
    std::string replies[CLink::LINK_QUEUE_SIZE];
    for (int i = 0; i < CLink::LINK_QUEUE_SIZE; ++i) {
        Prepare(queued[i], replies[i], 1000);
        ASSERT_EQ(m_link.Submit(queued[i]).code, LS_OK);
    }

    // The worker may go on only once the link is stopping.
    auto closed = std::async(std::launch::async, [&] { return m_link.Close(); });
    while (!m_link.IsStopping())
        std::this_thread::yield();

    // The filler records, the start (unless the worker had not yet looked at the stopping
    // flag when the close began) and the end, with no attempt in between.
    std::vector<Seen> seen = ReadAll(request);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.back(), Final(LS_CLOSED));
    seen.pop_back();
    if (seen.back() == STARTED)
        seen.pop_back();
    EXPECT_EQ(seen, std::vector<Seen>(CLinkRequest::REQ_RING_SIZE, {LS_PROGRESS, PK_TRANSFER, 50}));
    EXPECT_EQ(closed.get().code, LS_OK);
    EXPECT_EQ(nSent, 0);
    for (CLinkRequest& other : queued)
        EXPECT_EQ(ReadAll(other), std::vector<Seen>{Final(LS_CLOSED)});
}

TEST_F(LinkTest, CloseWithAFullQueueEndsEveryRequest) {
    m_peer.Start([](const std::string&) { return std::string(); }, false);
    CLinkRequest requests[5];
    std::string replies[5];
    for (auto i = 0; i < 5; ++i)
        Prepare(requests[i], replies[i], 60000);
    ASSERT_EQ(m_link.Submit(requests[0]).code, LS_OK);
    ASSERT_TRUE(m_peer.WaitForRequests(1));
    for (int i = 1; i < 5; ++i)
        ASSERT_EQ(m_link.Submit(requests[i]).code, LS_OK);

    EXPECT_EQ(m_link.Close().code, LS_OK);
    for (CLinkRequest& request : requests)
        EXPECT_EQ(ReadAll(request).back(), Final(LS_CLOSED));
    EXPECT_EQ(m_peer.Requests().size(), 1u);
}

// The device goes while a request waits for its reply: that request and every later one end
// at once with the port's error instead of waiting out their attempts (a minute each here).
TEST_F(LinkTest, UnpluggedDeviceEndsTheRequestOnTheLineAndEveryLaterOne) {
    m_peer.Start([](const std::string&) { return std::string(); });
    CLinkRequest request;
    std::string reply;
    Prepare(request, reply, 60000);
    ASSERT_EQ(m_link.Submit(request).code, LS_OK);
    ASSERT_TRUE(m_peer.WaitForRequests(1));
    m_peer.Stop();
    m_pty.Close();
    EXPECT_EQ(ReadAll(request), (std::vector<Seen>{STARTED, Final(LS_PORT_ERROR)}));
    EXPECT_EQ(m_link.LineFailure(), (LinkStatus{LS_PORT_ERROR, EIO}));

    ASSERT_EQ(m_link.Submit(request).code, LS_OK);
    EXPECT_EQ(ReadAll(request), (std::vector<Seen>{STARTED, Final(LS_PORT_ERROR)}));
}

// The owner lets the failed port go and opens the device again (a new terminal, as a
// replugged adapter is): the link serves again without being closed.
TEST_F(LinkTest, ReopenedPortServesAgain) {
    m_pty.Close();
    CLinkRequest request;
    std::string reply;
    Prepare(request, reply, 60000);
    ASSERT_EQ(m_link.Submit(request).code, LS_OK);
    EXPECT_EQ(ReadAll(request).back(), Final(LS_PORT_ERROR));
    m_link.ReleasePort({LS_PORT_ERROR, EIO});

    // A device that is not there yet keeps the line failed, with its own error.
    EXPECT_EQ(m_link.ReopenPort("/dev/orvex-no-such-port"), (LinkStatus{LS_PORT_ERROR, ENOENT}));
    EXPECT_EQ(m_link.LineFailure(), (LinkStatus{LS_PORT_ERROR, ENOENT}));

    ASSERT_EQ(m_pty.Open(), 0);
    ASSERT_EQ(m_link.ReopenPort(m_pty.SlavePath().c_str()), (LinkStatus{LS_OK, 0}));
    EXPECT_EQ(m_link.LineFailure(), (LinkStatus{LS_OK, 0}));
    m_peer.Start([](const std::string&) { return ReplyFrame('Z', "ORVEX v1.20"); });
    ASSERT_EQ(m_link.Submit(request).code, LS_OK);
    EXPECT_EQ(ReadAll(request), (std::vector<Seen>{STARTED, Final(LS_OK)}));
    EXPECT_EQ(reply, "ORVEX v1.20");
}

// A port that works can be let go too (it answered as another device): requests end with the
// reason given, and Close still ends everything in order.
TEST_F(LinkTest, ReleasedPortEndsRequestsWithTheReasonUntilClosed) {
    m_peer.Start([](const std::string&) { return ReplyFrame('Z', "ORVEX v1.20"); });
    m_link.ReleasePort({LS_PORT_ERROR, ENODEV});
    CLinkRequest request;
    std::string reply;
    Prepare(request, reply, 60000);
    ASSERT_EQ(m_link.Submit(request).code, LS_OK);
    EXPECT_EQ(ReadAll(request).back(), Final(LS_PORT_ERROR));
    EXPECT_EQ(m_link.LineFailure(), (LinkStatus{LS_PORT_ERROR, ENODEV}));
    EXPECT_TRUE(m_peer.Requests().empty());

    EXPECT_EQ(m_link.Close().code, LS_OK);
    EXPECT_EQ(m_link.Submit(request).code, LS_CLOSED);
    EXPECT_EQ(ReadAll(request).back(), Final(LS_CLOSED));
}

// The link and request of each case live in the fixture, which is on the heap: a std::mutex
// does not tell ThreadSanitizer when it goes, so a link on the stack would share the locks'
// addresses with the last test's objects, and the tool would see their lock orders as one.
class ProtocolLink : public ::testing::Test {
protected:
    CTestLink m_link;
    CLinkRequest m_request;
};

TEST_F(ProtocolLink, MissingPortReportsThePortError) {
    EXPECT_EQ(m_link.OpenLink("/dev/orvex-no-such-port"), (LinkStatus{LS_PORT_ERROR, ENOENT}));
    EXPECT_FALSE(m_link.IsOpened());
    ASSERT_EQ(m_request.Create().code, LS_OK);
    m_request.m_pfnSend = SendZ;
    EXPECT_EQ(m_link.Submit(m_request).code, LS_CLOSED);
}

// A device missing when the link opens: the link runs without it, every request ends with
// the open's error, and once the device is there the link serves.
TEST_F(ProtocolLink, LinkOpenedWithoutItsPortServesOnceTheDeviceIsThere) {
    EXPECT_EQ(m_link.OpenLink("/dev/orvex-no-such-port"), (LinkStatus{LS_PORT_ERROR, ENOENT}));
    ASSERT_EQ(m_link.OpenLinkWithoutPort({LS_PORT_ERROR, ENOENT}), (LinkStatus{LS_OK, 0}));
    EXPECT_TRUE(m_link.IsOpened());
    ASSERT_EQ(m_request.Create().code, LS_OK);
    std::string reply;
    m_request.m_nReplyTimeoutMs = 60000;
    m_request.m_pfnSend = SendZ;
    m_request.m_pData = &reply;
    auto finalStatus = [&] {
        LinkStatus status;
        do {
            status = m_link.NextStatus(m_request);
        } while (status.code == LS_PROGRESS);
        return status;
    };
    ASSERT_EQ(m_link.Submit(m_request).code, LS_OK);
    EXPECT_EQ(finalStatus(), (LinkStatus{LS_PORT_ERROR, ENOENT}));

    CPseudoTerminal pty;
    ASSERT_EQ(pty.Open(), 0);
    ASSERT_EQ(m_link.ReopenPort(pty.SlavePath().c_str()), (LinkStatus{LS_OK, 0}));
    CScriptedPeer peer(pty);
    peer.Start([](const std::string&) { return ReplyFrame('Z', "ORVEX v1.16"); });
    ASSERT_EQ(m_link.Submit(m_request).code, LS_OK);
    EXPECT_EQ(finalStatus(), (LinkStatus{LS_OK, 0}));
    EXPECT_EQ(reply, "ORVEX v1.16");
    m_link.Close();
    peer.Stop();
}

} // namespace
