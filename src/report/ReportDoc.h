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
    // The record of each row, by its index in the table.
    const std::vector<int>& Rows() const { return m_rows; }
    const DatRecord& RowRecord(int nRow) const { return Table().GetRecord(m_rows[nRow]); }

private:
    std::vector<int> m_rows;
};
