#include "link/SerialLink.h"

#include <cerrno>

CSerialLink::~CSerialLink() {
    CSerialLink::Close();
}

LinkStatus CSerialLink::ReadFrame(const char*& pData, std::size_t& nLength) {
    if (m_nReceivedPos == m_nReceivedCount) {
        // At 9600 baud the bytes still expected cannot be there sooner than this; waking for
        // each of them would cost a thread switch a byte.
        const std::size_t nExpected = BytesStillExpected();
        const auto notBefore =
            std::chrono::steady_clock::now() + SERIAL_BYTE_TIME * static_cast<long>(nExpected - 1);
        m_nReceivedPos = 0;
        m_nReceivedCount = 0;
        if (int error = m_port.ReadSome(m_received, RX_CHUNK, m_nReceivedCount, notBefore))
            return {LS_PORT_ERROR, error};
    }
    pData = &m_received[m_nReceivedPos++];
    nLength = 1;
    return {LS_OK, 0};
}

LinkStatus CSerialLink::Write(const void* pData, std::size_t nLength) {
    if (int error = m_port.Write(pData, nLength))
        return {LS_PORT_ERROR, error};
    return {LS_OK, 0};
}

LinkStatus CSerialLink::Dispatch(const char*, std::size_t) {
    return {LS_OK, 0};
}

LinkStatus CSerialLink::Open(const char* pszDevice, int /*nBaudRate*/) {
    // Before the reader starts: from then on only the reader touches the receive buffer.
    m_nReceivedPos = m_nReceivedCount = 0;
    RestoreLine();
    LinkStatus status = StartWorker();
    if (status.code != LS_OK)
        return status;
    if (int error = m_port.Open(pszDevice)) {
        StopReader();
        return {LS_PORT_ERROR, error};
    }
    status = StartReader();
    if (status.code != LS_OK) {
        StopReader();
        m_port.Close();
        return status;
    }
    m_bPortOpen = true;
    return {LS_OK, 0};
}

LinkStatus CSerialLink::Close() {
    if (m_bPortOpen) {
        m_port.Close();
        StopReader();
        m_bPortOpen = false;
    }
    return {LS_OK, 0};
}

LinkStatus CSerialLink::OpenWithoutPort(LinkStatus failure) {
    LinkStatus status = StartWorker();
    if (status.code != LS_OK)
        return status;
    FailLine(failure);
    m_bPortOpen = true;
    return {LS_OK, 0};
}

void CSerialLink::ReleasePort(LinkStatus failure) {
    if (LineFailure().code == LS_OK)
        FailLine(failure);
    m_port.Close();
    JoinReader();
}

LinkStatus CSerialLink::ReopenPort(const char* pszDevice) {
    // The reader has left: this thread alone touches the receive buffer until it starts again.
    m_nReceivedPos = m_nReceivedCount = 0;
    if (int error = m_port.Open(pszDevice)) {
        FailLine({LS_PORT_ERROR, error});
        return {LS_PORT_ERROR, error};
    }
    RestoreLine();
    const LinkStatus status = StartReader();
    if (status.code != LS_OK) {
        FailLine(status);
        m_port.Close();
    }
    return status;
}

void CSerialLink::ReaderEnded(LinkStatus status) {
    // ECANCELED: Close or ReleasePort woke the read; EBADF: the port was closed before it.
    if (status.extra != ECANCELED && status.extra != EBADF)
        FailLine(status);
}
