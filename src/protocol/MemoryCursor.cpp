/*
 * Decides which inputs of a memory record still need writing. PendingInputs compares the record
 * with what Remember stored for its slot, so Remember has to follow each write with the inputs
 * that succeeded.
 */
#include "protocol/MemoryCursor.h"

void CMemoryCursor::NextPass() {
    if (m_nPass < 2)
        ++m_nPass;
}

bool CMemoryCursor::InRange(const LogRecord& record) {
    return record.valid && record.number >= 0 && record.number < LOG_MEMORY_RECORDS;
}

InputSet CMemoryCursor::PendingInputs(const LogRecord& record, const DeviceDate& clock,
                                      long long nPlausibleSeconds) const {
    if (!InRange(record))
        return 0;
    const DeviceDate date = RecordDate(record);
    const long long distance = DateDiff(clock, date);
    if (distance < -nPlausibleSeconds || distance > nPlausibleSeconds)
        return 0;
    // A different date means the slot holds another record, so the saved inputs say nothing about
    // it.
    if (DateDiff(m_savedDates[record.number], date) != 0)
        return ALL_INPUTS;
    return static_cast<InputSet>(ALL_INPUTS & ~m_savedInputs[record.number]);
}

void CMemoryCursor::Remember(const LogRecord& record, InputSet written) {
    if (!InRange(record))
        return;
    const DeviceDate date = RecordDate(record);
    DeviceDate& saved = m_savedDates[record.number];
    InputSet& savedInputs = m_savedInputs[record.number];
    if (DateDiff(saved, date) == 0) {
        // A retry adds to the earlier inputs; replacing them would make those pending again.
        savedInputs |= written;
    } else if (written) {
        saved = date;
        savedInputs = written;
    }
}
