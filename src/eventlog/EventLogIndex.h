#pragma once
// raport.log for a viewer that lists a log of any size without holding it: one pass over the
// file notes the column headings, where each row starts, and per column the few texts that
// show widest; a row's fields are read from the file again only when the row is shown. Lines
// and fields split as ReadEventLogTable splits them: a field ends at a TAB, a CR, a LF or the
// end of the data, a line at a CR or a LF (a CR LF pair is one line end). A field longer than
// EL_FIELD_MAX characters (a warning about a long path) does not widen its column but is
// still read, whole up to ELX_FIELD_KEEP characters, so that no warning shows empty.
//
// What stays in memory is eight bytes per row, the headings and the widest texts; the file
// is read through one 64 KiB buffer.
//
// Threads: one thread at a time. The file stays open (read-only) until the index is
// destroyed; lines appended to it later are not seen until the next Load.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// How many distinct texts per column Widest keeps.
inline constexpr std::size_t ELX_WIDEST = 16;
// A field is read up to this many characters; a longer one (only a damaged file has such)
// is cut there and ends in "…".
inline constexpr std::size_t ELX_FIELD_KEEP = 4096;

class CEventLogIndex {
public:
    // A weight per byte of code page 1250, summed over a field's bytes to rank texts by how
    // wide they show (for example each character's advance in the list's font, in 1/64
    // pixel). The sums only choose which texts to measure; they are never shown.
    using Weights = std::array<std::uint32_t, 256>;

    struct WideText {
        std::string strText; // UTF-8
        std::uint32_t nWeight = 0;
    };

    CEventLogIndex() = default;
    ~CEventLogIndex();
    CEventLogIndex(const CEventLogIndex&) = delete;
    CEventLogIndex& operator=(const CEventLogIndex&) = delete;

    // Opens the file and reads it through from its first byte. Returns 0, or the errno value
    // when the file cannot be opened (the index is then empty). A read error part-way keeps
    // what was found until then and sets ReadFailed.
    int Load(const std::string& strPath, const Weights& weights);

    bool ReadFailed() const { return m_bReadFailed; }
    // The first line's fields, UTF-8; none when the file is empty or starts with a CR.
    const std::vector<std::string>& Headings() const { return m_headings; }
    // Every line after the headings, including empty ones.
    std::size_t RowCount() const { return m_rowStarts.size(); }

    // For each column that has a heading: up to ELX_WIDEST distinct texts of the shown
    // fields (at most EL_FIELD_MAX characters) with the largest weight sums, heaviest first;
    // among equal sums the earliest in the file.
    const std::vector<WideText>& Widest(std::size_t nColumn) const { return m_widest[nColumn]; }

    // The fields of rows nFirst to nFirst + nCount - 1 (as many as the index holds), UTF-8,
    // one vector per row in file order, every field of the line (also those beyond the
    // headings). False when the file could not be read; rows read until then are kept.
    bool ReadRows(std::size_t nFirst, std::size_t nCount,
                  std::vector<std::vector<std::string>>& rows) const;

private:
    class CScanSink;
    class CRowSink;

    int m_fd = -1;
    // Where the first pass stopped: rows are never read past it.
    std::uint64_t m_nEnd = 0;
    bool m_bReadFailed = false;
    std::vector<std::string> m_headings;
    // Eight bytes a row; a deque grows without copying what it holds.
    std::deque<std::uint64_t> m_rowStarts;
    std::vector<std::vector<WideText>> m_widest;
};
