#pragma once
// What the desktop program and the headless recorder keep for the whole run and what the
// worker threads use: the data folder, the PC-side recording settings, the event log with
// its unread-log flag and the configuration store. (The date of the last manual memory read
// is each concentrator's own.)
// One object per process, owned by the program; core code is handed a reference to it.
//
// Threads: single words are atomics, read by the acquisition threads without a lock; the
// data folder is a text that the Options dialog may change while acquisition threads build
// file names, so it is read and written under a lock, always as a whole copy.

#include "config/Config.h"
#include "config/IniFile.h"
#include "eventlog/EventLog.h"
#include "protocol/Readings.h"
#include "protocol/RecordingContext.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

class CAppCore : public IRecordingContext {
public:
    CAppCore() = default;
    CAppCore(const CAppCore&) = delete;
    CAppCore& operator=(const CAppCore&) = delete;

    // Any thread.
    std::string GetDataPath() const override;
    void SetDataPath(std::string strPath);
    bool IsPcLogging() const override { return m_bPcLogging.load(); }
    int GetLogPeriod() const override { return m_nLogPeriod.load(); }

    // The event log of the run: raport.log in the data folder as it is at start-up. Start
    // opens it and writes the start entry (false when it cannot be opened: the caller shows
    // EventLogOpenMessage with EventLogPath and the log's GetLastError); Stop writes the exit
    // entry and closes it. User-interface thread, at start-up and exit.
    std::string EventLogPath() const;
    bool StartEventLog();
    void StopEventLog();

    // Writes a warning entry and raises the unread-log flag, whether or not the entry could
    // be written, then hands the text to the warning sink when one is set. Any thread.
    void LogWarning(std::string_view strText) override;
    // A plain entry. Any thread.
    void LogNote(std::string_view strText) override;

    // A second reader of every warning beside raport.log: the recorder echoes them on
    // standard error for whoever reads its journal. Set before any worker thread starts and
    // never changed afterwards; it is called on the thread that writes the warning, so it
    // must be safe to call from several threads at once.
    void SetWarningSink(std::function<void(std::string_view)> fnSink);

    // Writes orvexcfg.ini now when it changed. Returns 0, or the errno value of a save that
    // failed (the changes then stay in memory), for the program to tell the user with
    // ConfigSaveMessage. User-interface thread.
    int SaveConfiguration();

    // The general settings as a whole: taken over at start-up and from the Options dialog,
    // given to the Options dialog. User-interface thread.
    void ApplyGeneralSettings(const GeneralSettings& settings);
    GeneralSettings GetGeneralSettings() const;

    std::atomic<bool> m_bPcLogging{false};
    // Seconds, as read or entered; a hand-edited file may hold 0 or less, which the
    // recording logic takes as "record nothing".
    std::atomic<int> m_nLogPeriod{CFG_LOG_PERIOD_DEFAULT};
    // Read at start-up only. User-interface thread.
    bool m_bHidePromo = false;
    // Desktop notifications of the desktop program. User-interface thread.
    bool m_bNotify = true;
    CEventLog m_eventLog;
    // Set by whoever writes a warning, cleared by the event-log viewer.
    std::atomic<bool> m_bLogWarning{false};
    // User-interface thread only.
    CIniFile m_config{4};

private:
    mutable std::mutex m_mutex; // guards m_strDataPath
    std::string m_strDataPath;
    std::function<void(std::string_view)> m_fnWarningSink; // fixed before threads start
};
