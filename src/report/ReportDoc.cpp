/*
 * The base class must load the table first, because the rows are picked from it afterwards.
 */
#include "report/ReportDoc.h"

#include "report/ReportText.h"

bool CReportDoc::OnOpenDocument(const QString& strPath, IRecordingContext& context,
                                const std::function<void()>& fnShowLog) {
    if (!CDatDocument::OnOpenDocument(strPath, context, fnShowLog))
        return false;
    m_rows = ReportRows(Table());
    return true;
}
