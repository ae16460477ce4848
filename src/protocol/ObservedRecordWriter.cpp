/*
 * Passes each call on to the inner writer and reports written memory records to the observer. The
 * inner writer is used unchecked, so SetInner must come first.
 */
#include "protocol/ObservedRecordWriter.h"

#include "protocol/Concentrator.h"

void CObservedRecordWriter::Connect(IRecordingContext& context, std::string_view strName,
                                    const std::string (&inputNames)[INPUT_COUNT]) {
    m_pInner->Connect(context, strName, inputNames);
}

DatWriteResult CObservedRecordWriter::WriteDat(const LogRecord& record, bool bPcSide,
                                               InputSet inputs) {
    const DatWriteResult result = m_pInner->WriteDat(record, bPcSide, inputs);
    // PC-side records are the sweeps' readings, which the observer hears of whole.
    if (!bPcSide && result.written != 0) {
        // Told after the write, with result.written rather than inputs, so inputs whose file
        // failed are left out.
        if (IConcentratorObserver* pObserver = m_c.Observer())
            pObserver->OnMemoryRecord(m_c, record, result.written);
    }
    return result;
}

LinkStatus CObservedRecordWriter::WriteTxt(const LogRecord& record, bool bPcSide, InputSet inputs) {
    return m_pInner->WriteTxt(record, bPcSide, inputs);
}
