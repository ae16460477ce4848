#pragma once
// Every line orvexd writes, with its priority, so that "journalctl -u orvexd -p warning" shows
// just the problems, and with the port and the concentrator it is about as fields, so that
// one concentrator's history can be picked out ("journalctl ORVEX_PORT=COM3").
//
// Where the lines go depends on what standard error is:
// - the journal (systemd names the stream in JOURNAL_STREAM) with its socket there: each line
//   is an entry of its own, sent with its priority and fields (PRIORITY,
//   SYSLOG_IDENTIFIER=orvexd, ORVEX_PORT, ORVEX_DEVICE, ORVEX_CONCENTRATOR, ORVEX_SERIAL).
//   Should the journal refuse an entry, the line goes to standard error as below;
// - the journal's stream without its socket (a container that forwards it): the line with
//   the journal's priority prefix ("<4>") on standard error, which keeps its priority;
// - anything else (a terminal, a file): "orvexd: " and the line.
// The journal shows the program's name by itself, so no line sent to it carries one.
//
// Threads: Write may be called from any thread; each line leaves whole.

#include <mutex>
#include <string>
#include <string_view>
#include <unistd.h>

// The journal's (syslog's) numbers.
enum LinePriority {
    LINE_ERROR = 3,   // the recorder cannot do what it is asked, or records less than it seems
    LINE_WARNING = 4, // a problem it works around or retries
    LINE_NOTICE = 5,  // worth knowing: the start, a connection back
    LINE_INFO = 6,    // the usual course of things
};

// What a line is about, for its fields; empty texts and a serial number of 0 are left out.
struct LineSource {
    std::string strPort;   // "COM3"
    std::string strDevice; // "/dev/ttyUSB0"
    std::string strName;   // the concentrator's name
    int nSerial = 0;
};

// Whether the descriptor fd is the stream that pszJournalStream ("device:inode", as
// JOURNAL_STREAM holds it) names. False for none or a malformed one.
bool IsJournalStream(const char* pszJournalStream, int fd);

class CJournalLines {
public:
    enum Mode { TERMINAL, JOURNAL_STREAM, JOURNAL_NATIVE };
    // From JOURNAL_STREAM, standard error and the journal's socket.
    static Mode DetectMode();

    explicit CJournalLines(Mode mode = DetectMode(), int fd = STDERR_FILENO);
    CJournalLines(const CJournalLines&) = delete;
    CJournalLines& operator=(const CJournalLines&) = delete;

    Mode GetMode() const { return m_mode; }
    // Writes each line of strText (a text made for a message box holds CR LF between its
    // lines; empty lines are dropped) with the same priority and source.
    void Write(LinePriority priority, std::string_view strText,
               const LineSource& source = LineSource());
    // The text on one line: its lines joined with a space, ":" CR LF becoming ": ".
    static std::string OneLine(std::string_view strText);

private:
    bool SendToJournal(LinePriority priority, std::string_view strLine, const LineSource& source);

    const Mode m_mode;
    const int m_fd;
    std::mutex m_mutex; // one writer at a time on m_fd
};
