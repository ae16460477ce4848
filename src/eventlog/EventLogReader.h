#pragma once
// Reads raport.log for the viewer: the first line gives the column headings, every further
// line one row. The file is read through a fixed buffer (64 KiB first, then refills of up to
// 32 KiB), so a log of any size is listed without being held in memory; only what the
// caller keeps of the rows grows. A line longer than the buffer is still one row.

#include <cstddef>
#include <string>
#include <vector>

// A field longer than this many characters is not shown: its cell stays empty.
inline constexpr std::size_t EL_FIELD_MAX = 100;

// Receives what the reader finds, in file order. Texts are UTF-8.
class IEventLogTable {
public:
    virtual void AddColumn(const std::string& strHeading) = 0;
    // One row per line; a field longer than EL_FIELD_MAX arrives as an empty text.
    virtual void AddRow(const std::vector<std::string>& fields) = 0;

protected:
    ~IEventLogTable() = default;
};

// Lists the file open on fd from its first byte (the descriptor's offset is not used or
// moved). Fields end at a TAB, a CR, a LF or the end of the data. Returns false when reading
// failed part-way; what was read until then has been handed over.
bool ReadEventLogTable(int fd, IEventLogTable& table);
