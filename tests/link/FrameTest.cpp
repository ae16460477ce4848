/*
 * Checks both directions of the serial frame format: how a command record is encoded into request
 * bytes, and how the receiver assembles reply bytes into frames. Small helpers build byte streams
 * and replies whose checksum comes from FrameChecksum, which is itself pinned to fixed values
 * here. The streams then go through a receiver one byte at a time, and the results and frames that
 * come out are compared with tables. The receiver keeps its state between bytes, so several tests
 * feed one object in stages. The last tests cover its estimate of how many bytes a frame still
 * needs.
 */
#include "link/Frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const FrameBytes& frame) {
    return Bytes(frame.data, frame.data + frame.size);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Takes the characters without a terminating zero, so the pieces join into a stream with no stray
// bytes.
Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

struct EncodeCase {
    char code;
    const char* text;
    Bytes expected;
};

// A request ends in CR alone, while the replies built below end in CR LF. The two digits are the
// low byte of the sum: for 'C' the code, text and bias add up to 964, which is 0x3C4, so C4 is
// sent.
TEST(EncodeFrame, MatchesTheReferenceFrames) {
    const EncodeCase cases[] = {
        {'Z', "", {0x1B, 0x5A, 0x3B, 0x39, 0x36, 0x0D}},
        {'Y', "0", {0x1B, 0x59, 0x30, 0x3B, 0x43, 0x35, 0x0D}},
        {'W', "15", {0x1B, 0x57, 0x31, 0x35, 0x3B, 0x46, 0x39, 0x0D}},
        {'C', "2004;05;17;12;30",
         Concat({{0x1B, 0x43}, Text("2004;05;17;12;30"), {0x3B, 0x43, 0x34, 0x0D}})},
    };
    for (const EncodeCase& c : cases)
        EXPECT_EQ(ToBytes(EncodeFrame(CommandRecord(c.code, c.text))), c.expected) << c.code;
}

// Overlong text is cut rather than refused, and the frame then has exactly the largest request
// size.
TEST(EncodeFrame, CutsTextLongerThanTheRecordHolds) {
    const CommandRecord record('X', std::string(200, 'a'));
    EXPECT_EQ(EncodeFrame(record).size, FRAME_MAX_REQUEST);
}

// For "P15", 0x50 + 0x31 + 0x35 = 0xB6, and the bias 0x3C makes 0xF2. With no text, a null pointer
// and length 0 leave 0x45 + 0x3C = 0x81.
TEST(FrameChecksum, SumsCodeTextAndBias) {
    const Bytes text = Text("15");
    EXPECT_EQ(FrameChecksum('P', text.data(), text.size()), 0xF2);
    EXPECT_EQ(FrameChecksum('E', nullptr, 0), 0x81);
}

// Feeds a byte stream and keeps every result and every completed frame.
struct FeedOutcome {
    std::vector<RxResult> results;
    std::vector<std::string> frames;
};

// The receiver is the caller's, so a frame begun in one call can be finished in the next.
FeedOutcome FeedAll(CFrameReceiver& rx, const Bytes& bytes) {
    FeedOutcome out;
    for (std::uint8_t b : bytes) {
        const RxResult r = rx.Feed(b);
        if (r != RX_MORE)
            out.results.push_back(r);
        // Copied by length before the next byte goes in, so a zero byte inside a raw block does
        // not cut the frame short.
        if (r == RX_COMPLETE)
            out.frames.emplace_back(rx.Frame(), rx.FrameLength());
    }
    return out;
}

// A reply frame with a correct checksum in the given digit case.
Bytes Reply(char code, const std::string& text, bool bLowerCase = false) {
    const Bytes body = Text(text);
    // The sum covers the code and text but not the ';' that precedes the digits.
    const std::uint8_t sum = FrameChecksum(code, body.data(), body.size());
    char digits[3];
    std::snprintf(digits, sizeof digits, bLowerCase ? "%02x" : "%02X", sum);
    return Concat({{FRAME_ESC, static_cast<std::uint8_t>(code)},
                   body,
                   Text(";"),
                   Text(digits),
                   {FRAME_CR, FRAME_LF}});
}

struct ReceiveCase {
    const char* name;
    Bytes stream;
    // RX_MORE is left out, so a stream that yields nothing else has an empty list.
    std::vector<RxResult> results;
    std::vector<std::string> frames;
};

TEST(CFrameReceiver, TextModeStreams) {
    const std::string body159(159 - 3, 'x'); // text + ';' + two digits = 159 bytes
    // 170 characters plus ';' and two digits make 173 body bytes, past the 159 accepted below. The
    // single RX_ERROR expected also shows that the leftover bytes report nothing more.
    Bytes tooLong = Reply('Q', std::string(170, 'y'));

    // The body counts what lies between the code and CR. "E81" has two such bytes and fails for
    // length; "Ex81" has three and fails for the missing ';'. An ESC in mid-frame drops the
    // partial frame without an RX_ERROR.
    const ReceiveCase cases[] = {
        {"code alone", {0x1B, 'E', ';', '8', '1', 0x0D, 0x0A}, {RX_COMPLETE}, {"E"}},
        {"fields", Reply('P', "15"), {RX_COMPLETE}, {"P15"}},
        {"lower-case digits", Reply('P', "15", true), {RX_COMPLETE}, {"P15"}},
        {"digit pair 8G", {0x1B, 'E', ';', '8', 'G', 0x0D, 0x0A}, {RX_ERROR}, {}},
        {"wrong checksum", {0x1B, 'E', ';', '8', '2', 0x0D, 0x0A}, {RX_ERROR}, {}},
        {"second ESC restarts", Concat({{0x1B}, Reply('P', "15")}), {RX_COMPLETE}, {"P15"}},
        {"ESC inside a body",
         Concat({{0x1B, 'Y', '0', ';', '1'}, Reply('P', "7")}),
         {RX_COMPLETE},
         {"P7"}},
        {"noise before the frame",
         Concat({Text("garbage\r\n"), Reply('D', "2024;1;2;3;4")}),
         {RX_COMPLETE},
         {"D2024;1;2;3;4"}},
        {"CR without LF, then a frame",
         Concat({{0x1B, 'E', ';', '8', '1', 0x0D, 'x'}, Reply('E', "")}),
         {RX_ERROR, RX_COMPLETE},
         {"E"}},
        {"fewer than three body bytes", {0x1B, 'E', '8', '1', 0x0D, 0x0A}, {RX_ERROR}, {}},
        {"no separator before digits", {0x1B, 'E', 'x', '8', '1', 0x0D, 0x0A}, {RX_ERROR}, {}},
        {"exactly 159 body bytes", Reply('Q', body159), {RX_COMPLETE}, {"Q" + body159}},
        {"longer body fails", tooLong, {RX_ERROR}, {}},
        {"two frames back to back",
         Concat({Reply('P', "1"), Reply('O', "2")}),
         {RX_COMPLETE, RX_COMPLETE},
         {"P1", "O2"}},
    };
    for (const ReceiveCase& c : cases) {
        // A new receiver for each case, so an unfinished or failed stream cannot affect the next
        // one.
        CFrameReceiver rx;
        const FeedOutcome out = FeedAll(rx, c.stream);
        EXPECT_EQ(out.results, c.results) << c.name;
        EXPECT_EQ(out.frames, c.frames) << c.name;
    }
}

// A get_log_record reply: number, ';', 135 raw bytes, ';', checksum, CR, LF.
Bytes RawBlockReply(const std::string& number, const Bytes& block, std::uint8_t after = ';') {
    Bytes body = Concat({Text(number + ";"), block});
    const std::uint8_t sum = FrameChecksum('U', body.data(), body.size());
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", sum);
    // The closing byte stays outside the sum, so passing another value for it breaks the separator
    // while the checksum remains correct.
    return Concat({{FRAME_ESC, 'U'}, body, {after}, Text(digits), {FRAME_CR, FRAME_LF}});
}

TEST(CFrameReceiver, RawBlockCarriesControlBytesAsData) {
    Bytes block(135);
    // The product wraps at 256 (i = 37 gives 259, stored as 3), which spreads the block over many
    // byte values.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 7);
    // In text mode these bytes would restart, end or split the frame; inside the block they must
    // come through unchanged.
    block[3] = FRAME_ESC;
    block[4] = FRAME_CR;
    block[5] = FRAME_LF;
    block[6] = 0;
    block[7] = ';';

    CFrameReceiver rx;
    // Set before the first byte, since the reply itself is not what tells the receiver to expect a
    // raw block.
    rx.SetRawBlockReply(true);
    const FeedOutcome out = FeedAll(rx, RawBlockReply("12", block));
    // Stops the test here on a mismatch, because the next line indexes the first frame.
    ASSERT_EQ(out.results, std::vector<RxResult>{RX_COMPLETE});
    EXPECT_EQ(out.frames[0], "U12;" + std::string(block.begin(), block.end()));

    // The flag went off with the block: the next reply is read as text again.
    EXPECT_EQ(FeedAll(rx, Reply('P', "15")).frames, std::vector<std::string>{"P15"});
}

TEST(CFrameReceiver, RawBlockWithoutClosingSeparatorFails) {
    CFrameReceiver rx;
    rx.SetRawBlockReply(true);
    const Bytes stream = RawBlockReply("1", Bytes(135, 0x41), 'x');
    std::vector<RxResult> results;
    std::size_t errorAt = 0;
    // Feeds by hand instead of through FeedAll, which does not keep the position of a result.
    for (std::size_t i = 0; i < stream.size(); ++i) {
        const RxResult r = rx.Feed(stream[i]);
        if (r == RX_ERROR && results.empty())
            errorAt = i;
        if (r != RX_MORE)
            results.push_back(r);
    }
    // The error comes at the byte after the block; the rest is dropped until a new ESC.
    EXPECT_EQ(results, std::vector<RxResult>{RX_ERROR});
    // Two bytes for ESC and 'U', two for "1;" and 135 for the block put the wrong separator at
    // index 139, counted from zero.
    EXPECT_EQ(errorAt, 2u + 2u + 135u);
    EXPECT_EQ(FeedAll(rx, Reply('P', "15")).frames, std::vector<std::string>{"P15"});
}

TEST(CFrameReceiver, FrameHalfReceivedAcrossARequestKeepsAssembling) {
    CFrameReceiver rx;
    const Bytes frame = Reply('D', "2024;1;2;3;4");
    // The frame has 19 bytes, so the first 9 end just after "2024;1;". Clearing the raw flag at
    // that point must not discard them.
    const std::size_t half = frame.size() / 2;
    FeedAll(rx, Bytes(frame.begin(), frame.begin() + half));
    rx.SetRawBlockReply(false); // a new request is sent meanwhile
    EXPECT_EQ(FeedAll(rx, Bytes(frame.begin() + half, frame.end())).frames,
              std::vector<std::string>{"D2024;1;2;3;4"});
}

} // namespace

namespace {

struct HintCase {
    const char* name;
    bool bRawBlock;
    Bytes prefix;
    std::size_t expected;
};

// The reader sleeps for this many byte times less one: a hint too high would delay a reply.
TEST(CFrameReceiver, FewestBytesStillToComeNeverOverstatesTheFrame) {
    // The count assumes the shortest ending that still fits. After ESC that is the code, ';', two
    // digits, CR and LF, hence 6. A ';' may turn out to belong to the text, so the count can rise
    // again: 'x' after ";2;" brings it back to 5. Inside a raw block a ';' is plain data, and the
    // ten fed leave 125 bytes plus the five closing ones.
    const HintCase cases[] = {
        {"between frames", false, {}, 1},
        {"after ESC", false, {0x1B}, 6},
        {"in the text", false, {0x1B, 'P', '1'}, 5},
        {"after a separator", false, {0x1B, 'P', '1', ';'}, 4},
        {"one digit after it", false, {0x1B, 'P', '1', ';', '2'}, 3},
        {"two digits after it", false, {0x1B, 'P', '1', ';', '2', 'F'}, 2},
        {"a separator in the text", false, {0x1B, 'P', '1', ';', '2', ';', 'x'}, 5},
        {"after CR", false, {0x1B, 'P', ';', '8', 'C', 0x0D}, 1},
        {"raw block before its separator", true, {0x1B, 'U', '1'}, 1 + 135 + 5},
        {"raw block, ten bytes in", true, Concat({{0x1B, 'U', '1', ';'}, Bytes(10, ';')}), 125 + 5},
    };
    for (const HintCase& c : cases) {
        CFrameReceiver rx;
        // Comes before the prefix, so that the whole frame is read in the case's mode.
        rx.SetRawBlockReply(c.bRawBlock);
        FeedAll(rx, c.prefix);
        EXPECT_EQ(rx.MinimumBytesToCome(), c.expected) << c.name;
    }
    // Fed the rest of a real reply byte by byte, the hint never promises more than is left.
    const Bytes frame = Reply('D', "2024;05;17;12;30");
    CFrameReceiver rx;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        // Asked before byte i is fed, when exactly size - i bytes are left.
        EXPECT_LE(rx.MinimumBytesToCome(), frame.size() - i) << "at byte " << i;
        rx.Feed(frame[i]);
    }
}

} // namespace
