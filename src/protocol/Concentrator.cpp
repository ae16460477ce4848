/*
 * Opens the link to one concentrator, runs the acquisition thread over it, and passes commands to
 * it with their send and reply handlers. Start stores the names and the writer before it opens the
 * port and starts the thread, which reads them; Close ends the thread and the link. The closing
 * event and m_linkLock settle the race between Close and the cycle: the cycle tests the event
 * under the lock, so it opens no port once Close has shut the link.
 */
#include "protocol/Concentrator.h"

#include "protocol/Acquisition.h"

#include <system_error>

namespace {

bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Copies the first nMaxChars characters of a UTF-8 name, or as many whole characters as fit
// in nSize - 1 bytes: a character is never cut in two.
void CopyName(char* pDest, std::size_t nSize, std::size_t nMaxChars, const std::string& strName) {
    std::size_t n = 0;
    for (std::size_t nChars = 0; n < strName.size() && nChars < nMaxChars; ++nChars) {
        std::size_t next = n + 1;
        while (next < strName.size() && IsUtf8Continuation(strName[next]))
            ++next;
        // With nSize 4, a name of two-byte characters stops at n = 2: the second would end at byte
        // 4, leaving no room for the terminator.
        if (next > nSize - 1)
            break;
        n = next;
    }
    strName.copy(pDest, n);
    pDest[n] = '\0';
}

} // namespace

// Joins the thread first: destroying a joinable std::thread terminates the program.
CConcentrator::~CConcentrator() {
    CConcentrator::Close();
}

LinkStatus CConcentrator::Start(IRecordingContext& context, std::unique_ptr<IRecordWriter> pWriter,
                                const std::string& strName,
                                const std::string (&inputNames)[INPUT_COUNT],
                                const std::string& strPortName, const std::string& strDevice) {
    CopyName(m_szName, sizeof m_szName, NAME_MAX_CHARS, strName);
    for (int i = 0; i < INPUT_COUNT; ++i)
        m_strInputNames[i] = inputNames[i];
    m_strPortName = strPortName;
    m_strDevice = strDevice;
    m_pContext = &context;
    m_writer.SetInner(std::move(pWriter));
    m_writer.Connect(context, m_szName, m_strInputNames);
    // An event left set by an earlier Close would make OpenPortAgain answer LS_CLOSED and end the
    // new cycle.
    m_evClosing.Reset();

    const LinkStatus status = OpenLink(strDevice.c_str());
    if (status.code == LS_PORT_ERROR) {
        // Reported by the caller; the cycle opens the port once the device is there.
        const LinkStatus withoutPort = OpenLinkWithoutPort(status);
        if (withoutPort.code != LS_OK)
            return withoutPort;
    } else if (status.code != LS_OK) {
        return status;
    }
    m_readings.SetCommunicationOk(false);
    MarkProgress();
    try {
        m_acquisition = std::thread(&CConcentrator::AcquisitionThread, this, status.code == LS_OK);
    } catch (const std::system_error& error) {
        CProtocolLink::Close();
        return {LS_SYSTEM, error.code().value()};
    }
    // LS_PORT_ERROR here still means a running thread, which keeps trying the port, so Close is
    // needed as after LS_OK.
    return status;
}

LinkStatus CConcentrator::Close() {
    m_readings.SetCommunicationOk(false);
    if (m_acquisition.joinable()) {
        // Ends a pause before the port is opened again, and keeps the cycle from opening it.
        m_evClosing.Set();
        {
            // The request in progress and every later one end with LS_CLOSED, which ends the
            // cycle.
            std::lock_guard link(m_linkLock);
            CProtocolLink::Close();
        }
        // Joined with m_linkLock released, because the cycle may be waiting for it in LetPortGo or
        // OpenPortAgain.
        m_acquisition.join();
    }
    std::lock_guard link(m_linkLock);
    return CProtocolLink::Close();
}

void CConcentrator::LetPortGo(LinkStatus failure) {
    std::lock_guard link(m_linkLock);
    if (!m_evClosing.IsSet())
        ReleasePort(failure);
}

LinkStatus CConcentrator::OpenPortAgain() {
    std::lock_guard link(m_linkLock);
    if (m_evClosing.IsSet())
        return {LS_CLOSED, 0};
    return ReopenPort(m_strDevice.c_str());
}

void CConcentrator::AcquisitionThread(bool bPortOpened) {
    CAcquisitionCycle cycle(*this);
    cycle.Run(bPortOpened);
}

LinkStatus CConcentrator::HandleReply(CLinkRequest& request, const char* pFrame,
                                      std::size_t nLength) {
    // Without a reply handler the frame is dropped and the command still ends with LS_OK.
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
    // Only the pointer is kept, so the data must outlive the command.
    request.m_pData = pData;
    return Submit(request);
}

bool CConcentrator::HasExtendedSerials() const {
    const VersionInfo v = Version();
    // The major number must be exactly 1: 1.16 passes, 2.0 does not.
    return v.major == 1 && v.minor >= 16;
}

bool CConcentrator::ReportsSerial() const {
    const VersionInfo v = Version();
    return v.major == 1 && v.minor >= 19;
}
