/*
 * Checks that a log file's bytes come out as the table a viewer shows. The fixture writes bytes to
 * a temporary file, opens it for reading through CEventLog and has FillList push headings and rows
 * into a recording table, which the tests compare with literals. Input is in code page 1250, while
 * the expected cells are UTF-8. One test calls ReadEventLogTable on a bare descriptor instead, to
 * list the same open file twice.
 */
#include "eventlog/EventLogReader.h"

#include "config/CodePage.h"
#include "eventlog/EventLog.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Row = std::vector<std::string>;

class CRecordedTable : public IEventLogTable {
public:
    void AddColumn(const std::string& strHeading) override { columns.push_back(strHeading); }
    void AddRow(const std::vector<std::string>& fields) override { rows.push_back(fields); }

    std::vector<std::string> columns;
    std::vector<Row> rows;
};

class EventLogReaderTest : public ::testing::Test {
protected:
    // Each call replaces the file and uses a fresh reader and table, so cases can't affect one
    // another. The checks are EXPECT because ASSERT needs a function returning void.
    CRecordedTable List(std::string_view bytes) {
        WriteBytes(m_strPath, bytes);
        CEventLog reader;
        EXPECT_TRUE(reader.Open(m_strPath, true));
        CRecordedTable table;
        EXPECT_TRUE(reader.FillList(table));
        return table;
    }

    CTempFolder m_folder;
    std::string m_strPath = m_folder / "raport.log";
};

TEST_F(EventLogReaderTest, RaportLogGivesTwoColumnsAndOneRowPerEntry) {
    // The letters after \xEA are written as \x64 (d) and \x63 (c): both are hex digits, so typed
    // plainly they would be read as part of the escape before them.
    const std::string bytes = std::string(EL_HEADER) +
                              "2024-07-01 12:30:05\tUruchomienie programu\t\r\n"
                              "2024-07-01 12:31:00\tUwaga! B\xB3\xEA\x64na data w systemie - "
                              "rekord nie zostanie zapisany\t\r\n"
                              "2024-07-01 18:00:00\tZamkni\xEA\x63ie programu\t\r\n";
    const CRecordedTable table = List(bytes);
    EXPECT_EQ(table.columns,
              (std::vector<std::string>{"Czas zdarzenia       ", "Rodzaj zdarzenia"}));
    // Must stop the test on a mismatch, since the rows are indexed next.
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0], (Row{"2024-07-01 12:30:05", "Uruchomienie programu"}));
    EXPECT_EQ(table.rows[1], (Row{"2024-07-01 12:31:00",
                                  "Uwaga! Błędna data w systemie - rekord nie zostanie zapisany"}));
    EXPECT_EQ(table.rows[2], (Row{"2024-07-01 18:00:00", "Zamknięcie programu"}));
}

TEST_F(EventLogReaderTest, FieldsAndLinesAsTheViewerSplitsThem) {
    const std::string hundred(100, 'x');
    // One hundred Polish letters: a hundred characters, two hundred bytes in UTF-8.
    std::string hundredPolish;
    for (int i = 0; i < 100; ++i)
        hundredPolish += "\xB3"; // ł
    std::string manyFields;
    // Gives one line of 100000 bytes (20000 fields of five). The tab after the last field ends it
    // and starts no further one, so 20000 cells are expected, not 20001. The short line "w" shows
    // that splitting recovers afterwards.
    for (int i = 0; i < 20000; ++i)
        manyFields += "abcd\t";
    manyFields += "\r\nw\r\n";
    struct Case {
        const char* pszName;
        std::string bytes;
        std::vector<std::string> columns;
        std::vector<Row> rows;
    } cases[] = {
        {"empty file", "", {}, {}},
        {"header only", "A\tB\t\r\n", {"A", "B"}, {}},
        {"a field over 100 characters is not shown, its column stays",
         "A\tB\tC\r\n" + hundred + "\t" + hundred + "y\tz\r\n",
         {"A", "B", "C"},
         {{hundred, "", "z"}}},
        {"characters are counted, not bytes",
         "A\r\n" + hundredPolish + "\r\n",
         {"A"},
         {{Utf8FromCp1250(hundredPolish)}}},
        {"empty fields and empty lines",
         "A\tB\r\n\tb\r\n\r\na\t\t\r\n",
         {"A", "B"},
         {{"", "b"}, {}, {"a", ""}}},
        {"a lone LF ends a line too", "A\nx\ty\nz\n", {"A"}, {{"x", "y"}, {"z"}}},
        {"last line without a line end", "A\r\nx\ty", {"A"}, {{"x", "y"}}},
        {"a file starting with CR has no headings", "\r\nx\ty\r\n", {}, {{}, {"x", "y"}}},
        {"a line longer than the read buffer is one row",
         "A\tB\r\nx\t" + std::string(70000, 'y') + "\tz\r\nw\r\n",
         {"A", "B"},
         {{"x", "", "z"}, {"w"}}},
        {"short fields of a line longer than the read buffer are all shown",
         "A\r\n" + manyFields,
         {"A"},
         {Row(20000, "abcd"), {"w"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const CRecordedTable table = List(c.bytes);
        EXPECT_EQ(table.columns, c.columns);
        EXPECT_EQ(table.rows, c.rows);
    }
}

// Lines of every length from short to several kilobytes, so that lines meet every
// position of the refills: each comes out whole, in file order.
TEST_F(EventLogReaderTest, LargeLogIsListedWholeAndInOrder) {
    std::string bytes(EL_HEADER);
    std::vector<Row> expected;
    for (int i = 0; bytes.size() < 600 * 1024; ++i) {
        // The number grows with each row, so a lost, repeated or swapped line shows up as a wrong
        // stamp.
        const std::string stamp = "2024-07-01 " + std::to_string(100000 + i);
        // 97 is prime, so the long branch is taken when i is a multiple of 97: i = 97 gives 150 +
        // 12707 % 5000 = 2857 characters. The other rows have 20 to 109, on both sides of the
        // 100-character limit.
        const std::size_t nLength = (i * 37) % 97 == 0 ? 150 + (i * 131) % 5000 : 20 + i % 90;
        const std::string text(nLength, static_cast<char>('a' + i % 26));
        bytes += stamp + "\t" + text + "\t\r\n";
        // A text over the limit still takes up its cell, as an empty string.
        expected.push_back({stamp, nLength <= EL_FIELD_MAX ? text : ""});
    }
    const CRecordedTable table = List(bytes);
    ASSERT_EQ(table.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(table.rows[i], expected[i]) << "row " << i;
}

TEST_F(EventLogReaderTest, ListingAgainStartsFromTheFirstLine) {
    WriteBytes(m_strPath, "A\r\nx\r\ny\r\n");
    const int fd = open(m_strPath.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The descriptor is not rewound between the passes, so the second gets its rows only if
    // ReadEventLogTable goes back to the start itself. A new table each time keeps the rows from
    // adding up.
    for (int i = 0; i < 2; ++i) {
        CRecordedTable table;
        EXPECT_TRUE(ReadEventLogTable(fd, table));
        EXPECT_EQ(table.rows, (std::vector<Row>{{"x"}, {"y"}}));
    }
    close(fd);
}

TEST_F(EventLogReaderTest, ClosedReaderListsNothing) {
    CEventLog reader;
    CRecordedTable table;
    EXPECT_FALSE(reader.FillList(table));
    EXPECT_TRUE(table.columns.empty());
}

} // namespace
