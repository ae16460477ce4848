#pragma once
// A document holding one .dat file, loaded in time order: what graph and report windows show.
// It never writes the file; a graph window takes in records appended to it later.
//
// User-interface thread only.

#include "data/DatTable.h"
#include "ui/DocTemplate.h"

#include <functional>

class IRecordingContext;

class CDatDocument : public CDocument {
public:
    // Loads the file; false when it cannot be read (the warning is in the event log and
    // fnShowLog has shown it). The title becomes the file's name. A file without a whole
    // record gives a document without records.
    virtual bool OnOpenDocument(const QString& strPath, IRecordingContext& context,
                                const std::function<void()>& fnShowLog);

    const CDatTable& Table() const { return m_table; }
    // For a window that follows the file as it grows (CDatTable::Follow).
    CDatTable& MutableTable() { return m_table; }

private:
    CDatTable m_table;
};
