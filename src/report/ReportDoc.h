#pragma once
// The document of a report window: one .dat file loaded once, and the rows the report shows
// (its visible records that have a local time, in time order). It never writes the file.
//
// User-interface thread only.

#include "ui/DatDocument.h"

#include <vector>

class CReportDoc : public CDatDocument {
public:
    bool OnOpenDocument(const QString& strPath, IRecordingContext& context,
                        const std::function<void()>& fnShowLog) override;

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    const DatRecord& RowRecord(int nRow) const { return Table().GetRecord(m_rows[nRow]); }

private:
    std::vector<int> m_rows;
};
