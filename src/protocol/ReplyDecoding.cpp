/*
 * Turns raw reply bits into the flags and fields of readings and log records. A status number is
 * split bit by bit into one reading. A record block passes its check word first, then is either an
 * empty slot or a date followed by one packed entry per input, so nothing is written to the record
 * before the check has passed.
 */
#include "protocol/ReplyDecoding.h"

#include "protocol/CommandCodes.h"

namespace {

// The last two bytes of the block are the check word; the 133 before it are the 5 date bytes and
// 16 entries of 8.
constexpr int LOG_DATA_BYTES = LOG_RECORD_BLOCK_SIZE - 2;
constexpr int LOG_ENTRY_OFFSET = 5;
constexpr int LOG_ENTRY_SIZE = 8;

constexpr unsigned Bit(unsigned value, int bit) {
    return (value >> bit) & 1u;
}

// A 10-bit temperature with its sign bit: negative values have bits 10 to 15 set.
std::int32_t SignedTenBits(unsigned value, bool bNegative) {
    // Setting bits 10 to 15 extends the sign: 0x3F6 becomes 0xFFF6, which is -10, or -1.0 in
    // tenths.
    return bNegative ? static_cast<std::int16_t>(value | 0xFC00u)
                     : static_cast<std::int32_t>(value);
}

// Bits 12 and 13 of the leading word change meaning with the kind of input: validity of humidity
// and temperature, or pressure validity and a format flag. The mode is taken before the presence
// test, so an absent input still reports it.
void DecodeEntry(const std::uint8_t* e, bool bPressure, bool bExtendedSerial, LogEntry& entry) {
    const unsigned w = e[0] + 256u * e[1];
    entry.mode = static_cast<std::int32_t>(w >> 14);
    entry.kind = bPressure ? KIND_PRESSURE : KIND_HUMIDITY;
    entry.present = !Bit(w, 11);
    if (!entry.present) {
        entry.tValid = entry.rhValid = entry.pValid = entry.serial = 0;
        entry.t1 = entry.t2 = entry.rh1 = entry.rh2 = entry.p1 = entry.p2 = 0;
        entry.formatA = entry.formatB = 0;
        return;
    }

    entry.serial = static_cast<std::int32_t>(w & 0x3FFu);
    // Uses bits that neither kind's values occupy: e[4] gives serial bits 10 to 13, e[7] bits 14
    // and 15, so the serial can reach 65535.
    if (bExtendedSerial)
        entry.serial += static_cast<std::int32_t>(1024u * (e[4] >> 4) + 16384u * (e[7] >> 6));

    if (bPressure) {
        entry.pValid = Bit(w, 12);
        entry.formatA = !Bit(w, 10);
        entry.formatB = Bit(w, 13);
        entry.p1 = static_cast<std::int16_t>(e[2] | e[3] << 8);
        entry.p2 = static_cast<std::int16_t>(e[5] | e[6] << 8);
    } else {
        entry.tValid = Bit(w, 13);
        entry.rhValid = Bit(w, 12);
        entry.rh1 = static_cast<std::int32_t>(e[2] + 256u * (e[4] & 3u));
        entry.rh2 = static_cast<std::int32_t>(e[3] + 256u * ((e[4] >> 2) & 3u));
        entry.t1 = SignedTenBits(e[5] + 256u * (e[7] & 3u), Bit(e[7], 2));
        entry.t2 = SignedTenBits(e[6] + 256u * ((e[7] >> 3) & 3u), Bit(e[7], 5));
    }
}

} // namespace

// Some bits feed two fields, because their meaning depends on the input: bit 3 is both the
// temperature error and, inverted, formatB. A short circuit needs bits 0 and 1 together, so 0x83
// sets it and 0x81 does not.
void DecodeStatus(std::int32_t status, InputReading& reading) {
    const auto s = static_cast<unsigned>(status);
    reading.present = Bit(s, 7);
    reading.alarm = Bit(s, 6);
    reading.formatA = !Bit(s, 5);
    reading.calibrationError = Bit(s, 4);
    reading.temperatureError = Bit(s, 3);
    reading.firstError = Bit(s, 2);
    reading.shortCircuit = Bit(s, 1) & Bit(s, 0);
    reading.statusBit0 = Bit(s, 0);
    reading.formatB = !Bit(s, 3);
    reading.firstErrorCopy = Bit(s, 2);
}

bool LogBlockCheckPasses(const std::uint8_t* pBlock) {
    unsigned sum = 0;
    for (int i = 0; i < LOG_DATA_BYTES; ++i)
        sum += pBlock[i];
    sum &= 0xFFFFu;
    const unsigned check = pBlock[LOG_DATA_BYTES] + 256u * pBlock[LOG_DATA_BYTES + 1];
    // Data bytes summing to 300 need the word 65235, stored low byte first as D3 FE.
    return check == 0xFFFFu - sum || sum == 0 || check == 0;
}

bool DecodeLogRecordBlock(const std::uint8_t* pBlock, int nPressureInputs, bool bExtendedSerial,
                          LogRecord& record) {
    if (!LogBlockCheckPasses(pBlock))
        return false;

    const std::uint8_t* b = pBlock;
    if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0 && b[4] == 0) {
        // An empty slot: no date, no readings; the logging modes stay as they were.
        record.valid = 0;
        for (LogEntry& entry : record.entries) {
            // The mode is saved across the reset because a value-initialised entry would lose it.
            const std::int32_t mode = entry.mode;
            entry = LogEntry{};
            entry.mode = mode;
        }
        return true;
    }

    record.valid = 1;
    record.hour = static_cast<std::int8_t>(b[0]);
    record.minute = static_cast<std::int8_t>(b[1]);
    record.day = static_cast<std::int8_t>(b[2]);
    record.month = static_cast<std::int8_t>(b[3]);
    // The year byte counts from 1950, so 74 gives 2024.
    record.year = static_cast<std::int8_t>(b[4]) + 1950;
    record.second = 0;
    for (int k = 0; k < INPUT_COUNT; ++k)
        DecodeEntry(b + LOG_ENTRY_OFFSET + LOG_ENTRY_SIZE * k, k < nPressureInputs, bExtendedSerial,
                    record.entries[k]);
    return true;
}
