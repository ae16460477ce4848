#pragma once
// The concentrator's side of the frame format: it assembles the program's request frames
// (ESC, code, text, ';', two hex digits, CR) and builds reply frames (the same with CR LF at
// the end). The checksum is the program's own FrameChecksum, so both sides agree on it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One request as the device understood it.
struct DeviceRequest {
    char code = 0;
    std::string text;
};

// Rebuilds request frames byte by byte. A frame with a wrong checksum, a missing ';' in
// front of the digits or a text longer than a request can carry is dropped without a word,
// as a device does: the program's attempt then times out.
class CRequestReceiver {
public:
    enum Result { REQ_MORE, REQ_COMPLETE, REQ_DROPPED };

    Result Feed(std::uint8_t c);
    // After REQ_COMPLETE: the request just completed.
    const DeviceRequest& Request() const { return m_request; }

private:
    enum State { WaitEsc, WaitCode, Body };

    Result Finish();

    State m_state = WaitEsc;
    char m_code = 0;
    std::string m_body; // text, ';' and the two digits
    bool m_bOverflow = false;
    DeviceRequest m_request;
};

// A reply frame: ESC, code, text, ';', the checksum in upper-case digits, CR, LF. The text
// may hold any byte (the raw block of get_log_record). bBreakChecksum sends a checksum that
// is off by one, for the fault that tests the program's refusal of broken frames.
std::string EncodeReply(char code, std::string_view text, bool bBreakChecksum = false);
