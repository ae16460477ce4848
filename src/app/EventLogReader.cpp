#include "app/EventLogReader.h"

#include "app/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr std::size_t FIRST_BLOCK = 64 * 1024;
constexpr std::size_t REFILL_BLOCK = 32 * 1024;
// A line shorter than this is always whole in the buffer when its parsing starts.
constexpr std::size_t SHORT_TAIL = 200;

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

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

    // Before each line: refill when little is left, and also while the line in hand has no
    // end yet, so that lines longer than the short tail are parsed whole too.
    void PrepareLine() {
        const std::size_t nUnread = m_nData - m_nPos;
        if (nUnread <= SHORT_TAIL && (m_nData > REFILL_BLOCK || nUnread == 0))
            Refill(REFILL_BLOCK);
        while (!m_bAtEnd && !m_bFailed && m_nData - m_nPos < FIRST_BLOCK && !LineInHand())
            Refill(REFILL_BLOCK);
    }

    bool Empty() const { return m_nPos == m_nData; }
    bool Failed() const { return m_bFailed; }
    bool StartsWithCr() const { return m_nData > 0 && m_pBuffer[0] == '\r'; }

    // The fields of the line at the read position; the position moves past its line end.
    void TakeLine(std::vector<std::string_view>& fields) {
        fields.clear();
        const char* p = m_pBuffer.get() + m_nPos;
        const char* const end = m_pBuffer.get() + m_nData;
        while (p < end && !IsLineEnd(*p)) {
            const char* const start = p;
            while (p < end && *p != '\t' && !IsLineEnd(*p))
                ++p;
            fields.emplace_back(start, static_cast<std::size_t>(p - start));
            if (p < end && *p == '\t')
                ++p;
        }
        if (p < end && *p == '\r')
            ++p;
        if (p < end && *p == '\n')
            ++p;
        m_nPos = static_cast<std::size_t>(p - m_pBuffer.get());
    }

private:
    // A line is in hand when its end is in the buffer: a LF, or a CR with the byte after it
    // (which may be its LF) or with nothing more to come.
    bool LineInHand() const {
        const char* const start = m_pBuffer.get() + m_nPos;
        const char* const end = m_pBuffer.get() + m_nData;
        const char* const lineEnd = std::find_if(start, end, IsLineEnd);
        if (lineEnd == end)
            return false;
        return *lineEnd == '\n' || lineEnd + 1 < end;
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

    std::vector<std::string_view> fields;
    if (!reader.StartsWithCr()) {
        reader.PrepareLine();
        reader.TakeLine(fields);
        for (std::string_view heading : fields)
            table.AddColumn(Utf8FromCp1250(heading));
    }

    std::vector<std::string> row;
    for (;;) {
        reader.PrepareLine();
        if (reader.Empty())
            break;
        reader.TakeLine(fields);
        row.clear();
        for (std::string_view field : fields)
            row.push_back(field.size() <= EL_FIELD_MAX ? Utf8FromCp1250(field) : std::string());
        table.AddRow(row);
    }
    return !reader.Failed();
}
