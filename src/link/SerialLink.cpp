#include "link/SerialLink.h"

CSerialLink::~CSerialLink() {
    CSerialLink::Close();
}

LinkStatus CSerialLink::ReadFrame(const char*& pData, std::size_t& nLength) {
    if (int error = m_port.Read(&m_cReceived, 1))
        return {LS_PORT_ERROR, error};
    pData = &m_cReceived;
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
