/*
 * Runs the device side of a recording: it reads settings from the configuration store into the
 * core, opens the event log, feeds an MQTT publisher and keeps one concentrator for each usable
 * port. The configuration has to be open before settings are loaded, and the settings loaded
 * before the data folder and log are touched, since both paths come from the core. Concentrators
 * report to one fan-out of observers, which lets publishing start and stop beneath them. The
 * session remembers what it last started, by port and for publishing, and Reload compares a
 * freshly read file with that to restart only what differs. Exit takes everything down in the
 * opposite direction, with the event log last.
 */
#include "app/RecordingSession.h"

#include "app/AppCore.h"
#include "app/ConfigCheck.h"
#include "app/StatusMessages.h"
#include "config/IniFile.h"
#include "config/MqttConfig.h"
#include "config/NameRules.h"
#include "mqtt/MqttClientFactory.h"
#include "mqtt/MqttPublisher.h"

#include <cstring>

CRecordingSession::CRecordingSession(CAppCore& core, IStartupMessages& messages)
    : m_core(core), m_messages(messages) {}

// Covers a caller that left without Exit; after an explicit Exit this does nothing. The core must
// still exist here, because Exit writes to it.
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
    // Comes after the log has started, since the note is an entry in it.
    if (const std::string strNote = ConfigEncodingNote(m_core.m_config); !strNote.empty())
        m_core.LogNote(strNote);
    return true;
}

bool CRecordingSession::StartPublishing() {
    return StartPublishing(ReadMqttSettings(m_core.m_config));
}

// Ends the running publisher before anything is decided, so a false result always means that
// nothing is published. The settings are remembered even when they are disabled or faulty, which
// lets Reload tell a changed section from one that merely failed to start.
bool CRecordingSession::StartPublishing(const MqttSettings& settings) {
    StopPublishing();
    m_mqtt = settings;
    if (!settings.bEnabled)
        return false;
    const std::vector<MqttProblem> problems = CheckMqttSettings(settings);
    // Each problem gets its own warning before the refusal, so one start shows them all rather
    // than only the first.
    for (const MqttProblem& problem : problems)
        m_core.LogWarning("Publikowanie MQTT wyłączone: " + problem.strText);
    if (!problems.empty())
        return false;
    // The client itself warns of a password file that others can read.
    m_pMqttClient = MakeMqttClient(settings, m_core);
    if (!m_pMqttClient)
        return false;
    PublishTo(*m_pMqttClient, settings);
    return true;
}

// The sink stays the caller's: m_pMqttClient remains empty here, so StopPublishing ends the
// publisher but not the sink.
void CRecordingSession::StartPublishing(IMqttSink& sink, const MqttSettings& settings) {
    StopPublishing();
    PublishTo(sink, settings);
}

void CRecordingSession::PublishTo(IMqttSink& sink, const MqttSettings& settings) {
    m_pPublisher = std::make_unique<CMqttPublisher>(sink, settings, m_core);
    m_mqtt = settings;
    // The fan-out gets a bare pointer while m_pPublisher owns the object, so the pointer has to be
    // removed before the publisher is reset, as StopPublishing does.
    m_observers.Add(m_pPublisher.get());
}

void CRecordingSession::StopPublishing() {
    // The order runs from the source of events to their destination: no more events reach the
    // publisher, then the publisher ends, and only then the client that it feeds.
    m_observers.Remove(m_pPublisher.get());
    m_pPublisher.reset();
    // The client may still write to the event log while it stops.
    m_pMqttClient.reset();
}

void CRecordingSession::OpenConcentrators() {
    // The whole plan is made before any port is opened, because shared devices and clashing names
    // show only when the ports are seen together.
    const PortPlan plan = PlanPorts(m_core.m_config);
    m_strNameWarning = NameChangesWarning(plan.nameChanges);
    if (!m_strNameWarning.empty())
        m_core.LogWarning(m_strNameWarning);

    for (int nPort = 1; nPort <= CFG_PORT_COUNT; ++nPort) {
        // Ports count from 1 and arrays from 0. The entry is 0 for a port with a device of its
        // own, otherwise the number of the port that has it: if COM4 names COM2's device, element
        // 3 holds 2. Reload uses it to avoid repeating a known report.
        m_nSharedWith[nPort - 1] = plan.nSharedWith[nPort - 1];
        if (plan.nSharedWith[nPort - 1] != 0)
            ReportSharedDevice(nPort, plan);
        else if (plan.ports[nPort - 1].bDeclared)
            OpenPlannedPort(nPort, plan);
    }
}

void CRecordingSession::OpenPlannedPort(int nPort, const PortPlan& plan) {
    const PortConfig& port = plan.ports[nPort - 1];
    const std::string strPortName = PortName(nPort);
    // The status alone does not tell whether the list took the concentrator, as a port that failed
    // to open may still be kept for retries. A grown count does, and only then is the port's
    // configuration remembered as running.
    const int nBefore = m_concentrators.GetCount();
    // Always the fan-out, even while it is empty: a reload may start publishing later.
    ReportOpenStatus(m_concentrators.Add(m_core, strPortName, port, &m_observers), strPortName,
                     port.strDevice);
    if (m_concentrators.GetCount() > nBefore)
        m_opened[nPort - 1] = port;
}

void CRecordingSession::ReportSharedDevice(int nPort, const PortPlan& plan) {
    // The retry flag is false because no concentrator exists for this port, so nothing will try to
    // open it.
    m_messages.ShowForPort(IStartupMessages::MSG_ERROR, PortName(nPort), false,
                           SharedDeviceMessage(PortName(nPort), plan.ports[nPort - 1].strDevice,
                                               plan.resolved[nPort - 1],
                                               PortName(plan.nSharedWith[nPort - 1])));
}

namespace {

std::string ErrorText(int nError) {
    // This is the GNU strerror_r, which returns the text and may leave the buffer unused, so the
    // returned pointer is what counts.
    char description[256];
    return strerror_r(nError, description, sizeof description);
}

// "COM3 "Chłodnia"", as the recorder's messages name a concentrator.
std::string PortLabel(int nPort, const PortConfig& port) {
    return PortName(nPort) + " \"" + port.strName + "\"";
}

// What differs between the concentrator that runs on nPort and the one configured there
// now; empty when they are the same.
std::string ConcentratorChanges(const PortConfig& was, const PortConfig& will) {
    // Compares the device, the name and the input names only. Whether the port is declared at all
    // is for the caller to check, and Reload does so beside this call.
    std::vector<std::string> changes;
    if (will.strDevice != was.strDevice)
        changes.push_back("urządzenie " + will.strDevice + " zamiast " + was.strDevice);
    if (will.strName != was.strName)
        changes.push_back("nazwa zamiast \"" + was.strName + "\"");
    std::string strInputs;
    // Inputs are numbered from 1 in the text: changes at indexes 0 and 2 give "nazwy wejść 1, 3".
    for (int i = 0; i < INPUT_COUNT; ++i) {
        if (will.strInputNames[i] != was.strInputNames[i])
            strInputs += (strInputs.empty() ? "" : ", ") + std::to_string(i + 1);
    }
    if (!strInputs.empty())
        changes.push_back("nazwy wejść " + strInputs);
    std::string strText;
    for (const std::string& strChange : changes)
        strText += (strText.empty() ? "" : ", ") + strChange;
    return strText;
}

std::vector<std::string> SettingsChanges(const GeneralSettings& was, const GeneralSettings& will) {
    std::vector<std::string> changes;
    if (will.strDataPath != was.strDataPath)
        changes.push_back("katalog danych " + will.strDataPath + " zamiast " + was.strDataPath);
    if (will.bPcLogging != was.bPcLogging)
        changes.push_back(will.bPcLogging ? "zapis na PC włączony" : "zapis na PC wyłączony");
    if (will.nLogPeriod != was.nLogPeriod) {
        changes.push_back("okres zapisu na PC " + std::to_string(will.nLogPeriod) + " s zamiast " +
                          std::to_string(was.nLogPeriod) + " s");
    }
    return changes;
}

// What a reload changes of publishing, as the entry names it; empty for nothing.
std::string MqttChange(const MqttSettings& was, const MqttSettings& will) {
    // While publishing is off on both sides, edits to its other keys count as no change.
    if (!was.bEnabled && !will.bEnabled)
        return {};
    if (!will.bEnabled)
        return "publikowanie MQTT wyłączone";
    if (!was.bEnabled)
        return "publikowanie MQTT włączone (" + will.strHost + ")";
    // Reached only when publishing is on before and after. The entry lists the names of changed
    // keys without their values: a new port and TLS switch give "publikowanie MQTT zmienione:
    // Port, Tls".
    const std::pair<const char*, bool> keys[] = {
        {"Host", will.strHost != was.strHost},
        {"Port", will.nPort != was.nPort},
        {"Tls", will.bTls != was.bTls},
        {"CaFile", will.strCaFile != was.strCaFile},
        {"CertFile", will.strCertFile != was.strCertFile},
        {"KeyFile", will.strKeyFile != was.strKeyFile},
        {"User", will.strUser != was.strUser},
        {"PasswordFile", will.strPasswordFile != was.strPasswordFile},
        {"TopicPrefix", will.strTopicPrefix != was.strTopicPrefix},
        {"EveryReading", will.bEveryReading != was.bEveryReading},
        {"OutboxLimitMB", will.nOutboxLimit != was.nOutboxLimit},
    };
    std::string strKeys;
    for (const auto& [pszKey, bChanged] : keys)
        if (bChanged)
            strKeys += (strKeys.empty() ? "" : ", ") + std::string(pszKey);
    return strKeys.empty() ? std::string() : "publikowanie MQTT zmienione: " + strKeys;
}

} // namespace

// Works in two halves. The first reads and compares without touching the running state, and is the
// only one that can refuse; the second closes, applies and opens. A new check that may fail
// belongs in the first half.
bool CRecordingSession::Reload() {
    const std::string strPath = m_core.m_config.GetPath();
    // A separate store, so that a file that turns out unusable never replaces the configuration in
    // use.
    CIniFile store;
    std::string strRefusal;
    if (!OpenConfigStore(store, strPath, false)) {
        strRefusal = ErrorText(store.GetLastError());
    } else {
        // Gathers every blocking problem into one warning, joined by "; ". Problems that do not
        // block are passed over here.
        for (const ConfigProblem& problem : CheckConfiguration(store)) {
            if (!problem.bBlocking)
                continue;
            strRefusal += (strRefusal.empty() ? "" : "; ") +
                          (problem.strKey.empty() ? "" : problem.strKey + ": ") + problem.strText;
        }
    }
    if (!strRefusal.empty()) {
        m_core.LogWarning("Nie wczytano ponownie konfiguracji " + strPath + ": " + strRefusal +
                          "; program pracuje dalej z dotychczasową konfiguracją");
        return false;
    }

    // Everything is decided before anything changes, so that the entry names it all.
    GeneralSettings settings = ReadGeneralSettings(store);
    // A copy, not a reference: the old values are still needed after ApplyGeneralSettings, to see
    // whether the data folder moved.
    const GeneralSettings was = m_core.GetGeneralSettings();
    settings.bHidePromo = was.bHidePromo; // the desktop program's alone
    std::vector<std::string> changes = SettingsChanges(was, settings);
    const MqttSettings mqtt = ReadMqttSettings(store);
    if (const std::string strChange = MqttChange(m_mqtt, mqtt); !strChange.empty())
        changes.push_back(strChange);
    // Publishing that could not start is tried again (a missing file may be there now); the
    // outbox lies in the data folder, so a client also follows the folder.
    const bool bRestartPublishing = mqtt != m_mqtt || (mqtt.bEnabled && !m_pPublisher) ||
                                    (mqtt.bEnabled && settings.strDataPath != was.strDataPath);
    const PortPlan plan = PlanPorts(store);
    bool bRunning[CFG_PORT_COUNT] = {};
    bool bKeep[CFG_PORT_COUNT] = {};
    for (int nPort = 1; nPort <= CFG_PORT_COUNT; ++nPort) {
        const PortConfig& old = m_opened[nPort - 1];
        const PortConfig& port = plan.ports[nPort - 1];
        // Asks the list itself, as a declared port may have no concentrator.
        bRunning[nPort - 1] = m_concentrators.FindPort(PortName(nPort)) >= 0;
        const std::string strChanges = ConcentratorChanges(old, port);
        // Untouched only if all three hold: it runs, the new file still declares it, and nothing
        // in its description differs.
        bKeep[nPort - 1] = bRunning[nPort - 1] && port.bDeclared && strChanges.empty();
        if (bKeep[nPort - 1])
            continue;
        if (bRunning[nPort - 1] && port.bDeclared)
            changes.push_back(PortLabel(nPort, port) + " zmieniony: " + strChanges);
        else if (bRunning[nPort - 1])
            changes.push_back(PortLabel(nPort, old) + " usunięty");
        else if (port.bDeclared)
            changes.push_back(PortLabel(nPort, port) + " dodany");
    }
    std::string strNote = "Ponownie wczytano konfigurację " + strPath + ": ";
    if (changes.empty())
        strNote += "bez zmian";
    for (std::size_t i = 0; i < changes.size(); ++i)
        strNote += (i == 0 ? "" : "; ") + changes[i];
    m_core.LogNote(strNote);
    m_messages.Show(IStartupMessages::MSG_PLAIN, strNote);

    // The old ones go first: a changed port may keep its device, or pass it to another port.
    for (int nPort = 1; nPort <= CFG_PORT_COUNT; ++nPort) {
        if (!bRunning[nPort - 1] || bKeep[nPort - 1])
            continue;
        // The position is looked up at the moment of closing, since closing an earlier one may
        // move the others in the list.
        m_concentrators.CloseAt(m_concentrators.FindPort(PortName(nPort)));
        // Back to undeclared, so that a port which then fails to enter the list is not remembered
        // with its old description.
        m_opened[nPort - 1] = PortConfig{};
    }

    // Taken before the log is moved, as it is the place to return to when the new folder cannot
    // take one.
    const std::string strOldLog = m_core.m_eventLog.GetPath();
    // Has to precede the three steps that follow: the folder check and the log path are read from
    // the core, and a restarted client keeps its outbox in the new data folder.
    m_core.ApplyGeneralSettings(settings);
    if (settings.strDataPath != was.strDataPath) {
        CheckDataFolder();
        // The new log begins with what brought it there.
        if (MoveEventLog(strOldLog))
            m_core.LogNote(strNote);
    }

    // The old client's end (its last messages, "offline") holds this thread for a few
    // seconds at most, well within the recorder's watchdog period.
    if (bRestartPublishing)
        StartPublishing(mqtt);

    const std::string strWarning = NameChangesWarning(plan.nameChanges);
    // The same warning text as last time is not logged again; a different one is, and an empty one
    // clears the memory so that a later return is reported.
    if (!strWarning.empty() && strWarning != m_strNameWarning)
        m_core.LogWarning(strWarning);
    m_strNameWarning = strWarning;
    for (int nPort = 1; nPort <= CFG_PORT_COUNT; ++nPort) {
        const int nOther = plan.nSharedWith[nPort - 1];
        // Reported only when the sharing is new or is now with another port. COM4 still sharing
        // with COM2 stays silent, while a move to COM1's device is told.
        if (nOther != 0 && nOther != m_nSharedWith[nPort - 1])
            ReportSharedDevice(nPort, plan);
        m_nSharedWith[nPort - 1] = nOther;
        if (plan.ports[nPort - 1].bDeclared && !bKeep[nPort - 1])
            OpenPlannedPort(nPort, plan);
    }
    return true;
}

bool CRecordingSession::MoveEventLog(const std::string& strOldPath) {
    if (m_core.m_eventLog.Open(m_core.EventLogPath(), false))
        return true;
    // The message is built before the old log is opened again, because that second opening could
    // replace the error it describes.
    m_messages.Show(IStartupMessages::MSG_PLAIN,
                    EventLogOpenMessage(m_core.EventLogPath(), m_core.m_eventLog.GetLastError()));
    if (!strOldPath.empty())
        m_core.m_eventLog.Open(strOldPath, false);
    // False even when the old log is open again: the caller then skips repeating its note, which
    // that log already holds.
    return false;
}

bool CRecordingSession::ReportOpenStatus(LinkStatus status, const std::string& strPortName,
                                         const std::string& strDevice) {
    const std::string strMessage = OpenStatusMessage(status, strPortName, strDevice);
    // Only a port error is marked as retried. The result follows the status code, not whether
    // there was a message to show.
    if (!strMessage.empty())
        m_messages.ShowForPort(IStartupMessages::MSG_ERROR, strPortName,
                               status.code == LS_PORT_ERROR, strMessage);
    return status.code == LS_OK;
}

void CRecordingSession::Exit() {
    if (m_bExited)
        return;
    // Set before the work starts, so that a second call, the destructor's included, finds nothing
    // to do.
    m_bExited = true;
    // Concentrators close first, while the publisher can still hear their last events; the log
    // closes last, because the stopping client may write to it.
    m_concentrators.CloseAll();
    StopPublishing();
    m_core.StopEventLog();
}
