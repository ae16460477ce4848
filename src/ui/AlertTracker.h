#pragma once
// What the desktop tells its user about without being looked at: which changes of the
// concentrators are worth a notification, and how the whole installation stands (for the
// tray icon). The program looks at every concentrator about once a second and hands what it
// saw here; the tracker compares it with what it saw before.
//
// The events, one each:
// - communication lost for longer than a set time (a minute), and back after such a loss;
//   a shorter loss says nothing, so a line that drops a reply now and then stays quiet;
// - an input entering or leaving "ALARM", "ZWARCIE" or "BRAK", as the live window's status
//   cell shows it. The first look at an input takes a "BRAK" as the way it is wired (most
//   concentrators have free inputs) and reports an "ALARM" or a "ZWARCIE" found then;
// - the logging memory reaching 90 %, once until it falls below again (an erased memory);
// - while PC-side recording is on, a PC-side data file that gets no record for the period
//   and a set time (a minute) beyond it, and then again one that does. The concentrator's
//   own memory files follow its logging, which may be hours apart, and are not judged.
// Inputs and the memory are judged only while communication is OK (the live window blanks
// them otherwise); what they showed last is kept meanwhile, so a change made during a loss
// is reported once communication is back.
//
// No Qt here: part of orvexcore. Threads: one thread (the user-interface thread).

#include "protocol/Readings.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The state of an input as the live window's status cell shows it.
enum InputAlert { INPUT_NORMAL, INPUT_ALARM, INPUT_SHORT, INPUT_ABSENT };

InputAlert InputAlertOf(const InputReading& reading);
// "ALARM", "ZWARCIE", "BRAK", or empty for INPUT_NORMAL.
const char* InputAlertText(InputAlert alert);

// The memory fill, in tenths of a percent, from which the memory counts as nearly full.
inline constexpr std::int32_t ALERT_MEMORY_FILL = 900;

struct AlertTimes {
    // How long communication must stay lost before it is reported.
    std::chrono::milliseconds lostAfter{60000};
    // How long past the recording period a PC-side file may go without a record.
    std::chrono::milliseconds fileGrace{60000};
};

// What tells whether a file has grown: its size and modification time; a missing file has
// neither.
struct FileStamp {
    bool bExists = false;
    std::int64_t nSize = 0;
    std::int64_t nModifiedNs = 0;

    bool operator==(const FileStamp&) const = default;
};

// One look at one concentrator.
struct ConcentratorLook {
    bool bCommunicationOk = false;
    std::int32_t nMemoryFill = 0; // tenths of a percent
    InputAlert inputs[INPUT_COUNT] = {};
    // PC-side recording on with a period above 0, and then the stamps of the PC-side .dat
    // files, input 1 first.
    bool bRecording = false;
    std::chrono::seconds recordPeriod{0};
    FileStamp files[INPUT_COUNT];
};

enum AlertKind {
    ALERT_LOST,          // communication lost for longer than lostAfter
    ALERT_BACK,          // and back
    ALERT_INPUT_ENTERED, // nInput entered state (coming from previous)
    ALERT_INPUT_LEFT,    // nInput left previous (to normal)
    ALERT_MEMORY_FULL,   // the fill reached ALERT_MEMORY_FILL (nValue: the fill)
    ALERT_FILES_STOPPED, // nValue PC-side files get no records; nInput the first of them
    ALERT_FILES_RESUMED, // all of them get records again; nInput the first of them
};

struct AlertEvent {
    int nConcentrator = 0;
    AlertKind kind = ALERT_LOST;
    int nInput = -1;
    InputAlert state = INPUT_NORMAL;
    InputAlert previous = INPUT_NORMAL;
    std::int32_t nValue = 0;

    // Alarms are urgent; everything else is normal.
    bool IsUrgent() const { return kind == ALERT_INPUT_ENTERED && state == INPUT_ALARM; }
    bool operator==(const AlertEvent&) const = default;
};

// How the installation stands as a whole.
enum AlertLevel { LEVEL_OK, LEVEL_WARNING, LEVEL_NO_COMMUNICATION, LEVEL_ALARM };

struct AlertSummary {
    int nConcentrators = 0;
    int nNoCommunication = 0; // lost for longer than lostAfter
    int nAlarms = 0;          // inputs in "ALARM"
    // Inputs in "ZWARCIE", inputs in "BRAK" that had a probe during this run, nearly full
    // memories, concentrators whose PC-side files stopped, and unread warnings in the log.
    int nWarnings = 0;
    // The worst of them: an alarm, then no communication, then a warning.
    AlertLevel level = LEVEL_OK;

    bool operator==(const AlertSummary&) const = default;
};

class CAlertTracker {
public:
    using Clock = std::chrono::steady_clock;

    explicit CAlertTracker(AlertTimes times = {}) : m_times(times) {}

    void SetTimes(AlertTimes times) { m_times = times; }
    const AlertTimes& Times() const { return m_times; }

    // Compares the look at concentrator nConcentrator (0, 1, ... in list order) taken at now
    // with what was known, and appends the events to events in the order they happened.
    void Update(int nConcentrator, const ConcentratorLook& look, Clock::time_point now,
                std::vector<AlertEvent>& events);
    // bUnreadLog: the event log holds warnings nobody has looked at.
    AlertSummary Summary(bool bUnreadLog) const;

private:
    struct FileWatch {
        FileStamp stamp;
        // When the file last grew, or when it was last due to be judged afresh.
        Clock::time_point since;
        bool bStopped = false;
    };
    struct Known {
        bool bSeen = false; // looked at once with communication OK
        bool bCommunicationOk = false;
        Clock::time_point lostSince;
        bool bLostTold = false;
        InputAlert inputs[INPUT_COUNT] = {};
        bool bHadProbe[INPUT_COUNT] = {};
        bool bMemoryTold = false;
        bool bRecording = false;
        std::chrono::seconds recordPeriod{0};
        FileWatch files[INPUT_COUNT];
        bool bFilesTold = false;
        int nFilesFirst = -1; // the first file told of
    };

    void UpdateCommunication(int nConcentrator, Known& known, const ConcentratorLook& look,
                             Clock::time_point now, std::vector<AlertEvent>& events);
    void UpdateInputs(int nConcentrator, Known& known, const ConcentratorLook& look,
                      std::vector<AlertEvent>& events);
    void UpdateFiles(int nConcentrator, Known& known, const ConcentratorLook& look,
                     Clock::time_point now, std::vector<AlertEvent>& events);

    AlertTimes m_times;
    std::vector<Known> m_known;
};
