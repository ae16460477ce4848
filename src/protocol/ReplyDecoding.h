#pragma once
// Decoding of the two replies that carry packed data: the status number of get_data and the
// 135-byte block of a logging-memory record.

#include "protocol/Readings.h"

#include <cstdint>

// Sets the flags of the reading from the bits of a get_data status number.
void DecodeStatus(std::int32_t status, InputReading& reading);

// True when the block's check word is acceptable: the ones' complement of the sum of the 133
// data bytes, or 0 (not checked), or any word when the data bytes sum to 0.
bool LogBlockCheckPasses(const std::uint8_t* pBlock);

// Decodes a block into the record (its number is set by the caller). Inputs below
// nPressureInputs are pressure inputs; bExtendedSerial adds serial bits 10 to 15 (firmware
// 1.16 and later). Fields an entry does not carry keep their values. Returns false, and
// leaves the record as it was, when the check word fails.
bool DecodeLogRecordBlock(const std::uint8_t* pBlock, int nPressureInputs, bool bExtendedSerial,
                          LogRecord& record);
