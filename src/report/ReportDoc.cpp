#include "report/ReportDoc.h"

#include "report/ReportText.h"

#include <QFileInfo>

bool CReportDoc::OnOpenDocument(const QString& strPath, IRecordingContext& context,
                                const std::function<void()>& fnShowLog) {
    if (!m_table.Load(strPath.toStdString(), context, fnShowLog))
        return false;
    m_rows = ReportRows(m_table);
    SetPathName(strPath);
    SetTitle(QFileInfo(strPath).fileName());
    return true;
}
