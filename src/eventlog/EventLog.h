#pragma once
// The event log raport.log: program starts and exits and the warnings about data files and
// the clock, one tab-separated line per entry, in code page 1250 with CR LF line ends.
//
// The log stays open for appending from start-up to exit, but each entry goes to the file its
// path names at that moment: when the open file has been renamed (logrotate) or removed, or
// its folder has gone, the file is opened anew (with its header, and the folder made again)
// before the entry is appended.
//
// Threads: Open and Close on one thread (the user-interface thread at start-up and exit);
// Write from any thread. Each entry is formatted whole and handed to one write() on a
// descriptor opened for appending, so entries of several threads (and processes) never
// interleave; an entry cut short by a full disk is taken back, never left torn.

#include <ctime>
#include <mutex>
#include <string>
#include <string_view>

class IEventLogTable;

inline constexpr const char* EL_FILE_NAME = "raport.log";

// Entry kinds. A note is a plain entry whose text is the whole second column, for news that
// needs no attention (a data file that can be written again).
inline constexpr int EL_NOTE = 0;
inline constexpr int EL_WARNING = 1;
inline constexpr int EL_START = 2;
inline constexpr int EL_EXIT = 3;

// The line written first into an empty log: the two column headings.
inline constexpr std::string_view EL_HEADER = "Czas zdarzenia       \tRodzaj zdarzenia\t\r\n";

// The line of one entry at the given time (local time), in UTF-8; empty for an unknown kind.
// The text is used by warnings and notes only.
std::string FormatEventLogLine(int nKind, std::string_view strText, std::time_t when);

// The text the program shows when the log cannot be opened: the path and the system's
// description of the error.
std::string EventLogOpenMessage(const std::string& strPath, int nError);

class CEventLog {
public:
    CEventLog() = default;
    virtual ~CEventLog();
    CEventLog(const CEventLog&) = delete;
    CEventLog& operator=(const CEventLog&) = delete;

    // Stores the path in any case. For appending, creates a missing file and writes the
    // header into an empty one; for reading, the file must exist. Either way the path must
    // name a regular file (anything else is refused without waiting on it). A log already
    // open is closed first. On failure GetLastError gives the errno value.
    bool Open(const std::string& strPath, bool bForReading);
    // Appends one entry with the current local time; false when no file is open or the
    // write failed. An unknown kind writes nothing.
    bool Write(int nKind, std::string_view strText);
    void Close();
    // The stored path while a file is open, otherwise the empty text.
    std::string GetPath() const;
    int GetLastError() const;
    bool IsOpen() const;

    // Lists the open file from its start into table (headings, then rows in file order);
    // false when no file is open or reading failed part-way.
    bool FillList(IEventLogTable& table) const;

private:
    // Opens the file at m_strPath for appending; the descriptor or -1 with errno set.
    int OpenForAppending() const;
    // Before an append: opens the file at the path again when the open one is no longer it.
    void FollowPath();

    mutable std::mutex m_mutex; // guards the fields below
    std::string m_strPath;
    int m_fd = -1;
    bool m_bAppending = false;
    int m_nLastError = 0;
};
