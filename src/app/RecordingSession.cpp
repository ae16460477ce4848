#include "app/RecordingSession.h"

#include "app/AppCore.h"
#include "app/StatusMessages.h"

CRecordingSession::CRecordingSession(CAppCore& core, IStartupMessages& messages)
    : m_core(core), m_messages(messages) {}

bool CRecordingSession::OpenConfiguration(const std::string& strPath, bool bCreate) {
    return OpenConfigStore(m_core.m_config, strPath, bCreate);
}

bool CRecordingSession::IsConfigured() const {
    return IsConfigValid(m_core.m_config);
}

void CRecordingSession::LoadGeneralSettings() {
    m_core.ApplyGeneralSettings(ReadGeneralSettings(m_core.m_config));
}

bool CRecordingSession::CheckDataFolder() {
    if (EnsureDataFolder(m_core.GetDataPath()))
        return true;
    m_messages.Show(IStartupMessages::MSG_ERROR, MSG_FOLDER_FAILED);
    return false;
}

bool CRecordingSession::OpenEventLog() {
    if (!m_core.StartEventLog()) {
        // No path was tried, so there is no path to name.
        if (m_core.GetDataPath().empty())
            return false;
        m_messages.Show(
            IStartupMessages::MSG_PLAIN,
            EventLogOpenMessage(m_core.EventLogPath(), m_core.m_eventLog.GetLastError()));
        return false;
    }
    if (const std::string strNote = ConfigEncodingNote(m_core.m_config); !strNote.empty())
        m_core.LogNote(strNote);
    return true;
}

void CRecordingSession::OpenConcentrators() {
    for (int nPort = 1; nPort <= CFG_PORT_COUNT; ++nPort) {
        const PortConfig port = ReadPortConfig(m_core.m_config, nPort);
        if (!port.bDeclared)
            continue;
        const std::string strPortName = PortName(nPort);
        ReportOpenStatus(m_concentrators.Add(m_core, strPortName, port, m_pObserver), strPortName,
                         port.strDevice);
    }
}

bool CRecordingSession::ReportOpenStatus(LinkStatus status, const std::string& strPortName,
                                         const std::string& strDevice) {
    const std::string strMessage = OpenStatusMessage(status, strPortName, strDevice);
    if (!strMessage.empty())
        m_messages.Show(IStartupMessages::MSG_ERROR, strMessage);
    return status.code == LS_OK;
}

void CRecordingSession::Exit() {
    if (m_bExited)
        return;
    m_bExited = true;
    m_concentrators.CloseAll();
    m_core.StopEventLog();
}
