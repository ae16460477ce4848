#pragma once
// A serial link that speaks in frames: the reader assembles reply frames byte by byte and
// hands each complete one to the request in progress; send handlers write request frames.

#include "link/Frame.h"
#include "link/SerialLink.h"

class CProtocolLink : public CSerialLink {
public:
    CProtocolLink() = default;
    ~CProtocolLink() override;

    LinkStatus ReadFrame(const char*& pData, std::size_t& nLength) override;
    LinkStatus Dispatch(const char* pData, std::size_t nLength) override;
    LinkStatus Close() override;

    // Opens the device at 9600 baud with a fresh frame receiver.
    LinkStatus OpenLink(const char* pszDevice);
    // Opens the link without its device, which could not be opened (see OpenWithoutPort).
    LinkStatus OpenLinkWithoutPort(LinkStatus failure);
    // Opens the device again with a fresh frame receiver: half a frame from the old line
    // must not join the first reply of the new one.
    LinkStatus ReopenPort(const char* pszDevice) override;
    bool IsOpened() const { return m_bOpened; }

    // Called by send handlers on the worker thread. Tells the receiver whether the reply
    // carries a raw block, then writes the frame; a frame that fails to go out shows up as a
    // missing reply.
    void SendFrame(const CommandRecord& command, bool bRawBlockReply);

protected:
    std::size_t BytesStillExpected() const override { return m_receiver.MinimumBytesToCome(); }
    // Decodes a reply for the request in progress; runs on the reader thread under the
    // handler and current-request locks. This link ignores every frame.
    virtual LinkStatus HandleReply(CLinkRequest& request, const char* pFrame, std::size_t nLength);

private:
    bool m_bOpened = false;
    CFrameReceiver m_receiver;
};
