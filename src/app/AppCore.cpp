/*
 * Holds the state shared by the user interface and the worker threads, and ties the settings to
 * the event log. The data folder passes through its locked accessors, also when the log path is
 * built or the settings are applied as a whole. Warnings go to the log, then the unread flag, then
 * the sink.
 */
#include "app/AppCore.h"

#include <utility>

std::string CAppCore::GetDataPath() const {
    std::lock_guard lock(m_mutex);
    return m_strDataPath;
}

void CAppCore::SetDataPath(std::string strPath) {
    std::lock_guard lock(m_mutex);
    m_strDataPath = std::move(strPath);
}

std::string CAppCore::EventLogPath() const {
    return GetDataPath() + "/" + EL_FILE_NAME;
}

bool CAppCore::StartEventLog() {
    // An empty data folder names no folder: the log fails to open rather than landing in the
    // root of the file system.
    const std::string strPath = GetDataPath().empty() ? std::string() : EventLogPath();
    if (!m_eventLog.Open(strPath, false))
        return false;
    m_eventLog.Write(EL_START, "");
    return true;
}

void CAppCore::StopEventLog() {
    m_eventLog.Write(EL_EXIT, "");
    m_eventLog.Close();
}

void CAppCore::LogWarning(std::string_view strText) {
    m_eventLog.Write(EL_WARNING, strText);
    // Raised after the write, so whoever sees the flag finds the entry already handed to the log.
    m_bLogWarning = true;
    if (m_fnWarningSink)
        m_fnWarningSink(strText);
}

void CAppCore::LogNote(std::string_view strText) {
    m_eventLog.Write(EL_NOTE, strText);
}

void CAppCore::SetWarningSink(std::function<void(std::string_view)> fnSink) {
    m_fnWarningSink = std::move(fnSink);
}

int CAppCore::SaveConfiguration() {
    // An unchanged store returns before GetLastError is asked, so no earlier error is reported.
    if (!m_config.IsModified())
        return 0;
    m_config.Save(false);
    return m_config.GetLastError();
}

void CAppCore::ApplyGeneralSettings(const GeneralSettings& settings) {
    // The values are stored one by one; a worker may briefly see the new folder with the old
    // period.
    SetDataPath(settings.strDataPath);
    m_bPcLogging = settings.bPcLogging;
    m_nLogPeriod = settings.nLogPeriod;
    m_bHidePromo = settings.bHidePromo;
    m_bNotify = settings.bNotify;
}

GeneralSettings CAppCore::GetGeneralSettings() const {
    GeneralSettings settings;
    settings.strDataPath = GetDataPath();
    settings.bPcLogging = m_bPcLogging;
    settings.nLogPeriod = m_nLogPeriod;
    settings.bHidePromo = m_bHidePromo;
    settings.bNotify = m_bNotify;
    return settings;
}
