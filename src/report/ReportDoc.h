#pragma once
// The document of a report window: one .dat file loaded once, and the rows the report shows
// (its visible records that have a local time, in time order). It never writes the file.
//
// User-interface thread only.

#include "data/DatTable.h"
#include "ui/DocTemplate.h"

#include <functional>
#include <vector>

class IRecordingContext;

class CReportDoc : public CDocument {
public:
    // Loads the file; false when it cannot be read (the warning is in the event log and
    // fnShowLog has shown it). The title becomes the file's name.
    bool OnOpenDocument(const QString& strPath, IRecordingContext& context,
                        const std::function<void()>& fnShowLog);

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    const DatRecord& RowRecord(int nRow) const { return m_table.GetRecord(m_rows[nRow]); }

private:
    CDatTable m_table;
    std::vector<int> m_rows;
};
