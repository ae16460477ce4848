#pragma once
// The concentrator's record writer as the cycle and the memory download see it: the data-file
// writer, and after each memory record appended to files, the concentrator's observer told
// which inputs got it. Both downloads write through it, so both are heard.
//
// Threads: those of the writer it wraps; the observer is told on the writing thread.

#include "protocol/RecordWriter.h"

#include <memory>

class CConcentrator;

class CObservedRecordWriter : public IRecordWriter {
public:
    explicit CObservedRecordWriter(const CConcentrator& concentrator) : m_c(concentrator) {}

    // The writer that does the work; before any write.
    void SetInner(std::unique_ptr<IRecordWriter> pInner) { m_pInner = std::move(pInner); }

    void Connect(IRecordingContext& context, std::string_view strName,
                 const std::string (&inputNames)[INPUT_COUNT]) override;
    DatWriteResult WriteDat(const LogRecord& record, bool bPcSide, InputSet inputs) override;
    LinkStatus WriteTxt(const LogRecord& record, bool bPcSide, InputSet inputs) override;
    using IRecordWriter::WriteDat;
    using IRecordWriter::WriteTxt;

private:
    const CConcentrator& m_c;
    std::unique_ptr<IRecordWriter> m_pInner;
};
