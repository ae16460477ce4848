#pragma once
// Where the acquisition cycle and the memory download put the records they take: the
// concentrator's data files. The cycle sees only this, so the files' formats stay with the
// data files.
//
// Threads: the acquisition thread and a memory download of the same concentrator may write
// at the same time; an implementation serialises them.

#include "link/LinkStatus.h"
#include "protocol/Readings.h"

#include <cstdint>
#include <string>
#include <string_view>

class IRecordingContext;

// A set of inputs, one bit per input: bit 0 is input 1.
using InputSet = std::uint16_t;
inline constexpr InputSet ALL_INPUTS = 0xFFFF;

class IRecordWriter {
public:
    virtual ~IRecordWriter() = default;

    // Takes copies of the concentrator's name and its input names; before any write.
    virtual void Connect(IRecordingContext& context, std::string_view strName,
                         const std::string (&inputNames)[INPUT_COUNT]) = 0;
    // Appends the record to every input's binary file. LS_OK when every file took it.
    virtual LinkStatus WriteDat(const LogRecord& record, bool bPcSide) = 0;
    // The same for the inputs in inputs only; on return inputs holds those whose file did not
    // get the record, so that a caller can retry just them.
    virtual LinkStatus WriteDat(const LogRecord& record, bool bPcSide, InputSet& inputs) = 0;
    // Appends the record to every input's text file.
    virtual LinkStatus WriteTxt(const LogRecord& record, bool bPcSide) = 0;
};
