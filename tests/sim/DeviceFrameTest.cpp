// The device's side of the frame format against the program's own codec: requests made by
// EncodeFrame must be understood, and replies made by EncodeReply must pass CFrameReceiver.
#include "DeviceFrame.h"

#include "link/Frame.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

std::string Request(char code, const std::string& text) {
    const FrameBytes frame = EncodeFrame(CommandRecord(code, text));
    return std::string(reinterpret_cast<const char*>(frame.data), frame.size);
}

// Feeds a stream and keeps every request completed and the number dropped.
struct Outcome {
    std::vector<std::string> requests; // code followed by text
    int nDropped = 0;
};

Outcome FeedAll(const std::string& stream) {
    CRequestReceiver rx;
    Outcome out;
    for (char c : stream) {
        const auto r = rx.Feed(static_cast<std::uint8_t>(c));
        if (r == CRequestReceiver::REQ_COMPLETE)
            out.requests.push_back(rx.Request().code + rx.Request().text);
        else if (r == CRequestReceiver::REQ_DROPPED)
            ++out.nDropped;
    }
    return out;
}

TEST(CRequestReceiver, TakesWhatTheProgramSendsAndDropsBrokenFrames) {
    const std::string longest(FRAME_MAX_TEXT, '7');
    std::string badSum = Request('Y', "3");
    badSum[badSum.size() - 2] ^= 1;
    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::string> requests;
        int nDropped;
    } cases[] = {
        {"no text", Request('Z', ""), {"Z"}, 0},
        {"fields", Request('C', "2004;05;17;12;30"), {"C2004;05;17;12;30"}, 0},
        {"space as a condition", Request('A', "3; ;0"), {"A3; ;0"}, 0},
        {"longest text", Request('M', longest), {"M" + longest}, 0},
        {"noise first", "junk\r" + Request('K', ""), {"K"}, 0},
        {"ESC restarts", "\x1bY1" + Request('Y', "2"), {"Y2"}, 0},
        {"lower-case digits", "\x1bP15;f2\r", {"P15"}, 0},
        {"wrong checksum", badSum + Request('K', ""), {"K"}, 1},
        {"no separator", "\x1bPx96\r", {}, 1},
        {"not hexadecimal", "\x1bP;9G\r", {}, 1},
        {"longer than a request", "\x1bM" + longest + "xx;00\r", {}, 1},
        {"back to back", Request('D', "") + Request('P', ""), {"D", "P"}, 0},
    };
    for (const Case& c : cases) {
        const Outcome out = FeedAll(c.stream);
        EXPECT_EQ(out.requests, c.requests) << c.name;
        EXPECT_EQ(out.nDropped, c.nDropped) << c.name;
    }
}

// Runs a reply through the program's receiver.
struct Received {
    std::vector<RxResult> results;
    std::string frame;
};

Received Receive(const std::string& bytes, bool bRawBlock) {
    CFrameReceiver rx;
    rx.SetRawBlockReply(bRawBlock);
    Received out;
    for (char c : bytes) {
        const RxResult r = rx.Feed(static_cast<std::uint8_t>(c));
        if (r != RX_MORE)
            out.results.push_back(r);
        if (r == RX_COMPLETE)
            out.frame.assign(rx.Frame(), rx.FrameLength());
    }
    return out;
}

TEST(EncodeReply, ProgramReceivesRepliesAndRefusesBrokenChecksums) {
    // The reply to erase_memory is the reference frame ESC 'E' ';' '8' '1' CR LF.
    EXPECT_EQ(EncodeReply('E', ""), std::string("\x1b"
                                                "E;81\r\n"));

    const Received text = Receive(EncodeReply('Y', "0;128;1234;45.6;-3.5"), false);
    EXPECT_EQ(text.results, std::vector<RxResult>{RX_COMPLETE});
    EXPECT_EQ(text.frame, "Y0;128;1234;45.6;-3.5");

    // A raw block may hold ESC, CR, LF and ';' as plain data.
    std::string block(135, '\0');
    for (int i = 0; i < 135; ++i)
        block[i] = static_cast<char>(i * 7);
    block[3] = '\x1b';
    block[4] = '\r';
    block[5] = '\n';
    block[6] = ';';
    const Received raw = Receive(EncodeReply('U', "12;" + block), true);
    EXPECT_EQ(raw.results, std::vector<RxResult>{RX_COMPLETE});
    EXPECT_EQ(raw.frame, "U12;" + block);

    EXPECT_EQ(Receive(EncodeReply('P', "15", true), false).results,
              std::vector<RxResult>{RX_ERROR});
}

} // namespace
