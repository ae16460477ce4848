#include "eventlog/EventLogReader.h"

#include "config/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr std::size_t FIRST_BLOCK = 64 * 1024;
constexpr std::size_t REFILL_BLOCK = 32 * 1024;
// Before a line, the buffer is refilled when no more than this is left unread in it.
constexpr std::size_t SHORT_TAIL = 200;

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

struct LineField {
    std::string text;        // empty when the field is longer than what is kept
    std::size_t nLength = 0; // bytes, which in code page 1250 are characters
};

class CBlockReader {
public:
    explicit CBlockReader(int fd) : m_fd(fd), m_pBuffer(new char[FIRST_BLOCK]) {}

    // Moves the unread rest to the front and appends up to nWanted bytes from the file.
    void Refill(std::size_t nWanted) {
        const std::size_t nRest = m_nData - m_nPos;
        std::memmove(m_pBuffer.get(), m_pBuffer.get() + m_nPos, nRest);
        m_nData = nRest;
        m_nPos = 0;
        std::size_t nRoom = std::min(nWanted, FIRST_BLOCK - m_nData);
        m_bAtEnd = false;
        while (nRoom > 0) {
            const ssize_t n = pread(m_fd, m_pBuffer.get() + m_nData, nRoom, m_offset);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                m_bFailed = true;
            if (n <= 0) {
                m_bAtEnd = true;
                break;
            }
            m_nData += static_cast<std::size_t>(n);
            m_offset += n;
            nRoom -= static_cast<std::size_t>(n);
        }
    }

    // Before each line: refill when little is left.
    void PrepareLine() {
        const std::size_t nUnread = m_nData - m_nPos;
        if (nUnread <= SHORT_TAIL && (m_nData > REFILL_BLOCK || nUnread == 0))
            Refill(REFILL_BLOCK);
    }

    bool Empty() const { return m_nPos == m_nData; }
    bool Failed() const { return m_bFailed; }
    bool StartsWithCr() const { return m_nData > 0 && m_pBuffer[0] == '\r'; }

    // The fields of the line at the read position, in code page 1250; the position moves past
    // its line end. A line that runs past the end of the buffer is read on through refills,
    // so that a line of any length is one row. Of a field longer than nKeep bytes only its
    // length is kept.
    void TakeLine(std::vector<LineField>& fields, std::size_t nKeep) {
        fields.clear();
        bool bInField = false;
        for (;;) {
            if (m_nPos == m_nData && !MoreData())
                return;
            const char c = m_pBuffer[m_nPos];
            if (IsLineEnd(c)) {
                ++m_nPos;
                if (c == '\r' && (m_nPos < m_nData || MoreData()) && m_pBuffer[m_nPos] == '\n')
                    ++m_nPos;
                return;
            }
            if (!bInField) {
                fields.emplace_back();
                bInField = true;
            }
            if (c == '\t') {
                ++m_nPos;
                bInField = false;
                continue;
            }
            // The rest of the field within the buffer in one piece.
            const char* const start = m_pBuffer.get() + m_nPos;
            const char* const end = m_pBuffer.get() + m_nData;
            const char* const stop = std::find_if(start, end, IsFieldEnd);
            LineField& field = fields.back();
            field.nLength += static_cast<std::size_t>(stop - start);
            if (field.nLength <= nKeep)
                field.text.append(start, stop);
            else
                field.text.clear();
            m_nPos += static_cast<std::size_t>(stop - start);
        }
    }

private:
    static bool IsFieldEnd(char c) { return c == '\t' || IsLineEnd(c); }

    // Everything in the buffer has been read: refill it; false at the end of the file.
    bool MoreData() {
        if (m_bAtEnd || m_bFailed)
            return false;
        Refill(REFILL_BLOCK);
        return m_nPos < m_nData;
    }

    int m_fd;
    std::unique_ptr<char[]> m_pBuffer;
    std::size_t m_nData = 0;
    std::size_t m_nPos = 0;
    off_t m_offset = 0;
    bool m_bAtEnd = false;
    bool m_bFailed = false;
};

} // namespace

bool ReadEventLogTable(int fd, IEventLogTable& table) {
    CBlockReader reader(fd);
    reader.Refill(FIRST_BLOCK);
    if (reader.Empty())
        return !reader.Failed();

    std::vector<LineField> fields;
    if (!reader.StartsWithCr()) {
        reader.PrepareLine();
        reader.TakeLine(fields, SIZE_MAX);
        for (const LineField& heading : fields)
            table.AddColumn(Utf8FromCp1250(heading.text));
    }

    std::vector<std::string> row;
    for (;;) {
        reader.PrepareLine();
        if (reader.Empty())
            break;
        reader.TakeLine(fields, EL_FIELD_MAX);
        row.clear();
        for (const LineField& field : fields)
            row.push_back(field.nLength <= EL_FIELD_MAX ? Utf8FromCp1250(field.text)
                                                        : std::string());
        table.AddRow(row);
    }
    return !reader.Failed();
}
