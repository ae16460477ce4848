#include "link/ProtocolLink.h"

CProtocolLink::~CProtocolLink() {
    CProtocolLink::Close();
}

LinkStatus CProtocolLink::OpenLink(const char* pszDevice) {
    // Before the reader starts, so the reader thread alone touches the receiver afterwards.
    m_receiver.Reset();
    const LinkStatus status = Open(pszDevice, 9600);
    if (status.code == LS_OK)
        m_bOpened = true;
    return status;
}

LinkStatus CProtocolLink::OpenLinkWithoutPort(LinkStatus failure) {
    m_receiver.Reset();
    const LinkStatus status = OpenWithoutPort(failure);
    if (status.code == LS_OK)
        m_bOpened = true;
    return status;
}

LinkStatus CProtocolLink::ReopenPort(const char* pszDevice) {
    // The reader has left; it starts again only after this.
    m_receiver.Reset();
    return CSerialLink::ReopenPort(pszDevice);
}

LinkStatus CProtocolLink::Close() {
    if (m_bOpened) {
        CSerialLink::Close();
        m_bOpened = false;
    }
    return {LS_OK, 0};
}

LinkStatus CProtocolLink::ReadFrame(const char*& pData, std::size_t& nLength) {
    const char* pByte = nullptr;
    std::size_t nRead = 0;
    const LinkStatus status = CSerialLink::ReadFrame(pByte, nRead);
    if (status.code != LS_OK)
        return status;

    std::lock_guard lock(m_currentLock);
    nLength = 0;
    switch (m_receiver.Feed(static_cast<std::uint8_t>(*pByte))) {
    case RX_COMPLETE:
        pData = m_receiver.Frame();
        nLength = m_receiver.FrameLength();
        break;
    case RX_MORE:
        break;
    case RX_ERROR:
        PostStatus(m_pCurrent, {LS_DATA_ERROR, 0});
        break;
    }
    return {LS_OK, 0};
}

LinkStatus CProtocolLink::Dispatch(const char* pData, std::size_t nLength) {
    // Taken before the current-request lock: a worker held up in a write must not keep
    // the link's closing from finding the request on the line.
    std::lock_guard handlers(m_handlerLock);
    std::lock_guard lock(m_currentLock);
    if (!m_pCurrent)
        return {LS_NO_REQUEST, 0};
    return HandleReply(*m_pCurrent, pData, nLength);
}

LinkStatus CProtocolLink::HandleReply(CLinkRequest&, const char*, std::size_t) {
    return {LS_OK, 0};
}

void CProtocolLink::SendFrame(const CommandRecord& command, bool bRawBlockReply) {
    m_receiver.SetRawBlockReply(bRawBlockReply);
    // The whole frame in one write: the driver sends the bytes back to back either way.
    const FrameBytes frame = EncodeFrame(command);
    Write(frame.data, frame.size);
}
