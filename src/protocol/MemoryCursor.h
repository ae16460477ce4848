#pragma once
// Where the download of a concentrator's logging memory stands: the pass (0 before the first
// chunk, 1 while catching up after the start, 2 afterwards), the slot read next, and what has
// been written from each slot: the date of the record last written from it and the inputs
// whose file got that record, so that a record is written once and only the inputs whose file
// failed are tried again.
//
// Threads: the acquisition thread only. The cursor outlives the thread, so a restart of the
// cycle goes on where it stopped.

#include "protocol/CommandCodes.h"
#include "protocol/Readings.h"
#include "protocol/RecordWriter.h"

class CMemoryCursor {
public:
    int Pass() const { return m_nPass; }
    // Pass 0 becomes 1, and 1 becomes 2; 2 stays.
    void NextPass();
    int Pointer() const { return m_nPointer; }
    void SetPointer(int nSlot) { m_nPointer = nSlot; }

    // The inputs whose files still lack the record; none for an empty slot, a number out of
    // range or a date more than nPlausibleSeconds away from the concentrator's clock.
    InputSet PendingInputs(const LogRecord& record, const DeviceDate& clock,
                           long long nPlausibleSeconds) const;
    // Notes that the files of the inputs in written hold the record now (or never will). A
    // record that no file holds is not remembered: the slot's earlier record stays.
    void Remember(const LogRecord& record, InputSet written);

private:
    static bool InRange(const LogRecord& record);

    int m_nPass = 0;
    int m_nPointer = 0;
    DeviceDate m_savedDates[LOG_MEMORY_RECORDS];
    InputSet m_savedInputs[LOG_MEMORY_RECORDS] = {};
};
