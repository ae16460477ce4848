#pragma once
// Reads a 135-byte memory block the way the layout table describes it, bit by bit. It is
// written apart from the simulator's encoder so that the two check each other.

#include "protocol/Readings.h"

#include <cstdint>

namespace blockreader {

inline int Bit(unsigned value, int n) {
    return static_cast<int>((value >> n) & 1u);
}

inline int Bits(unsigned value, int first, int count) {
    return static_cast<int>((value >> first) & ((1u << count) - 1u));
}

// A 10-bit magnitude with a sign bit: negative values have bits 10 to 15 set.
inline int Temperature(int nLow10, int nSign) {
    return nSign ? static_cast<std::int16_t>(nLow10 | 0xFC00) : nLow10;
}

// An empty slot reads as an all-zero record.
inline LogRecord Read(const std::uint8_t* b, int nPressureInputs, bool bExtendedSerials) {
    LogRecord r;
    if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0 && b[4] == 0)
        return r;
    r.valid = 1;
    r.hour = static_cast<std::int8_t>(b[0]);
    r.minute = static_cast<std::int8_t>(b[1]);
    r.day = static_cast<std::int8_t>(b[2]);
    r.month = static_cast<std::int8_t>(b[3]);
    r.year = static_cast<std::int8_t>(b[4]) + 1950;
    for (int k = 0; k < INPUT_COUNT; ++k) {
        const std::uint8_t* e = b + 5 + 8 * k;
        const unsigned w = e[0] + 256u * e[1];
        LogEntry& x = r.entries[k];
        x.mode = Bits(w, 14, 2);
        x.kind = k < nPressureInputs ? 2 : 1;
        x.present = !Bit(w, 11);
        if (!x.present)
            continue;
        x.serial = Bits(w, 0, 10);
        if (bExtendedSerials)
            x.serial += 1024 * Bits(e[4], 4, 4) + 16384 * Bits(e[7], 6, 2);
        if (x.kind == 1) {
            x.tValid = Bit(w, 13);
            x.rhValid = Bit(w, 12);
            x.rh1 = e[2] + 256 * Bits(e[4], 0, 2);
            x.rh2 = e[3] + 256 * Bits(e[4], 2, 2);
            x.t1 = Temperature(e[5] + 256 * Bits(e[7], 0, 2), Bit(e[7], 2));
            x.t2 = Temperature(e[6] + 256 * Bits(e[7], 3, 2), Bit(e[7], 5));
        } else {
            x.pValid = Bit(w, 12);
            x.formatA = !Bit(w, 10);
            x.formatB = Bit(w, 13);
            x.p1 = static_cast<std::int16_t>(e[2] | e[3] << 8);
            x.p2 = static_cast<std::int16_t>(e[5] | e[6] << 8);
        }
    }
    return r;
}

// The program's acceptance rule: the check word is the ones' complement of the sum of the
// 133 data bytes, or either of them is 0.
inline bool CheckWordAccepted(const std::uint8_t* b) {
    unsigned sum = 0;
    for (int i = 0; i < 133; ++i)
        sum += b[i];
    sum &= 0xFFFF;
    const unsigned check = b[133] + 256u * b[134];
    return check == 65535 - sum || sum == 0 || check == 0;
}

inline bool CheckWordExact(const std::uint8_t* b) {
    unsigned sum = 0;
    for (int i = 0; i < 133; ++i)
        sum += b[i];
    return b[133] + 256u * b[134] == 65535 - (sum & 0xFFFF);
}

} // namespace blockreader
