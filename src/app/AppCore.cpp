#include "app/AppCore.h"

#include <algorithm>
#include <utility>

std::string CAppCore::GetDataPath() const {
    std::lock_guard lock(m_mutex);
    return m_strDataPath;
}

void CAppCore::SetDataPath(std::string strPath) {
    std::lock_guard lock(m_mutex);
    m_strDataPath = std::move(strPath);
}

int CAppCore::GetRecordingPeriod() const {
    return std::max(1, m_nLogPeriod.load());
}

void CAppCore::LogWarning(std::string_view strText) {
    m_eventLog.Write(EL_WARNING, strText);
    m_bLogWarning = true;
}

void CAppCore::ApplyGeneralSettings(const GeneralSettings& settings) {
    SetDataPath(settings.strDataPath);
    m_bPcLogging = settings.bPcLogging;
    m_nLogPeriod = settings.nLogPeriod;
    m_bHidePromo = settings.bHidePromo;
}

GeneralSettings CAppCore::GetGeneralSettings() const {
    GeneralSettings settings;
    settings.strDataPath = GetDataPath();
    settings.bPcLogging = m_bPcLogging;
    settings.nLogPeriod = m_nLogPeriod;
    settings.bHidePromo = m_bHidePromo;
    return settings;
}
