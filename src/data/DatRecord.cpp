/*
 * Turns a log entry into a record, and a record into its packed bytes and back. MakeDatRecord
 * takes its flags from DatFlags; EncodeDatRecord and DecodeDatRecord use the same fixed offsets
 * and must change together, since files already written depend on them.
 */
#include "data/DatRecord.h"

std::uint8_t DatFlags(const LogEntry& entry) {
    std::uint8_t flags = 0;
    if (entry.present) {
        flags |= REC_PRESENT;
        // The kind chooses the meaning of the shared bits. A present pressure input with a valid
        // value, format A and averaging gives 0x01 + 0x02 + 0x04 + 0x10 + 0x80 = 0x97.
        if (entry.kind == KIND_HUMIDITY) {
            if (entry.rhValid)
                flags |= REC_RH_VALID;
            if (entry.tValid)
                flags |= REC_T_VALID;
        } else {
            if (entry.pValid)
                flags |= REC_P_VALID;
            if (entry.formatA)
                flags |= REC_PFMT_A;
            if (entry.formatB)
                flags |= REC_PFMT_B;
        }
    }
    // The mode and the pressure kind are kept for an absent input too.
    if (entry.mode == MODE_RNG)
        flags |= REC_MODE_RNG;
    else if (entry.mode == MODE_AVG)
        flags |= REC_MODE_AVG;
    else if (entry.mode == MODE_PC)
        flags |= REC_MODE_PC;
    if (entry.kind == KIND_PRESSURE)
        flags |= REC_PRESSURE;
    return flags;
}

DatRecord MakeDatRecord(std::int32_t time, const LogEntry& entry) {
    DatRecord record{};
    record.time = time;
    record.flags = DatFlags(entry);
    // Serial numbers above 65535 wrap: 70000 is kept as 4464.
    record.serial = static_cast<std::uint16_t>(entry.serial);
    // Values are copied whether valid or not; only the flags tell a reader which ones count.
    if (entry.kind == KIND_HUMIDITY) {
        record.value1 = static_cast<std::int16_t>(entry.t1);
        record.value2 = static_cast<std::int16_t>(entry.t2);
        record.value3 = static_cast<std::int16_t>(entry.rh1);
        record.value4 = static_cast<std::int16_t>(entry.rh2);
    } else {
        record.value1 = static_cast<std::int16_t>(entry.p1);
        record.value2 = static_cast<std::int16_t>(entry.p2);
        record.value3 = 0;
        record.value4 = 0;
    }
    return record;
}

namespace {

void PutLittle(std::uint8_t* p, std::uint32_t value, int nBytes) {
    for (int i = 0; i < nBytes; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetLittle(const std::uint8_t* p, int nBytes) {
    std::uint32_t value = 0;
    // Widened before the shift: a byte of 0x80 or more moved up by 24 bits would not fit a signed
    // int.
    for (int i = 0; i < nBytes; ++i)
        value |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return value;
}

} // namespace

void EncodeDatRecord(const DatRecord& record, std::uint8_t (&bytes)[DAT_RECORD_SIZE]) {
    PutLittle(bytes + 0, static_cast<std::uint32_t>(record.time), 4);
    bytes[4] = record.flags;
    PutLittle(bytes + 5, record.serial, 2);
    // Negative values go out as two's complement, low byte first: -5 becomes FB FF.
    PutLittle(bytes + 7, static_cast<std::uint16_t>(record.value1), 2);
    PutLittle(bytes + 9, static_cast<std::uint16_t>(record.value2), 2);
    PutLittle(bytes + 11, static_cast<std::uint16_t>(record.value3), 2);
    PutLittle(bytes + 13, static_cast<std::uint16_t>(record.value4), 2);
}

// The caller must provide DAT_RECORD_SIZE readable bytes; no length is checked here.
DatRecord DecodeDatRecord(const std::uint8_t* pBytes) {
    DatRecord record{};
    record.time = static_cast<std::int32_t>(GetLittle(pBytes + 0, 4));
    record.flags = pBytes[4];
    record.serial = static_cast<std::uint16_t>(GetLittle(pBytes + 5, 2));
    // The cast through 16 bits restores the sign: FB FF reads as 0xFFFB, which is -5.
    record.value1 = static_cast<std::int16_t>(GetLittle(pBytes + 7, 2));
    record.value2 = static_cast<std::int16_t>(GetLittle(pBytes + 9, 2));
    record.value3 = static_cast<std::int16_t>(GetLittle(pBytes + 11, 2));
    record.value4 = static_cast<std::int16_t>(GetLittle(pBytes + 13, 2));
    return record;
}

const char* DatModeLabel(std::uint8_t flags) {
    if (flags & REC_MODE_RNG)
        return "RNG";
    if (flags & REC_MODE_AVG)
        return "AVG";
    if (flags & REC_MODE_PC)
        return "PC";
    // No mode bit is set: DatFlags leaves all three clear for any other mode.
    return "SMP";
}

// Meaningful for pressure records only: in a humidity record bit 0x04 is REC_T_VALID and would be
// taken for format A.
int DatPressureDecimals(std::uint8_t flags) {
    return PressureDecimals((flags & REC_PFMT_A) != 0, (flags & REC_PFMT_B) != 0);
}
