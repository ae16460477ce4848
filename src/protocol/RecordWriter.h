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

// What appending one record to the binary files did, input by input.
struct DatWriteResult {
    // LS_OK when every file asked for holds the record now; else the last failure.
    LinkStatus status;
    // The files that got the record with this call.
    InputSet written = 0;
    // The files that already held a record of its instant: nothing was appended to them.
    InputSet held = 0;
    // The files that could not be written; another try may succeed.
    InputSet failed = 0;
    // The record's date does not fit a binary file (before 1970 or after 2038): no file got
    // it, and none ever will.
    bool bDateRefused = false;
};

class IRecordWriter {
public:
    virtual ~IRecordWriter() = default;

    // Takes copies of the concentrator's name and its input names; before any write.
    virtual void Connect(IRecordingContext& context, std::string_view strName,
                         const std::string (&inputNames)[INPUT_COUNT]) = 0;
    // Appends the record to the binary file of each input in inputs, unless that file
    // already holds a record of the same instant.
    virtual DatWriteResult WriteDat(const LogRecord& record, bool bPcSide, InputSet inputs) = 0;
    // Appends the record to the text file of each input in inputs. A caller that writes both
    // leaves out the inputs whose binary file held the record, so that the two stay alike.
    virtual LinkStatus WriteTxt(const LogRecord& record, bool bPcSide, InputSet inputs) = 0;

    // Every input. LS_OK when every file holds the record now.
    LinkStatus WriteDat(const LogRecord& record, bool bPcSide) {
        return WriteDat(record, bPcSide, ALL_INPUTS).status;
    }
    LinkStatus WriteTxt(const LogRecord& record, bool bPcSide) {
        return WriteTxt(record, bPcSide, ALL_INPUTS);
    }
};
