#include "link/Frame.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

} // namespace

int FrameHexValue(std::uint8_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

CommandRecord::CommandRecord(char cCode, std::string_view text) : code(cCode) {
    const std::size_t n = std::min(text.size(), FRAME_MAX_TEXT);
    std::copy_n(text.data(), n, this->text); // an empty view may have no data at all
    this->text[n] = '\0';
}

std::uint8_t FrameChecksum(char cCode, const std::uint8_t* pText, std::size_t nLength) {
    unsigned sum = static_cast<std::uint8_t>(cCode) + FRAME_CHECKSUM_BIAS;
    for (std::size_t i = 0; i < nLength; ++i)
        sum += pText[i];
    return static_cast<std::uint8_t>(sum);
}

FrameBytes EncodeFrame(const CommandRecord& command) {
    FrameBytes frame;
    const auto* pText = reinterpret_cast<const std::uint8_t*>(command.text);
    const std::size_t nText = strnlen(command.text, FRAME_MAX_TEXT);
    const std::uint8_t sum = FrameChecksum(command.code, pText, nText);

    std::uint8_t* p = frame.data;
    *p++ = FRAME_ESC;
    *p++ = static_cast<std::uint8_t>(command.code);
    p = std::copy_n(pText, nText, p);
    *p++ = FRAME_SEPARATOR;
    *p++ = HEX_DIGITS[sum >> 4];
    *p++ = HEX_DIGITS[sum & 0x0F];
    *p++ = FRAME_CR;
    frame.size = static_cast<std::size_t>(p - frame.data);
    return frame;
}

void CFrameReceiver::Reset() {
    m_state = WaitEsc;
    m_bRawBlockReply.store(false, std::memory_order_relaxed);
}

void CFrameReceiver::SetRawBlockReply(bool bRawBlockReply) {
    m_bRawBlockReply.store(bRawBlockReply, std::memory_order_relaxed);
}

RxResult CFrameReceiver::Feed(std::uint8_t c) {
    // In text mode an ESC always starts a new frame, whatever was collected so far.
    if (c == FRAME_ESC && !m_bRawBlockReply.load(std::memory_order_relaxed))
        m_state = WaitEsc;

    switch (m_state) {
    case WaitEsc:
        if (c == FRAME_ESC)
            m_state = WaitCode;
        return RX_MORE;
    case WaitCode:
        m_frame[0] = c;
        m_count = 0;
        m_nBlockPos = -1;
        m_state = Body;
        return RX_MORE;
    case Body:
        return FeedBody(c);
    case WaitLf:
        return FinishFrame(c);
    }
    return RX_MORE;
}

std::size_t CFrameReceiver::MinimumBytesToCome() const {
    // What a frame still needs at the least after its text: ';', two digits, CR and LF.
    constexpr std::size_t TAIL = 5;
    switch (m_state) {
    case WaitEsc:
        return 1;
    case WaitCode:
        return 1 + TAIL;
    case WaitLf:
        return 1;
    case Body:
        break;
    }
    if (m_bRawBlockReply.load(std::memory_order_relaxed)) {
        if (m_nBlockPos < 0)
            return 1 + RX_RAW_BLOCK_SIZE + TAIL;
        return static_cast<std::size_t>(RX_RAW_BLOCK_SIZE - m_nBlockPos) + TAIL;
    }
    // Any ';' among the last three bytes may be the one in front of the digits.
    const auto hexDigit = [](std::uint8_t c) { return FrameHexValue(c) >= 0; };
    const std::uint8_t* last = m_frame + m_count; // the newest byte; m_frame[0] is the code
    if (m_count >= 1 && last[0] == FRAME_SEPARATOR)
        return TAIL - 1;
    if (m_count >= 2 && last[-1] == FRAME_SEPARATOR && hexDigit(last[0]))
        return TAIL - 2;
    if (m_count >= 3 && last[-2] == FRAME_SEPARATOR && hexDigit(last[-1]) && hexDigit(last[0]))
        return TAIL - 3;
    return TAIL;
}

void CFrameReceiver::Store(std::uint8_t c) {
    // Bytes beyond the buffer are dropped; such a frame normally fails its checksum.
    if (m_count < RX_MAX_BODY)
        m_frame[++m_count] = c;
}

RxResult CFrameReceiver::FeedBody(std::uint8_t c) {
    if (!m_bRawBlockReply.load(std::memory_order_relaxed)) {
        if (c == FRAME_CR) {
            m_frame[m_count + 1] = '\0';
            m_state = WaitLf;
        } else {
            Store(c);
        }
        return RX_MORE;
    }

    // Raw-block reply: everything is data, CR and ESC included, until 135 bytes after the
    // first ';' have passed.
    Store(c);
    if (m_nBlockPos == -1) {
        if (c == FRAME_SEPARATOR)
            m_nBlockPos = 0;
        return RX_MORE;
    }
    if (m_nBlockPos == RX_RAW_BLOCK_SIZE) {
        m_bRawBlockReply.store(false, std::memory_order_relaxed);
        if (c == FRAME_SEPARATOR)
            return RX_MORE;
        m_state = WaitEsc;
        return RX_ERROR;
    }
    ++m_nBlockPos;
    return RX_MORE;
}

RxResult CFrameReceiver::FinishFrame(std::uint8_t c) {
    m_state = WaitEsc;
    const std::uint16_t n = m_count;
    if (c != FRAME_LF || n < 3 || m_frame[n - 2] != FRAME_SEPARATOR)
        return RX_ERROR;
    m_frame[n - 2] = '\0';

    const std::uint8_t sum = FrameChecksum(static_cast<char>(m_frame[0]), m_frame + 1, n - 3u);
    const int high = FrameHexValue(m_frame[n - 1]);
    const int low = FrameHexValue(m_frame[n]);
    if (high < 0 || low < 0 || sum != 16 * high + low)
        return RX_ERROR;

    m_nFrameLength = n - 2u;
    return RX_COMPLETE;
}
