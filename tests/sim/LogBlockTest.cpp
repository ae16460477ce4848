// The memory block the simulator sends, read back by the layout table (BlockReader.h).
#include "LogBlock.h"

#include "BlockReader.h"

#include <gtest/gtest.h>

namespace {

LogEntry Humidity(int serial, int t1, int t2, int rh1, int rh2, int mode = MODE_SMP) {
    LogEntry e;
    e.present = 1;
    e.kind = KIND_HUMIDITY;
    e.tValid = e.rhValid = 1;
    e.serial = serial;
    e.t1 = t1;
    e.t2 = t2;
    e.rh1 = rh1;
    e.rh2 = rh2;
    e.mode = mode;
    return e;
}

LogEntry Pressure(int serial, int p1, int p2, int formatA, int formatB, int mode = MODE_SMP) {
    LogEntry e;
    e.present = 1;
    e.kind = KIND_PRESSURE;
    e.pValid = 1;
    e.serial = serial;
    e.p1 = p1;
    e.p2 = p2;
    e.formatA = formatA;
    e.formatB = formatB;
    e.mode = mode;
    return e;
}

// Four pressure inputs with the four formats, then humidity inputs with the edges of the
// 10-bit fields, invalid values and absent probes.
LogRecord Sample() {
    LogRecord r;
    r.valid = 1;
    r.year = 2077;
    r.month = 12;
    r.day = 31;
    r.hour = 23;
    r.minute = 59;
    r.entries[0] = Pressure(41000, 10132, -5, 1, 1);
    r.entries[1] = Pressure(65535, -32768, 32767, 1, 0, MODE_RNG);
    r.entries[2] = Pressure(1023, 2500, 12, 0, 0, MODE_AVG);
    r.entries[3] = Pressure(1024, 1013, 0, 0, 1);
    r.entries[4] = Humidity(16383, 215, 0, 456, 0);
    r.entries[5] = Humidity(49152, -1, -1024, 0, 1000, MODE_RNG);
    r.entries[6] = Humidity(500, -35, 1023, 1023, 512, MODE_AVG);
    r.entries[7] = Humidity(777, 0, 0, 0, 0);
    r.entries[7].tValid = 0;
    r.entries[8] = Humidity(778, 0, 0, 0, 0);
    r.entries[8].rhValid = 0;
    for (int k = 9; k < INPUT_COUNT; ++k) {
        r.entries[k].kind = KIND_HUMIDITY;
        r.entries[k].mode = k % 3;
    }
    return r;
}

TEST(EncodeLogBlock, ReadsBackAsLoggedWithAndWithoutExtendedSerials) {
    for (bool bExtended : {true, false}) {
        LogRecord expected = Sample();
        if (!bExtended) {
            for (LogEntry& e : expected.entries)
                e.serial &= 0x3FF;
        }
        const LogBlock block = EncodeLogBlock(Sample(), bExtended);
        EXPECT_EQ(blockreader::Read(block.data(), 4, bExtended), expected) << bExtended;
        EXPECT_TRUE(blockreader::CheckWordExact(block.data())) << bExtended;
    }
}

TEST(EncodeLogBlock, BytesFollowTheLayout) {
    LogRecord r;
    r.valid = 1;
    r.year = 2004;
    r.month = 5;
    r.day = 17;
    r.hour = 12;
    r.minute = 30;
    r.entries[0] = Humidity(0x2ABC, -1, 0, 0x3FF, 0x101, MODE_AVG);
    r.entries[1].mode = MODE_RNG; // absent
    const LogBlock b = EncodeLogBlock(r, true);

    EXPECT_EQ(b[0], 12);
    EXPECT_EQ(b[1], 30);
    EXPECT_EQ(b[2], 17);
    EXPECT_EQ(b[3], 5);
    EXPECT_EQ(b[4], 54);
    // w: serial bits 0-9 = 0x2BC, RH valid (12), T valid (13), mode 2 (bits 14-15).
    EXPECT_EQ(b[5] | b[6] << 8, 0x2BC | 1 << 12 | 1 << 13 | 2 << 14);
    EXPECT_EQ(b[7], 0xFF);        // RH1 bits 0-7
    EXPECT_EQ(b[8], 0x01);        // RH2 bits 0-7
    EXPECT_EQ(b[9], 0xA0 | 0x07); // serial bits 10-13 (0xA), RH1 bits 8-9, RH2 bit 8
    EXPECT_EQ(b[10], 0xFF);       // T1 = -1: low byte of the 10-bit value
    EXPECT_EQ(b[12], 0x07);       // T1 bits 8-9 and its sign; serial bits 14-15 are 0
    // The absent input: only "no probe" and its mode.
    EXPECT_EQ(b[13] | b[14] << 8, 1 << 11 | 1 << 14);
}

TEST(EncodeLogBlock, EmptySlotIsZeroWithItsCheckWord) {
    const LogBlock b = EncodeLogBlock(LogRecord{}, true);
    for (int i = 0; i < 133; ++i)
        ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(b[133], 0xFF);
    EXPECT_EQ(b[134], 0xFF);
    EXPECT_EQ(blockreader::Read(b.data(), 0, true), LogRecord{});
}

} // namespace
