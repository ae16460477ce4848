/*
 * Turns request bytes into checked requests and reply texts into frames. Feed moves a three-state
 * machine one byte at a time and leaves the collected body to Finish, which tests the separator
 * and the checksum before it fills m_request. A dropped frame leaves the previous request in
 * place, so Request is meaningful right after REQ_COMPLETE. EncodeReply stands apart and keeps no
 * state.
 */
#include "DeviceFrame.h"

#include "link/Frame.h"

namespace {

// Text, ';' and two digits: the most a request frame carries between its code and CR.
constexpr std::size_t MAX_REQUEST_BODY = FRAME_MAX_TEXT + 3;

} // namespace

CRequestReceiver::Result CRequestReceiver::Feed(std::uint8_t c) {
    // Requests are plain text, so an ESC always starts a new frame.
    if (c == FRAME_ESC) {
        m_state = WaitCode;
        return REQ_MORE;
    }
    switch (m_state) {
    case WaitEsc:
        return REQ_MORE;
    case WaitCode:
        m_code = static_cast<char>(c);
        m_body.clear();
        m_bOverflow = false;
        m_state = Body;
        return REQ_MORE;
    case Body:
        if (c == FRAME_CR) {
            m_state = WaitEsc;
            return Finish();
        }
        // The body stops growing at its limit, so input without a CR cannot use up memory; the
        // overflow mark makes Finish drop the whole frame instead of judging its beginning.
        if (m_body.size() < MAX_REQUEST_BODY)
            m_body.push_back(static_cast<char>(c));
        else
            m_bOverflow = true;
        return REQ_MORE;
    }
    return REQ_MORE;
}

CRequestReceiver::Result CRequestReceiver::Finish() {
    const std::size_t n = m_body.size();
    // The length test comes first, since n - 3 would wrap around for a shorter body.
    if (m_bOverflow || n < 3 || m_body[n - 3] != FRAME_SEPARATOR)
        return REQ_DROPPED;
    const int high = FrameHexValue(static_cast<std::uint8_t>(m_body[n - 2]));
    const int low = FrameHexValue(static_cast<std::uint8_t>(m_body[n - 1]));
    const auto* pText = reinterpret_cast<const std::uint8_t*>(m_body.data());
    if (high < 0 || low < 0 || FrameChecksum(m_code, pText, n - 3) != 16 * high + low)
        return REQ_DROPPED;
    m_request.code = m_code;
    m_request.text.assign(m_body, 0, n - 3);
    return REQ_COMPLETE;
}

std::string EncodeReply(char code, std::string_view text, bool bBreakChecksum) {
    static constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
    std::uint8_t sum =
        FrameChecksum(code, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // The eight-bit sum wraps, so FF becomes 00 and still prints as two digits.
    if (bBreakChecksum)
        ++sum;

    std::string frame;
    frame.reserve(text.size() + 7);
    frame.push_back(static_cast<char>(FRAME_ESC));
    frame.push_back(code);
    frame.append(text);
    frame.push_back(static_cast<char>(FRAME_SEPARATOR));
    frame.push_back(HEX_DIGITS[sum >> 4]);
    frame.push_back(HEX_DIGITS[sum & 0x0F]);
    frame.push_back(static_cast<char>(FRAME_CR));
    frame.push_back(static_cast<char>(FRAME_LF));
    return frame;
}
