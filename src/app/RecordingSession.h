#pragma once
// The device side of the program's start-up and exit, the same for the desktop program and
// the headless recorder: configuration, general settings, data folder, event log, the
// concentrators of the declared ports, and the orderly end. The desktop program puts its
// dialogs and windows between these steps; the recorder runs them in a row.
//
// Threads: the thread that runs start-up and exit (the user-interface thread).

#include "app/ConcentratorList.h"
#include "app/ObserverFanOut.h"
#include "app/PortPlan.h"
#include "mqtt/MqttSettings.h"
#include "mqtt/MqttSink.h"

#include <memory>
#include <string>
#include <vector>

class CAppCore;
class CMqttPublisher;

// Where start-up shows what went wrong: message boxes in the desktop program, standard error
// in the recorder.
class IStartupMessages {
public:
    enum Kind { MSG_ERROR, MSG_PLAIN };
    virtual ~IStartupMessages() = default;
    virtual void Show(Kind kind, const std::string& strText) = 0;
    // A message about the concentrator of strPortName ("COM3"). bRetried: the program keeps
    // trying to open its port (a device missing or busy), rather than leaving it closed.
    // Shown as any other unless the place tells ports apart (the recorder's journal does).
    virtual void ShowForPort(Kind kind, const std::string& strPortName, bool bRetried,
                             const std::string& strText) {
        (void)strPortName;
        (void)bRetried;
        Show(kind, strText);
    }
};

inline constexpr const char* MSG_FOLDER_FAILED = "Nie można utworzyć zadanego katalogu";

class CRecordingSession {
public:
    CRecordingSession(CAppCore& core, IStartupMessages& messages);
    ~CRecordingSession();
    CRecordingSession(const CRecordingSession&) = delete;
    CRecordingSession& operator=(const CRecordingSession&) = delete;

    // Opens the configuration store; it is written back, when changed, as the core ends.
    // With bCreate clear a missing file stays missing and the opening fails.
    bool OpenConfiguration(const std::string& strPath, bool bCreate = true);
    // The first configuration has been made.
    bool IsConfigured() const;
    // Takes "Path", "Log", "Kamso" and "LogPeriod" into the core.
    void LoadGeneralSettings();
    // Creates the data folder when it is missing; reports when that fails.
    bool CheckDataFolder();
    // Opens raport.log in the data folder and writes the start entry, and a note when the
    // configuration was read as UTF-8. Without a data folder (an empty "Path") no log is
    // tried, and nothing is shown beyond the folder check's message.
    bool OpenEventLog();
    // Who hears of the concentrators' connection events; before OpenConcentrators.
    void SetConcentratorObserver(IConcentratorObserver* pObserver) { m_observers.Add(pObserver); }
    // Publishing to an MQTT broker, when section "Mqtt" switches it on: settings that cannot
    // work are written to the event log one warning each and nothing is published; otherwise
    // the client is made (MakeMqttClient) and readings, memory records, communication states
    // and discovery messages go to it from then on. Before OpenConcentrators; false when
    // nothing will be published.
    bool StartPublishing();
    // The same with settings and a sink of the caller's, which outlives the session.
    void StartPublishing(IMqttSink& sink, const MqttSettings& settings);
    // Opens a concentrator on every declared port, COM1 to COM8 in order, reporting each
    // that fails and going on with the next. One whose device cannot be opened is reported
    // and kept: it opens the device once it is there. A port whose device (symbolic links
    // resolved) is an earlier port's is reported and left closed. Names that would mix two
    // probes in one file are told apart for the run (DistinguishDataFileNames) with one
    // warning in the event log.
    void OpenConcentrators();
    // Shows the message for a concentrator's opening status on strDevice; true for LS_OK.
    bool ReportOpenStatus(LinkStatus status, const std::string& strPortName,
                          const std::string& strDevice);
    // Reads the configuration file again and takes it over while recording goes on (the
    // recorder's SIGHUP). Concentrators whose port, device and names stay as they were keep
    // running untouched; the others of the old configuration are closed in port order, then
    // those of the new one are opened as at start. The data folder (raport.log moves with
    // it), PC-side recording and its period, and publishing (section "Mqtt"; the client ends
    // and a new one starts when it changed) are taken over. One plain entry in raport.log,
    // also shown, names what changed. A file that cannot be read, or that the check finds
    // the recorder could not run with (CheckConfiguration), changes nothing: a warning says
    // why, and false is returned. The store opened at start stays as it was.
    bool Reload();
    // Closes every concentrator, ends publishing (the client's outbox keeps what it has not
    // sent), writes the exit entry and closes the event log. Once.
    void Exit();

    CConcentratorList& Concentrators() { return m_concentrators; }

private:
    // Starts the concentrator of the planned port and reports how that went.
    void OpenPlannedPort(int nPort, const PortPlan& plan);
    // Starts publishing on settings already read (StartPublishing), ending what ran before.
    bool StartPublishing(const MqttSettings& settings);
    // Makes the publisher that feeds sink, and lets it hear the concentrators.
    void PublishTo(IMqttSink& sink, const MqttSettings& settings);
    // Ends publishing: the publisher hears no more events, then it ends and the client with
    // it (the outbox keeps what was not sent).
    void StopPublishing();
    // Reports a port left closed because an earlier port names its device.
    void ReportSharedDevice(int nPort, const PortPlan& plan);
    // Opens raport.log of the data folder as it is now; when that fails, says so, opens the
    // log at strOldPath again and returns false.
    bool MoveEventLog(const std::string& strOldPath);

    CAppCore& m_core;
    IStartupMessages& m_messages;
    // The client, when the session made it; the publisher that feeds it, and the observers of
    // the concentrators together. All outlive the concentrators, which are declared after.
    std::unique_ptr<IMqttSink> m_pMqttClient;
    std::unique_ptr<CMqttPublisher> m_pPublisher;
    MqttSettings m_mqtt; // as publishing was last started with them, whether it runs or not
    CObserverFanOut m_observers;
    CConcentratorList m_concentrators;
    // What each concentrator of the list was started with, by port (undeclared for a port
    // without one), the ports left closed for another's device, and the last warning about
    // names told apart: what a reload compares with.
    PortConfig m_opened[CFG_PORT_COUNT];
    int m_nSharedWith[CFG_PORT_COUNT] = {};
    std::string m_strNameWarning;
    bool m_bExited = false;
};
