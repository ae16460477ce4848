/*
 * Splits a text into lines and delivers each by the route the mode names. In native mode a line
 * goes to the journal as an entry with fields; a line the journal refuses, and every line in the
 * other modes, is gathered into one buffer and written to the descriptor under the lock. The mode
 * is fixed at construction, so the detection runs before the first line.
 */
#include "recorder/JournalLines.h"

// The source file and line of this file say nothing to whoever reads the journal.
#define SD_JOURNAL_SUPPRESS_LOCATION
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/uio.h>
#include <systemd/sd-journal.h>
#include <vector>

namespace {

constexpr char JL_PROGRAM[] = "orvexd";
// Where the journal takes entries with fields (the address the system library sends to).
constexpr char JL_JOURNAL_SOCKET[] = "/run/systemd/journal/socket";

// Calls fn with each non-empty line of text.
template <typename Fn>
void ForEachLine(std::string_view text, Fn fn) {
    while (!text.empty()) {
        // CR and LF each end a line, so CR LF leaves an empty piece between them, which the test
        // below drops.
        const auto end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        if (!line.empty())
            fn(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

} // namespace

bool IsJournalStream(const char* pszJournalStream, int fd) {
    if (!pszJournalStream)
        return false;
    unsigned long long nDevice = 0;
    unsigned long long nInode = 0;
    int nUsed = 0;
    // %n is not counted in the result, hence 2; it records where parsing stopped, so "8:1234x" is
    // refused for its trailing character.
    if (std::sscanf(pszJournalStream, "%llu:%llu%n", &nDevice, &nInode, &nUsed) != 2 ||
        pszJournalStream[nUsed] != '\0')
        return false;
    struct stat st {};
    // Comparing device and inode catches a variable inherited from a parent after standard error
    // was redirected elsewhere.
    return fstat(fd, &st) == 0 && st.st_dev == nDevice && st.st_ino == nInode;
}

CJournalLines::Mode CJournalLines::DetectMode() {
    if (!IsJournalStream(std::getenv("JOURNAL_STREAM"), STDERR_FILENO))
        return TERMINAL;
    // The system library drops entries silently when the socket is missing.
    return access(JL_JOURNAL_SOCKET, W_OK) == 0 ? JOURNAL_NATIVE : JOURNAL_STREAM;
}

CJournalLines::CJournalLines(Mode mode, int fd) : m_mode(mode), m_fd(fd) {}

std::string CJournalLines::OneLine(std::string_view strText) {
    std::string out;
    ForEachLine(strText, [&](std::string_view line) {
        if (!out.empty())
            out += ' ';
        out.append(line);
    });
    return out;
}

void CJournalLines::Write(LinePriority priority, std::string_view strText,
                          const LineSource& source) {
    std::string out;
    ForEachLine(strText, [&](std::string_view line) {
        // Falls through on refusal, so the line still gets its "<4>" style prefix below, as the
        // mode is not TERMINAL.
        if (m_mode == JOURNAL_NATIVE && SendToJournal(priority, line, source))
            return;
        if (m_mode != TERMINAL)
            out.append("<").append(std::to_string(priority)).append(">");
        else
            out.append(JL_PROGRAM).append(": ");
        out.append(line).append("\n");
    });
    // Held over the whole loop, since a partial write would otherwise let another thread's text in
    // between two halves of a line.
    std::lock_guard lock(m_mutex);
    for (std::size_t nDone = 0; nDone < out.size();) {
        const ssize_t n = ::write(m_fd, out.data() + nDone, out.size() - nDone);
        // A signal interrupted the call before anything was written, so the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // standard error is gone: nobody to tell
        nDone += static_cast<std::size_t>(n);
    }
}

bool CJournalLines::SendToJournal(LinePriority priority, std::string_view strLine,
                                  const LineSource& source) {
    std::vector<std::string> fields;
    fields.push_back("MESSAGE=" + std::string(strLine));
    fields.push_back("PRIORITY=" + std::to_string(priority));
    fields.push_back(std::string("SYSLOG_IDENTIFIER=") + JL_PROGRAM);
    const std::pair<const char*, const std::string*> texts[] = {
        {"ORVEX_PORT=", &source.strPort},
        {"ORVEX_DEVICE=", &source.strDevice},
        {"ORVEX_CONCENTRATOR=", &source.strName},
    };
    for (const auto& [pszKey, pstrValue] : texts) {
        if (!pstrValue->empty())
            fields.push_back(pszKey + *pstrValue);
    }
    if (source.nSerial > 0)
        fields.push_back("ORVEX_SERIAL=" + std::to_string(source.nSerial));
    // Built only once fields is complete: the vectors point into its strings, and a later
    // push_back could move them.
    std::vector<iovec> vectors;
    for (std::string& field : fields)
        vectors.push_back({field.data(), field.size()});
    return sd_journal_sendv(vectors.data(), static_cast<int>(vectors.size())) >= 0;
}
