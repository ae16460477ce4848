#include "eventlog/EventLogIndex.h"

#include "config/CodePage.h"
#include "eventlog/EventLogReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t BLOCK = 64 * 1024;

enum : unsigned char { BC_TEXT, BC_TAB, BC_LINE_END };

constexpr std::array<unsigned char, 256> MakeByteClasses() {
    std::array<unsigned char, 256> classes{};
    classes['\t'] = BC_TAB;
    classes['\r'] = BC_LINE_END;
    classes['\n'] = BC_LINE_END;
    return classes;
}

constexpr std::array<unsigned char, 256> BYTE_CLASSES = MakeByteClasses();

// Splits a stream of bytes, handed over in pieces, into lines and fields and tells the sink:
// LineStart(file offset of the line's first byte), FieldStart(), FieldBytes(bytes, count)
// once or more per field, FieldEnd(), and LineEnd(), which returns false to stop. A field
// begins at every byte of a line that is not a line end, where no field is open; so a TAB
// right before the line end opens no empty last field, while two TABs in a row give an
// empty field between them.
template <class Sink>
class CLineSplitter {
public:
    explicit CLineSplitter(Sink& sink) : m_sink(sink) {}

    // The bytes from file offset nOffset on. False once the sink has asked to stop.
    bool Feed(const char* pData, std::size_t nSize, std::uint64_t nOffset) {
        const char* p = pData;
        const char* const end = pData + nSize;
        while (p < end) {
            if (m_bAfterCr) {
                m_bAfterCr = false;
                if (*p == '\n') {
                    ++p;
                    continue;
                }
            }
            if (!m_bInLine) {
                m_bInLine = true;
                m_sink.LineStart(nOffset + static_cast<std::uint64_t>(p - pData));
            }
            const unsigned char c = static_cast<unsigned char>(*p);
            if (BYTE_CLASSES[c] == BC_LINE_END) {
                if (m_bInField)
                    m_sink.FieldEnd();
                m_bInField = false;
                m_bInLine = false;
                m_bAfterCr = c == '\r';
                ++p;
                if (!m_sink.LineEnd())
                    return false;
                continue;
            }
            if (!m_bInField) {
                m_bInField = true;
                m_sink.FieldStart();
            }
            if (BYTE_CLASSES[c] == BC_TAB) {
                m_sink.FieldEnd();
                m_bInField = false;
                ++p;
                continue;
            }
            const char* const run = p;
            while (p < end && BYTE_CLASSES[static_cast<unsigned char>(*p)] == BC_TEXT)
                ++p;
            m_sink.FieldBytes(run, static_cast<std::size_t>(p - run));
        }
        return true;
    }

    // The end of the data also ends a line that has no line end.
    void Finish() {
        if (!m_bInLine)
            return;
        if (m_bInField)
            m_sink.FieldEnd();
        m_bInField = false;
        m_bInLine = false;
        m_sink.LineEnd();
    }

private:
    Sink& m_sink;
    bool m_bInLine = false;
    bool m_bInField = false;
    bool m_bAfterCr = false;
};

// pread that goes on after a signal. -1 with errno on failure.
ssize_t ReadAt(int fd, char* pBuffer, std::size_t nSize, std::uint64_t nOffset) {
    for (;;) {
        const ssize_t n = pread(fd, pBuffer, nSize, static_cast<off_t>(nOffset));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

} // namespace

// The first pass: headings, row starts and the widest texts of each column. A field's first
// EL_FIELD_MAX + 1 bytes are copied aside while it is read, enough to know whether it is
// shown and, when it is heavy enough, to keep it.
class CEventLogIndex::CScanSink {
public:
    CScanSink(CEventLogIndex& index, const Weights& weights) : m_index(index), m_weights(weights) {}

    void SetHeadingLine(bool bHeadings) { m_bHeadingLine = bHeadings; }

    void LineStart(std::uint64_t nOffset) {
        if (!m_bHeadingLine)
            m_index.m_rowStarts.push_back(nOffset);
        m_nColumn = 0;
    }

    void FieldStart() {
        m_nLength = 0;
        m_nWeight = 0;
        m_strHeading.clear();
    }

    void FieldBytes(const char* p, std::size_t n) {
        if (m_bHeadingLine) {
            m_strHeading.append(p, n);
            return;
        }
        if (m_nColumn >= m_index.m_widest.size())
            return;
        if (m_nLength <= EL_FIELD_MAX) {
            const std::size_t nKeep = std::min(n, EL_FIELD_MAX + 1 - m_nLength);
            std::memcpy(m_field + m_nLength, p, nKeep);
            for (std::size_t i = 0; i < nKeep; ++i)
                m_nWeight += m_weights[static_cast<unsigned char>(p[i])];
        }
        m_nLength += n;
    }

    void FieldEnd() {
        if (m_bHeadingLine)
            m_index.m_headings.push_back(Utf8FromCp1250(m_strHeading));
        else if (m_nColumn < m_index.m_widest.size() && m_nLength <= EL_FIELD_MAX)
            Consider(m_index.m_widest[m_nColumn]);
        ++m_nColumn;
    }

    bool LineEnd() {
        if (m_bHeadingLine) {
            m_bHeadingLine = false;
            m_index.m_widest.resize(m_index.m_headings.size());
        }
        return true;
    }

private:
    // Keeps the field among the heaviest distinct texts of its column (raw bytes until the
    // pass ends).
    void Consider(std::vector<WideText>& widest) {
        if (widest.size() == ELX_WIDEST && m_nWeight <= widest.back().nWeight)
            return;
        const std::string_view text(m_field, m_nLength);
        for (const WideText& kept : widest) {
            if (kept.nWeight == m_nWeight && kept.strText == text)
                return;
        }
        const auto it = std::find_if(widest.begin(), widest.end(), [&](const WideText& kept) {
            return kept.nWeight < m_nWeight;
        });
        widest.insert(it, WideText{std::string(text), m_nWeight});
        if (widest.size() > ELX_WIDEST)
            widest.pop_back();
    }

    CEventLogIndex& m_index;
    const Weights& m_weights;
    bool m_bHeadingLine = true;
    std::size_t m_nColumn = 0;
    std::size_t m_nLength = 0;
    std::uint32_t m_nWeight = 0;
    char m_field[EL_FIELD_MAX + 1];
    std::string m_strHeading;
};

// Collects the fields of a run of rows.
class CEventLogIndex::CRowSink {
public:
    CRowSink(std::vector<std::vector<std::string>>& rows, std::size_t nCount)
        : m_rows(rows), m_nLeft(nCount) {}

    bool Done() const { return m_nLeft == 0; }

    void LineStart(std::uint64_t) { m_rows.emplace_back(); }

    void FieldStart() {
        m_strField.clear();
        m_nLength = 0;
    }

    void FieldBytes(const char* p, std::size_t n) {
        if (m_nLength < ELX_FIELD_KEEP)
            m_strField.append(p, std::min(n, ELX_FIELD_KEEP - m_nLength));
        m_nLength += n;
    }

    void FieldEnd() {
        std::string strText = Utf8FromCp1250(m_strField);
        if (m_nLength > ELX_FIELD_KEEP)
            strText += "\u2026";
        m_rows.back().push_back(std::move(strText));
    }

    bool LineEnd() { return --m_nLeft > 0; }

private:
    std::vector<std::vector<std::string>>& m_rows;
    std::size_t m_nLeft;
    std::string m_strField;
    std::size_t m_nLength = 0;
};

CEventLogIndex::~CEventLogIndex() {
    if (m_fd >= 0)
        close(m_fd);
}

int CEventLogIndex::Load(const std::string& strPath, const Weights& weights) {
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_nEnd = 0;
    m_bReadFailed = false;
    m_headings.clear();
    m_rowStarts.clear();
    m_widest.clear();

    const int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        return EISDIR;
    }
    m_fd = fd;

    CScanSink sink(*this, weights);
    CLineSplitter<CScanSink> splitter(sink);
    const std::unique_ptr<char[]> pBuffer(new char[BLOCK]);
    std::uint64_t nOffset = 0;
    for (;;) {
        const ssize_t n = ReadAt(m_fd, pBuffer.get(), BLOCK, nOffset);
        if (n < 0)
            m_bReadFailed = true;
        if (n <= 0)
            break;
        // A file that starts with a CR has no heading line: its first line is a row.
        if (nOffset == 0)
            sink.SetHeadingLine(pBuffer[0] != '\r');
        splitter.Feed(pBuffer.get(), static_cast<std::size_t>(n), nOffset);
        nOffset += static_cast<std::uint64_t>(n);
    }
    splitter.Finish();
    m_nEnd = nOffset;

    for (std::vector<WideText>& widest : m_widest) {
        for (WideText& text : widest)
            text.strText = Utf8FromCp1250(text.strText);
    }
    return 0;
}

bool CEventLogIndex::ReadRows(std::size_t nFirst, std::size_t nCount,
                              std::vector<std::vector<std::string>>& rows) const {
    if (m_fd < 0 || nFirst >= m_rowStarts.size() || nCount == 0)
        return true;
    nCount = std::min(nCount, m_rowStarts.size() - nFirst);
    std::uint64_t nOffset = m_rowStarts[nFirst];
    const std::uint64_t nStop =
        nFirst + nCount < m_rowStarts.size() ? m_rowStarts[nFirst + nCount] : m_nEnd;
    // Usually the rows fit one read of exactly their bytes.
    std::vector<char> buffer(static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max<std::uint64_t>(nStop - nOffset, 1), BLOCK)));

    CRowSink sink(rows, nCount);
    CLineSplitter<CRowSink> splitter(sink);
    while (nOffset < m_nEnd) {
        const std::size_t nWanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), m_nEnd - nOffset));
        const ssize_t n = ReadAt(m_fd, buffer.data(), nWanted, nOffset);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!splitter.Feed(buffer.data(), static_cast<std::size_t>(n), nOffset))
            return true;
        nOffset += static_cast<std::uint64_t>(n);
    }
    if (!sink.Done())
        splitter.Finish();
    return true;
}
