#include "eventlog/EventLogIndex.h"

#include "config/CodePage.h"
#include "eventlog/EventLog.h"
#include "eventlog/EventLogReader.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

using Row = std::vector<std::string>;

// Every byte weighs 1 but 'W', which weighs 3, so widths differ from lengths.
CEventLogIndex::Weights TestWeights() {
    CEventLogIndex::Weights weights;
    weights.fill(1);
    weights['W'] = 3;
    return weights;
}

std::vector<Row> AllRows(const CEventLogIndex& index) {
    std::vector<Row> rows;
    EXPECT_TRUE(index.ReadRows(0, index.RowCount(), rows));
    return rows;
}

class EventLogIndexTest : public ::testing::Test {
protected:
    void Load(std::string_view bytes) {
        WriteBytes(m_strPath, bytes);
        ASSERT_EQ(m_index.Load(m_strPath, TestWeights()), 0);
    }

    std::vector<std::string> Widest(std::size_t nColumn) const {
        std::vector<std::string> texts;
        for (const CEventLogIndex::WideText& text : m_index.Widest(nColumn))
            texts.push_back(text.strText);
        return texts;
    }

    CTempFolder m_folder;
    std::string m_strPath = m_folder / "raport.log";
    CEventLogIndex m_index;
};

class CRecordedTable : public IEventLogTable {
public:
    void AddColumn(const std::string& strHeading) override { columns.push_back(strHeading); }
    void AddRow(const std::vector<std::string>& fields) override { rows.push_back(fields); }

    std::vector<std::string> columns;
    std::vector<Row> rows;
};

// The rows as the list reader gives them: a field over EL_FIELD_MAX characters empty.
std::vector<Row> AsTheReaderShows(std::vector<Row> rows) {
    for (Row& row : rows) {
        for (std::string& strField : row) {
            const auto nChars = std::count_if(strField.begin(), strField.end(),
                                              [](char c) { return (c & 0xC0) != 0x80; });
            if (static_cast<std::size_t>(nChars) > EL_FIELD_MAX)
                strField.clear();
        }
    }
    return rows;
}

// The index splits lines and fields exactly as the list reader does, and keeps the long
// fields that the reader leaves empty.
TEST_F(EventLogIndexTest, SplitsLinesAndFieldsAsTheReader) {
    const std::string hundred(100, 'x');
    std::string hundredPolish;
    for (int i = 0; i < 100; ++i)
        hundredPolish += "\xB3"; // ł
    struct Case {
        const char* pszName;
        std::string bytes;
        std::vector<std::string> columns;
        std::vector<Row> rows;
    } cases[] = {
        {"empty file", "", {}, {}},
        {"header only", "A\tB\t\r\n", {"A", "B"}, {}},
        {"raport.log",
         std::string(EL_HEADER) + "2024-07-01 12:30:05\tUruchomienie programu\t\r\n" +
             "2024-07-01 18:00:00\tZamkni\xEA\x63ie programu\t\r\n",
         {"Czas zdarzenia       ", "Rodzaj zdarzenia"},
         {{"2024-07-01 12:30:05", "Uruchomienie programu"},
          {"2024-07-01 18:00:00", "Zamknięcie programu"}}},
        {"a field over 100 characters is kept whole",
         "A\tB\tC\r\n" + hundred + "\t" + hundred + "y\tz\r\n",
         {"A", "B", "C"},
         {{hundred, hundred + "y", "z"}}},
        {"characters are counted, not bytes",
         "A\r\n" + hundredPolish + "\r\n",
         {"A"},
         {{Utf8FromCp1250(hundredPolish)}}},
        {"empty fields and empty lines",
         "A\tB\r\n\tb\r\n\r\na\t\t\r\n",
         {"A", "B"},
         {{"", "b"}, {}, {"a", ""}}},
        {"a lone LF ends a line too", "A\nx\ty\nz\n", {"A"}, {{"x", "y"}, {"z"}}},
        {"a lone CR ends a line too", "A\rx\r\r\ny", {"A"}, {{"x"}, {}, {"y"}}},
        {"last line without a line end", "A\r\nx\ty", {"A"}, {{"x", "y"}}},
        {"a file starting with CR has no headings", "\r\nx\ty\r\n", {}, {{}, {"x", "y"}}},
        {"a file starting with LF has an empty heading line", "\nx\r\n", {}, {{"x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Load(c.bytes);
        EXPECT_EQ(m_index.Headings(), c.columns);
        EXPECT_EQ(m_index.RowCount(), c.rows.size());
        EXPECT_EQ(AllRows(m_index), c.rows);
        EXPECT_FALSE(m_index.ReadFailed());

        CEventLog reader;
        ASSERT_TRUE(reader.Open(m_strPath, true));
        CRecordedTable table;
        ASSERT_TRUE(reader.FillList(table));
        EXPECT_EQ(table.columns, m_index.Headings());
        EXPECT_EQ(table.rows, AsTheReaderShows(AllRows(m_index)));
    }
}

// Lines from a few bytes to far beyond the 64 KiB read buffer, so that lines, fields and
// CR LF pairs meet every buffer boundary: each line is one row, and any run of rows reads
// back whole from any starting row.
TEST_F(EventLogIndexTest, LongLinesAndAnyRunOfRowsReadBackWhole) {
    std::string bytes(EL_HEADER);
    std::vector<Row> expected;
    for (int i = 0; bytes.size() < 1200 * 1024; ++i) {
        const std::string stamp = "2024-07-01 " + std::to_string(100000 + i);
        std::size_t nLength = 20 + static_cast<std::size_t>(i) % 90;
        if (i % 41 == 0)
            nLength = 150 + static_cast<std::size_t>(i) * 977 % 5000;
        if (i % 97 == 0)
            nLength = 65535 + static_cast<std::size_t>(i) % 3 * 70000;
        const std::string text(nLength, static_cast<char>('a' + i % 26));
        bytes += stamp + "\t" + text + "\t" + std::to_string(i) + "\r\n";
        // Long fields are kept whole up to ELX_FIELD_KEEP characters, cut with "…" beyond.
        const std::string shown =
            nLength <= ELX_FIELD_KEEP ? text : text.substr(0, ELX_FIELD_KEEP) + "\u2026";
        expected.push_back({stamp, shown, std::to_string(i)});
    }
    Load(bytes);
    ASSERT_EQ(m_index.RowCount(), expected.size());
    EXPECT_EQ(AllRows(m_index), expected);

    for (std::size_t nFirst : {std::size_t{0}, std::size_t{1}, std::size_t{96}, std::size_t{97},
                               expected.size() / 2, expected.size() - 3}) {
        SCOPED_TRACE(nFirst);
        std::vector<Row> rows;
        ASSERT_TRUE(m_index.ReadRows(nFirst, 5, rows));
        const std::size_t nEnd = std::min(nFirst + 5, expected.size());
        EXPECT_EQ(rows, std::vector<Row>(expected.begin() + static_cast<long>(nFirst),
                                         expected.begin() + static_cast<long>(nEnd)));
    }
    std::vector<Row> none;
    EXPECT_TRUE(m_index.ReadRows(expected.size(), 5, none));
    EXPECT_TRUE(none.empty());
}

// A short line moved byte by byte across the end of the first 64 KiB read: the read ends in
// its first field, on its TAB, in its CR LF pair and so on, and it still comes out whole.
TEST_F(EventLogIndexTest, ALineAcrossTheEndOfARead) {
    constexpr std::size_t FIRST_READ = 64 * 1024;
    const std::string header = "A\tB\r\n";
    const std::string line = "ab\tcd\r\n";
    for (std::size_t nShift = 0; nShift <= line.size(); ++nShift) {
        SCOPED_TRACE(nShift);
        const std::size_t nFiller = FIRST_READ - header.size() - 2 - line.size() + nShift;
        Load(header + std::string(nFiller, 'x') + "\r\n" + line + "e\r\n");
        EXPECT_EQ(
            AllRows(m_index),
            (std::vector<Row>{{std::string(ELX_FIELD_KEEP, 'x') + "\u2026"}, {"ab", "cd"}, {"e"}}));
        EXPECT_EQ(Widest(0), (std::vector<std::string>{"ab", "e"}));
        EXPECT_EQ(Widest(1), (std::vector<std::string>{"cd"}));
    }
}

TEST_F(EventLogIndexTest, WidestKeepsTheHeaviestDistinctShownTextsOfEachColumn) {
    std::string bytes = "Czas\tRodzaj\r\n";
    // Column 1: "WW" (weight 6) outweighs the longer "abcde" (5); repeated texts count
    // once; a text over 100 characters is not shown and so not among the widest; a third
    // field has no column.
    bytes += "1\tabcde\tWWWWWWWWWWWWWWWWWWWW\r\n";
    bytes += "22\tWW\r\n";
    bytes += "1\tWW\r\n";
    bytes += "333\t" + std::string(101, 'W') + "\r\n";
    bytes += "4444\tabcd\r\n";
    Load(bytes);
    ASSERT_EQ(m_index.Headings().size(), 2u);
    EXPECT_EQ(Widest(0), (std::vector<std::string>{"4444", "333", "22", "1"}));
    EXPECT_EQ(Widest(1), (std::vector<std::string>{"WW", "abcde", "abcd"}));
    EXPECT_EQ(m_index.Widest(1)[0].nWeight, 6u);
}

TEST_F(EventLogIndexTest, WidestKeepsABoundedNumberAndTheEarliestOfEqualWeight) {
    std::string bytes = "A\r\n";
    for (int i = 0; i < 1000; ++i)
        bytes += std::to_string(1000 + i) + "\r\n";
    bytes += "Polish \xB3\r\n"; // code page 1250 bytes come back as UTF-8
    Load(bytes);
    const std::vector<std::string> widest = Widest(0);
    ASSERT_EQ(widest.size(), ELX_WIDEST);
    EXPECT_EQ(widest[0], "Polish ł");
    EXPECT_EQ(widest[1], "1000");
    EXPECT_EQ(widest.back(), std::to_string(1000 + ELX_WIDEST - 2));
}

TEST_F(EventLogIndexTest, FilesThatCannotBeOpenedLeaveTheIndexEmpty) {
    Load("A\r\nx\r\n");
    EXPECT_EQ(m_index.Load(m_folder / "missing.log", TestWeights()), ENOENT);
    EXPECT_EQ(m_index.RowCount(), 0u);
    EXPECT_TRUE(m_index.Headings().empty());
    EXPECT_EQ(m_index.Load("", TestWeights()), ENOENT);
    EXPECT_EQ(m_index.Load(m_folder.Path(), TestWeights()), EISDIR);
    std::vector<Row> rows;
    EXPECT_TRUE(m_index.ReadRows(0, 1, rows));
    EXPECT_TRUE(rows.empty());
}

// The writer goes on appending while the viewer shows the file: what was listed stays as
// it was, and the new entries appear with the next Load.
TEST_F(EventLogIndexTest, EntriesAppendedLaterAppearWithTheNextLoad) {
    Load("A\r\nx\r\ny");
    const int fd = open(m_strPath.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "z\r\nnext\r\n", 9), 9);
    close(fd);
    EXPECT_EQ(AllRows(m_index), (std::vector<Row>{{"x"}, {"y"}}));
    ASSERT_EQ(m_index.Load(m_strPath, TestWeights()), 0);
    EXPECT_EQ(AllRows(m_index), (std::vector<Row>{{"x"}, {"yz"}, {"next"}}));
}

} // namespace
