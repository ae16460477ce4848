#include "protocol/Concentrator.h"

CConcentrator::~CConcentrator() {
    CProtocolLink::Close();
}

LinkStatus CConcentrator::HandleReply(CLinkRequest& request, const char* pFrame,
                                      std::size_t nLength) {
    if (request.m_pfnReply)
        request.m_pfnReply(*this, request, pFrame, nLength);
    return {LS_OK, 0};
}

LinkStatus CConcentrator::SubmitCommand(CLinkRequest& request, void* pData, SendHandler pfnSend,
                                        ReplyHandler pfnReply) {
    request.m_nMaxAttempts = CMD_MAX_ATTEMPTS;
    request.m_nReplyTimeoutMs = CMD_REPLY_TIMEOUT_MS;
    request.m_pfnSend = pfnSend;
    request.m_pfnReply = pfnReply;
    request.m_pData = pData;
    return Submit(request);
}

VersionInfo CConcentrator::Version() const {
    return {m_nVersionMajor.load(), m_nVersionMinor.load()};
}

void CConcentrator::SetVersion(VersionInfo version) {
    m_nVersionMajor.store(version.major);
    m_nVersionMinor.store(version.minor);
}

bool CConcentrator::HasExtendedSerials() const {
    const VersionInfo v = Version();
    return v.major == 1 && v.minor >= 16;
}

bool CConcentrator::ReportsSerial() const {
    const VersionInfo v = Version();
    return v.major == 1 && v.minor >= 19;
}
