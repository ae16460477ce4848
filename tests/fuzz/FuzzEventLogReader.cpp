// The event-log reader given any file. The first byte asks for a file of at least that many
// KiB: the rest of the input is written again and again until the file is that long (once
// for 0), so that small inputs reach the refills of the reader's buffer and lines longer
// than it.
//
// What the reader lists is checked against the file split whole in memory: the first line
// gives the headings (unless the file starts with CR), every further line one row, lines end
// at CR, LF or CR LF, fields at a TAB, and a field longer than 100 bytes shows as an empty
// cell. Lines too long for the reader's buffer are only counted, not compared.
#include "FuzzSupport.h"
#include "config/CodePage.h"
#include "eventlog/EventLogReader.h"

#include <sys/mman.h>
#include <vector>

namespace {

// Lines at least this long may not fit the reader's buffer whole.
constexpr std::size_t LONG_LINE = 65535;

class CCollectedTable : public IEventLogTable {
public:
    void AddColumn(const std::string& strHeading) override { m_columns.push_back(strHeading); }
    void AddRow(const std::vector<std::string>& fields) override { m_rows.push_back(fields); }

    std::vector<std::string> m_columns;
    std::vector<std::vector<std::string>> m_rows;
};

std::vector<std::string_view> SplitLines(std::string_view file) {
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < file.size()) {
        std::size_t end = file.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = file.size();
        lines.push_back(file.substr(pos, end - pos));
        if (end < file.size() && file[end] == '\r')
            ++end;
        if (end < file.size() && file[end] == '\n')
            ++end;
        pos = end;
    }
    return lines;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        std::size_t end = line.find('\t', pos);
        if (end == std::string_view::npos)
            end = line.size();
        fields.push_back(line.substr(pos, end - pos));
        pos = end < line.size() ? end + 1 : end;
    }
    return fields;
}

int FileDescriptor() {
    static const int s_fd = memfd_create("raport.log", MFD_CLOEXEC);
    FuzzCheck(s_fd >= 0, "no memory file");
    return s_fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    if (nSize == 0)
        return 0;
    const std::string_view piece(reinterpret_cast<const char*>(pData + 1), nSize - 1);
    std::string file(piece);
    const std::size_t nWanted = std::size_t{pData[0]} * 1024;
    while (!piece.empty() && file.size() < nWanted)
        file += piece;

    const int fd = FileDescriptor();
    FuzzCheck(ftruncate(fd, 0) == 0, "memory file not emptied");
    FuzzCheck(pwrite(fd, file.data(), file.size(), 0) == static_cast<ssize_t>(file.size()),
              "memory file not written");

    CCollectedTable table;
    FuzzCheck(ReadEventLogTable(fd, table), "reading a memory file failed");

    const std::vector<std::string_view> lines = SplitLines(file);
    std::size_t nFirstRow = 0;
    if (!file.empty() && file[0] != '\r') {
        nFirstRow = 1;
        if (lines[0].size() < LONG_LINE) {
            const std::vector<std::string_view> headings = SplitFields(lines[0]);
            FuzzCheck(table.m_columns.size() == headings.size(), "wrong number of columns");
            for (std::size_t i = 0; i < headings.size(); ++i)
                FuzzCheck(table.m_columns[i] == Utf8FromCp1250(headings[i]), "wrong heading");
        }
    } else {
        FuzzCheck(table.m_columns.empty(), "headings from a file that starts with CR");
    }

    FuzzCheck(table.m_rows.size() == lines.size() - nFirstRow, "wrong number of rows");
    for (std::size_t i = nFirstRow; i < lines.size(); ++i) {
        if (lines[i].size() >= LONG_LINE)
            continue;
        const std::vector<std::string_view> fields = SplitFields(lines[i]);
        const std::vector<std::string>& row = table.m_rows[i - nFirstRow];
        FuzzCheck(row.size() == fields.size(), "wrong number of fields in a row");
        for (std::size_t k = 0; k < fields.size(); ++k) {
            const std::string expected =
                fields[k].size() <= EL_FIELD_MAX ? Utf8FromCp1250(fields[k]) : std::string();
            FuzzCheck(row[k] == expected, "wrong field in a row");
        }
    }
    return 0;
}
