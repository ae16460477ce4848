/*
 * Packs one log record into its fixed block: date bytes, one entry per input, then the check word.
 * EncodeEntry gathers the flags and low serial bits in a 16-bit word stored low byte first, and
 * the measured values fill the bytes after it. The check word is computed last because it covers
 * all the bytes before it.
 */
#include "LogBlock.h"

namespace {

constexpr int DATE_BYTES = 5;
constexpr int ENTRY_BYTES = 8;
constexpr int DATA_BYTES = LOG_RECORD_BLOCK_SIZE - 2;

std::uint8_t Low(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

std::uint8_t High(int value) {
    return static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void EncodeEntry(const LogEntry& entry, bool bExtendedSerials, std::uint8_t* e) {
    unsigned w = static_cast<unsigned>(entry.mode & 0x3) << 14;
    // Bit 11 marks an input without a probe; the mode is still recorded, and the other six bytes
    // stay zero from the caller's cleared block.
    if (!entry.present) {
        w |= 1u << 11;
        e[0] = Low(static_cast<int>(w));
        e[1] = High(static_cast<int>(w));
        return;
    }

    w |= static_cast<unsigned>(entry.serial) & 0x3FF;
    if (bExtendedSerials) {
        // Serial 5000 (0x1388) leaves 0x388 in the word and puts 4 in the high nibble here, giving
        // 0x40. The low bits of bytes 4 and 7 stay free for the humidity and temperature bits ORed
        // in below.
        e[4] = static_cast<std::uint8_t>(((entry.serial >> 10) & 0xF) << 4);
        e[7] = static_cast<std::uint8_t>(((entry.serial >> 14) & 0x3) << 6);
    }

    if (entry.kind == KIND_PRESSURE) {
        if (!entry.formatA)
            w |= 1u << 10;
        if (entry.pValid)
            w |= 1u << 12;
        if (entry.formatB)
            w |= 1u << 13;
        e[2] = Low(entry.p1);
        e[3] = High(entry.p1);
        e[5] = Low(entry.p2);
        e[6] = High(entry.p2);
    } else {
        if (entry.rhValid)
            w |= 1u << 12;
        if (entry.tValid)
            w |= 1u << 13;
        e[2] = Low(entry.rh1);
        e[3] = Low(entry.rh2);
        e[4] |= static_cast<std::uint8_t>(((entry.rh1 >> 8) & 0x3) | ((entry.rh2 >> 8) & 0x3) << 2);
        // Temperatures: the low 10 bits of the two's complement, and a sign bit.
        e[5] = Low(entry.t1);
        e[6] = Low(entry.t2);
        // For -50 (-5.0 °C) the low byte is 0xCE, bits 8 and 9 are both set and the sign adds 4,
        // so t1 contributes 0x07; t2 uses the same pattern three bits higher.
        e[7] |= static_cast<std::uint8_t>(((entry.t1 >> 8) & 0x3) | (entry.t1 < 0 ? 0x04 : 0) |
                                          ((entry.t2 >> 8) & 0x3) << 3 | (entry.t2 < 0 ? 0x20 : 0));
    }
    e[0] = Low(static_cast<int>(w));
    e[1] = High(static_cast<int>(w));
}

} // namespace

LogBlock EncodeLogBlock(const LogRecord& record, bool bExtendedSerials) {
    // The zero fill is required: EncodeEntry ORs into bytes it may not have assigned, and an empty
    // slot relies on it entirely.
    LogBlock block{};
    if (record.valid) {
        block[0] = static_cast<std::uint8_t>(record.hour);
        block[1] = static_cast<std::uint8_t>(record.minute);
        block[2] = static_cast<std::uint8_t>(record.day);
        block[3] = static_cast<std::uint8_t>(record.month);
        block[4] = static_cast<std::uint8_t>(record.year - LOG_FIRST_YEAR);
        for (int k = 0; k < INPUT_COUNT; ++k)
            EncodeEntry(record.entries[k], bExtendedSerials,
                        block.data() + DATE_BYTES + ENTRY_BYTES * k);
    }
    const std::uint16_t check = LogBlockCheckWord(block);
    block[DATA_BYTES] = Low(check);
    block[DATA_BYTES + 1] = High(check);
    return block;
}

std::uint16_t LogBlockCheckWord(const LogBlock& block) {
    unsigned sum = 0;
    for (int i = 0; i < DATA_BYTES; ++i)
        sum += block[i];
    // An all-zero block gives 0xFFFF.
    return static_cast<std::uint16_t>(0xFFFF - (sum & 0xFFFF));
}
