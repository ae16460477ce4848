#pragma once
// The record of a .dat file: 15 bytes, packed, little-endian, one per input per recording
// instant, with no file header and no separators. It is the only data format the program
// reads back (graphs and reports).

#include "protocol/Readings.h"

#include <cstddef>
#include <cstdint>

// The flags byte. Bits 1, 2 and 5 mean different things for the two kinds of input.
inline constexpr std::uint8_t REC_PRESENT = 0x01;
inline constexpr std::uint8_t REC_RH_VALID = 0x02; // humidity-and-temperature input
inline constexpr std::uint8_t REC_P_VALID = 0x02;  // pressure input
inline constexpr std::uint8_t REC_T_VALID = 0x04;  // humidity-and-temperature input
inline constexpr std::uint8_t REC_PFMT_A = 0x04;   // pressure input
inline constexpr std::uint8_t REC_MODE_RNG = 0x08;
inline constexpr std::uint8_t REC_MODE_AVG = 0x10;
inline constexpr std::uint8_t REC_PFMT_B = 0x20; // pressure input
inline constexpr std::uint8_t REC_MODE_PC = 0x40;
inline constexpr std::uint8_t REC_PRESSURE = 0x80;

// A record's size in the file.
inline constexpr std::size_t DAT_RECORD_SIZE = 15;

// In memory the record's fields are naturally aligned, so that they can be used like any
// other (a packed structure's fields cannot safely be referred to); EncodeDatRecord and
// DecodeDatRecord turn it into its 15 packed little-endian bytes in the file and back.
struct DatRecord {
    // Seconds since 1970-01-01 00:00:00 UTC of the record's local date and time.
    std::int32_t time;
    std::uint8_t flags;
    // Low 16 bits of the probe serial number.
    std::uint16_t serial;
    // Humidity-and-temperature input: first and second temperature (tenths of a degree),
    // first and second humidity (tenths of a percent). Any other input: first and second
    // pressure, then 0 and 0.
    std::int16_t value1;
    std::int16_t value2;
    std::int16_t value3;
    std::int16_t value4;
};

// The flags byte of one input entry.
std::uint8_t DatFlags(const LogEntry& entry);
// The record of one input entry at the given time.
DatRecord MakeDatRecord(std::int32_t time, const LogEntry& entry);

// The record's 15 bytes in the file and back, independent of the machine's byte order:
// time (4), flags (1), serial (2), value1 to value4 (2 each).
void EncodeDatRecord(const DatRecord& record, std::uint8_t (&bytes)[DAT_RECORD_SIZE]);
DatRecord DecodeDatRecord(const std::uint8_t* pBytes);

// How readers interpret a record: its mode label ("RNG", "AVG", "PC" or "SMP", in that order
// of precedence) and, for a pressure record, the decimals of its pressures (1, 3, 0 or 2).
const char* DatModeLabel(std::uint8_t flags);
int DatPressureDecimals(std::uint8_t flags);
