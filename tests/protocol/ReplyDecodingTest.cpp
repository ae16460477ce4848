/*
 * Checks the two ways device data is decoded: text replies, read field by field through a cursor,
 * and binary log blocks, decoded into a LogRecord. The text tests place each reply in a buffer of
 * its exact size and expect the cursor to stop at its end, even when fields are missing. The block
 * tests build their bytes with MakeLogBlock and also check which fields of an already filled
 * record survive an empty slot or a failed check.
 */
#include "protocol/ReplyDecoding.h"

#include "LogBlockBytes.h"
#include "protocol/CommandCodes.h"
#include "protocol/ReplyParser.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// A copy of the text in a buffer of exactly its size, so that reading past its end shows up
// under AddressSanitizer.
struct ExactText {
    // No terminating zero is copied, so a parser that looks for one runs out of the buffer.
    explicit ExactText(const std::string& s) : m_p(new char[s.size()]), m_n(s.size()) {
        std::copy(s.begin(), s.end(), m_p.get());
    }
    // The cursor is given the buffer's address and length, so the ExactText is kept as a named
    // object while the cursor is in use.
    CReplyCursor Cursor() const { return CReplyCursor(m_p.get(), m_n); }
    std::unique_ptr<char[]> m_p;
    std::size_t m_n;
};

struct NumberCase {
    const char* text;
    std::int32_t first;
    std::int32_t second;
};

TEST(ReplyParser, NumbersDropTheDecimalPointAndStopAtTheEnd) {
    // A sign counts even between digits, so "1-2" is -12, and a field without digits is 0. The
    // last case tells saturation from wrapping: cut to 32 bits, 4294967296 and 4294967297 would
    // become 0 and 1.
    const NumberCase cases[] = {
        {"215;7", 215, 7},
        {"21.5;7", 215, 7},
        {"-3.5;-0.1", -35, -1},
        {"+12;", 12, 0},
        {"", 0, 0},
        {";;", 0, 0},
        {"12", 12, 0},
        {"1-2;3", -12, 3},
        // What an int cannot hold saturates: a noisy line never overflows.
        {"2147483647;-2147483648", INT32_MAX, INT32_MIN},
        {"2147483648;-2147483649", INT32_MAX, INT32_MIN},
        {"99999999999;-99999999999", INT32_MAX, INT32_MIN},
        {"21474836.48;-2147483.649", INT32_MAX, INT32_MIN},
        {"4294967296;4294967297", INT32_MAX, INT32_MAX},
    };
    for (const NumberCase& c : cases) {
        const ExactText text(c.text);
        CReplyCursor cursor = text.Cursor();
        // Each call takes one field with its semicolon, so the order matters: the first column is
        // read by ParseValue and the second by ParseInt. Both drop the decimal point.
        EXPECT_EQ(ParseValue(cursor), c.first) << c.text;
        EXPECT_EQ(ParseInt(cursor), c.second) << c.text;
        EXPECT_TRUE(cursor.AtEnd()) << c.text;
    }
}

TEST(ReplyParser, LettersOfModesAndConditions) {
    // An unknown letter and an empty field both give -1, and the unknown letter is still consumed,
    // so the next field can be read.
    const std::pair<const char*, std::int32_t> modes[] = {
        {"S;", MODE_SMP}, {"R;", MODE_RNG}, {"A", MODE_AVG}, {"X;", -1}, {"", -1}};
    for (const auto& [s, mode] : modes) {
        const ExactText text(s);
        CReplyCursor cursor = text.Cursor();
        EXPECT_EQ(ParseMode(cursor), mode) << s;
        EXPECT_TRUE(cursor.AtEnd()) << s;
    }
    // The position is the code: 0 is the blank, 1 is 'T' and 6 is 'p'. Upper and lower case are
    // different conditions.
    const char conditions[] = " TtHhPp";
    for (std::int32_t code = 0; code <= 6; ++code) {
        const ExactText text(std::string(1, conditions[code]) + ";");
        CReplyCursor cursor = text.Cursor();
        EXPECT_EQ(ParseCondition(cursor), code);
        EXPECT_EQ(ConditionLetter(code), conditions[code]);
    }
    const ExactText unknown("x");
    CReplyCursor cursor = unknown.Cursor();
    EXPECT_EQ(ParseCondition(cursor), -1);
    EXPECT_TRUE(cursor.AtEnd());
    EXPECT_EQ(ConditionLetter(7), '?');
    EXPECT_EQ(ConditionLetter(-1), '?');
    EXPECT_EQ(ModeLetter(MODE_AVG), 'A');
    // MODE_PC marks records made on the PC and has no letter.
    EXPECT_EQ(ModeLetter(MODE_PC), '?');
}

TEST(ReplyParser, TruncatedAlarmReplyNeverReadsPastItsEnd) {
    for (const char* s : {"3;T", "3;T;25", "3;T;25;", "3;T;25;h", "3;"}) {
        const ExactText text(s);
        CReplyCursor cursor = text.Cursor();
        // The order of fields in an alarm reply: a number, then two pairs of condition and value.
        // The results are ignored; with "3;" the last four calls find nothing left and must still
        // stay within the buffer.
        ParseInt(cursor);
        ParseCondition(cursor);
        ParseValue(cursor);
        ParseCondition(cursor);
        ParseValue(cursor);
        EXPECT_TRUE(cursor.AtEnd()) << s;
    }
}

// Hour, minute, day, month and year, where 74 decodes to 2024.
constexpr std::array<std::uint8_t, 5> NOON_17_MAY_2024{12, 30, 17, 5, 74};

struct EntryCase {
    const char* name;
    LogEntryBytes bytes;
    bool bPressure;
    // Whether the serial number's high bits are taken from the entry.
    bool bExtendedSerial;
    LogEntry expected;
};

TEST(LogRecordBlock, EntriesOfBothKinds) {
    // The first two bytes form w, low byte first: 0x7155 has serial 0x155 in its low ten bits and
    // mode 1 in its top two. For humidity, byte 4 holds the high bits of both RH values: 0x09 is 1
    // and 2, giving 0x1C8 = 456 and 0x22C = 556. The last byte does this for the temperatures:
    // 0x28 gives T2 the high bits 1 and a sign, so 0x110 becomes 0xFD10. An extended serial adds
    // the upper half of byte 5 times 1024 and the last byte's top two bits times 16384.
    const EntryCase cases[] = {
        {"humidity/temperature, range mode",
         // w = serial 0x155, RH valid, T valid, mode 1; RH1 456, RH2 556; T1 215; T2 272 with
         // its sign bit.
         {0x55, 0x71, 0xC8, 0x2C, 0x09, 0xD7, 0x10, 0x28},
         false,
         false,
         {.present = 1,
          .kind = KIND_HUMIDITY,
          .tValid = 1,
          .rhValid = 1,
          .serial = 0x155,
          .t1 = 215,
          .t2 = static_cast<std::int16_t>(0xFD10),
          .rh1 = 456,
          .rh2 = 556,
          .mode = MODE_RNG}},
        {"the smallest negative temperature",
         {0x01, 0x30, 0, 0, 0, 0xFF, 0, 0x07},
         false,
         false,
         {.present = 1, .kind = KIND_HUMIDITY, .tValid = 1, .rhValid = 1, .serial = 1, .t1 = -1}},
        {"no probe: readings cleared, mode kept",
         {0xFF, 0xBB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         false,
         true,
         {.present = 0, .kind = KIND_HUMIDITY, .mode = MODE_AVG}},
        {"pressure, format A and B, signed values",
         // w = serial 5, P valid, format B, bit 10 clear (format A); P1 1013, P2 -5.
         {0x05, 0x30, 0xF5, 0x03, 0x00, 0xFB, 0xFF, 0x00},
         true,
         false,
         {.present = 1,
          .kind = KIND_PRESSURE,
          .pValid = 1,
          .serial = 5,
          .p1 = 1013,
          .p2 = -5,
          .formatA = 1,
          .formatB = 1}},
        {"pressure, neither format flag",
         {0x05, 0x04, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00},
         true,
         false,
         {.present = 1, .kind = KIND_PRESSURE, .serial = 5, .p1 = 16}},
        {"extended serial from firmware 1.16",
         {0x01, 0x30, 0, 0, 0xA0, 0, 0, 0x80},
         false,
         true,
         {.present = 1,
          .kind = KIND_HUMIDITY,
          .tValid = 1,
          .rhValid = 1,
          .serial = 1 + 1024 * 10 + 16384 * 2}},
        {"older firmware ignores the serial's high bits",
         {0x01, 0x30, 0, 0, 0xA0, 0, 0, 0x80},
         false,
         false,
         {.present = 1, .kind = KIND_HUMIDITY, .tValid = 1, .rhValid = 1, .serial = 1}},
    };
    for (const EntryCase& c : cases) {
        const LogBlockBytes block = MakeLogBlock(NOON_17_MAY_2024, {c.bytes});
        LogRecord record;
        ASSERT_TRUE(
            DecodeLogRecordBlock(block.data(), c.bPressure ? 1 : 0, c.bExtendedSerial, record))
            << c.name;
        EXPECT_EQ(record.valid, 1);
        EXPECT_EQ((DeviceDate{record.year, record.month, record.day, record.hour, record.minute,
                              record.second}),
                  (DeviceDate{2024, 5, 17, 12, 30, 0}));
        EXPECT_EQ(record.entries[0], c.expected) << c.name;
        // Only the first entry was given, so the second must decode as no probe.
        EXPECT_EQ(record.entries[1].present, 0) << c.name;
    }
}

TEST(LogRecordBlock, EmptySlotHasNoDateWhateverTheEntriesSay) {
    const LogBlockBytes block =
        MakeLogBlock({0, 0, 0, 0, 0}, {{0x55, 0x71, 0xC8, 0x2C, 0x09, 0xD7, 0, 0}});
    LogRecord record;
    // Values left from earlier use, to show what an empty slot changes: the year stays, the serial
    // number is cleared, and the mode stays MODE_AVG although the entry's bytes say mode 1.
    record.year = 2020;
    record.entries[0].mode = MODE_AVG;
    record.entries[0].serial = 77;
    ASSERT_TRUE(DecodeLogRecordBlock(block.data(), 0, true, record));
    EXPECT_EQ(record.valid, 0);
    EXPECT_EQ(record.year, 2020);
    EXPECT_EQ(record.entries[0], (LogEntry{.mode = MODE_AVG}));
}

TEST(LogRecordBlock, CheckWord) {
    LogBlockBytes good = MakeLogBlock(NOON_17_MAY_2024, {});
    EXPECT_TRUE(LogBlockCheckPasses(good.data()));

    LogBlockBytes zeroCheck = good;
    // Bytes 133 and 134 are the check word. Zero there is accepted for a block that has a date.
    zeroCheck[133] = zeroCheck[134] = 0;
    EXPECT_TRUE(LogBlockCheckPasses(zeroCheck.data()));

    LogBlockBytes allZero{};
    // The reverse case: a block of zeros passes although its check word is not zero.
    allZero[133] = 0x12;
    EXPECT_TRUE(LogBlockCheckPasses(allZero.data()));

    LogBlockBytes wrong = good;
    wrong[133] ^= 0x01;
    LogRecord record;
    record.year = 1999;
    EXPECT_FALSE(LogBlockCheckPasses(wrong.data()));
    EXPECT_FALSE(DecodeLogRecordBlock(wrong.data(), 0, false, record));
    // A block that fails the check leaves the record's date as it was.
    EXPECT_EQ(record.year, 1999);
}

} // namespace
