#pragma once
// How the concentrator lays out one record of its logging memory in the 135-byte block of a
// get_log_record reply: five date bytes, sixteen 8-byte input entries and a check word.
//
// The device keeps its records as LogRecords whose values already fit the block's fields
// (10-bit humidity, 10-bit temperature with a sign bit, 16-bit pressure); this is the
// encoder, written from the layout alone and independent of the program's decoder, so that
// the two check each other.

#include "protocol/CommandCodes.h"
#include "protocol/Readings.h"

#include <array>
#include <cstdint>

using LogBlock = std::array<std::uint8_t, LOG_RECORD_BLOCK_SIZE>;

// The first year a record can carry: the year byte holds year - 1950, read as signed 8 bits.
inline constexpr int LOG_FIRST_YEAR = 1950;
inline constexpr int LOG_LAST_YEAR = LOG_FIRST_YEAR + 127;

// An empty slot (valid 0) is 133 zero bytes with their check word. bExtendedSerials puts
// serial bits 10 to 15 into the entries (firmware 1.16 and later); without it the serial
// keeps its low 10 bits only.
LogBlock EncodeLogBlock(const LogRecord& record, bool bExtendedSerials);

// The ones' complement of the sum of the 133 data bytes, modulo 65536.
std::uint16_t LogBlockCheckWord(const LogBlock& block);
