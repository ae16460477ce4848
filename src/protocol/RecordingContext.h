#pragma once
// What the acquisition cycle and the data files need of the program around them: the data
// folder, the PC-side recording settings and the event log. The desktop program and the
// recorder hand in their application core; tests hand in a fake that keeps what is logged.
//
// Threads: every function may be called from any thread.

#include <string>
#include <string_view>

class IRecordingContext {
public:
    virtual ~IRecordingContext() = default;

    // A whole copy: the Options dialog may change the folder while files are being named.
    virtual std::string GetDataPath() const = 0;
    virtual bool IsPcLogging() const = 0;
    // Seconds, as read or entered; 0 or less records nothing.
    virtual int GetLogPeriod() const = 0;
    // A warning entry; the unread-log flag is raised whether or not it could be written.
    virtual void LogWarning(std::string_view strText) = 0;
    // A plain entry that raises nothing.
    virtual void LogNote(std::string_view strText) = 0;
};
