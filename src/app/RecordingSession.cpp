#include "app/RecordingSession.h"

#include "app/AppCore.h"
#include "app/StatusMessages.h"
#include "config/MqttConfig.h"
#include "config/NameRules.h"
#include "config/SerialDevices.h"
#include "mqtt/MqttClientFactory.h"
#include "mqtt/MqttPublisher.h"

CRecordingSession::CRecordingSession(CAppCore& core, IStartupMessages& messages)
    : m_core(core), m_messages(messages) {}

CRecordingSession::~CRecordingSession() {
    Exit();
}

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

bool CRecordingSession::StartPublishing() {
    const MqttSettings settings = ReadMqttSettings(m_core.m_config);
    if (!settings.bEnabled)
        return false;
    const std::vector<MqttProblem> problems = CheckMqttSettings(settings);
    for (const MqttProblem& problem : problems)
        m_core.LogWarning("Publikowanie MQTT wyłączone: " + problem.strText);
    if (!problems.empty())
        return false;
    if (const std::string strWarning = MqttPasswordFileWarning(settings.strPasswordFile);
        !strWarning.empty())
        m_core.LogWarning(strWarning);
    m_pMqttClient = MakeMqttClient(settings, m_core);
    if (!m_pMqttClient)
        return false;
    StartPublishing(*m_pMqttClient, settings);
    return true;
}

void CRecordingSession::StartPublishing(IMqttSink& sink, const MqttSettings& settings) {
    m_pPublisher = std::make_unique<CMqttPublisher>(sink, settings, m_core);
}

void CRecordingSession::OpenConcentrators() {
    PortConfig ports[CFG_PORT_COUNT];
    for (int nPort = 1; nPort <= CFG_PORT_COUNT; ++nPort)
        ports[nPort - 1] = ReadPortConfig(m_core.m_config, nPort);

    // A device declared on an earlier port as well: this program would hold it already, and
    // the later port would fail as if another program held it, again at each attempt. It is
    // said once, in its port's turn, and left closed.
    std::string resolved[CFG_PORT_COUNT];
    int nSharedWith[CFG_PORT_COUNT] = {};
    for (int nPort = 1; nPort <= CFG_PORT_COUNT; ++nPort) {
        PortConfig& port = ports[nPort - 1];
        if (!port.bDeclared)
            continue;
        resolved[nPort - 1] = ResolvedDevice(port.strDevice);
        for (int nOther = 1; nOther < nPort && nSharedWith[nPort - 1] == 0; ++nOther) {
            if (ports[nOther - 1].bDeclared && resolved[nOther - 1] == resolved[nPort - 1])
                nSharedWith[nPort - 1] = nOther;
        }
        if (nSharedWith[nPort - 1] != 0)
            port.bDeclared = false;
    }

    // Names that would put two probes into one file are told apart for this run.
    const std::string strWarning = NameChangesWarning(DistinguishDataFileNames(ports));
    if (!strWarning.empty())
        m_core.LogWarning(strWarning);

    m_observers.Add(m_pObserver);
    m_observers.Add(m_pPublisher.get());
    IConcentratorObserver* pObserver = m_observers.IsEmpty() ? nullptr : &m_observers;
    for (int nPort = 1; nPort <= CFG_PORT_COUNT; ++nPort) {
        const PortConfig& port = ports[nPort - 1];
        const std::string strPortName = PortName(nPort);
        if (const int nOther = nSharedWith[nPort - 1]) {
            m_messages.Show(IStartupMessages::MSG_ERROR,
                            SharedDeviceMessage(strPortName, port.strDevice, resolved[nPort - 1],
                                                PortName(nOther)));
            continue;
        }
        if (!port.bDeclared)
            continue;
        ReportOpenStatus(m_concentrators.Add(m_core, strPortName, port, pObserver), strPortName,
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
    m_pPublisher.reset();
    // The client may still write to the event log while it stops.
    m_pMqttClient.reset();
    m_core.StopEventLog();
}
