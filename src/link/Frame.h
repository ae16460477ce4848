#pragma once
// The frame format spoken with a concentrator: request frames the program sends, and the
// receiver that rebuilds reply frames from the incoming byte stream one byte at a time.
//
// Request: ESC, code, text, ';', two upper-case hex checksum digits, CR.
// Reply:   ESC, code, text, ';', two hex checksum digits (either case), CR, LF.
// The checksum is (code + text bytes + 0x3C) modulo 256.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::uint8_t FRAME_ESC = 0x1B;
inline constexpr std::uint8_t FRAME_CR = 0x0D;
inline constexpr std::uint8_t FRAME_LF = 0x0A;
inline constexpr std::uint8_t FRAME_SEPARATOR = ';';
inline constexpr std::uint8_t FRAME_CHECKSUM_BIAS = 0x3C;
inline constexpr std::size_t FRAME_MAX_TEXT = 162;
// ESC + code + text + ';' + two digits + CR.
inline constexpr std::size_t FRAME_MAX_REQUEST = FRAME_MAX_TEXT + 6;

// One outgoing command: a code letter and a NUL-terminated text of at most 162 characters.
struct CommandRecord {
    char code = 0;
    char text[FRAME_MAX_TEXT + 1] = {};

    CommandRecord() = default;
    // A text longer than 162 characters is cut.
    explicit CommandRecord(char cCode, std::string_view text = {});
};

// The bytes of one request frame, in a fixed buffer so that sending allocates nothing.
struct FrameBytes {
    std::uint8_t data[FRAME_MAX_REQUEST] = {};
    std::size_t size = 0;
};

// The value of a checksum digit (either case), or -1 for any other byte.
int FrameHexValue(std::uint8_t c);

std::uint8_t FrameChecksum(char cCode, const std::uint8_t* pText, std::size_t nLength);
FrameBytes EncodeFrame(const CommandRecord& command);

enum RxResult { RX_COMPLETE, RX_MORE, RX_ERROR };

// Rebuilds reply frames byte by byte. Feed() runs on the link's reader thread only;
// SetRawBlockReply() is called by the link's worker thread when it sends a request.
class CFrameReceiver {
public:
    static constexpr std::size_t RX_BUFFER_SIZE = 164;
    static constexpr std::uint16_t RX_MAX_BODY = 159;
    static constexpr int RX_RAW_BLOCK_SIZE = 135;

    CFrameReceiver() { Reset(); }

    void Reset();
    // Tells whether the next reply carries a raw block; touches nothing else, so a frame
    // half received when its request timed out goes on being assembled.
    void SetRawBlockReply(bool bRawBlockReply);
    RxResult Feed(std::uint8_t c);
    // The fewest bytes that must still arrive before the frame in progress can complete, as
    // its grammar tells: 1 between frames. Lets the reader leave the line alone meanwhile.
    std::size_t MinimumBytesToCome() const;

    // After RX_COMPLETE: the code byte followed by the reply text, NUL where the last ';'
    // stood. A raw-block text may itself hold NUL bytes, so use FrameLength().
    const char* Frame() const { return reinterpret_cast<const char*>(m_frame); }
    std::size_t FrameLength() const { return m_nFrameLength; }

private:
    enum State { WaitEsc, WaitCode, Body, WaitLf };

    RxResult FeedBody(std::uint8_t c);
    RxResult FinishFrame(std::uint8_t c);
    void Store(std::uint8_t c);

    State m_state = WaitEsc;
    std::uint16_t m_count = 0;
    // Written by the worker thread when it sends and by Feed() after a raw block; a single
    // word, so relaxed atomic access is all it needs.
    std::atomic<bool> m_bRawBlockReply{false};
    int m_nBlockPos = -1;
    std::size_t m_nFrameLength = 0;
    std::uint8_t m_frame[RX_BUFFER_SIZE] = {};
};
