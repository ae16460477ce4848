#pragma once
// The bytes of .dat files for tests and benchmarks: records encoded as the data-file writer
// stores them, one after another.

#include "data/DatRecord.h"

#include <string>
#include <vector>

inline void AppendDatRecord(std::string& bytes, const DatRecord& record) {
    std::uint8_t encoded[DAT_RECORD_SIZE];
    EncodeDatRecord(record, encoded);
    bytes.append(reinterpret_cast<const char*>(encoded), sizeof encoded);
}

inline std::string DatFileBytes(const std::vector<DatRecord>& records) {
    std::string bytes;
    bytes.reserve(records.size() * DAT_RECORD_SIZE);
    for (const DatRecord& record : records)
        AppendDatRecord(bytes, record);
    return bytes;
}
