/*
 * Loads the table before anything else, so a failed open leaves the document's path and title as
 * they were.
 */
#include "ui/DatDocument.h"

#include <QFileInfo>

bool CDatDocument::OnOpenDocument(const QString& strPath, IRecordingContext& context,
                                  const std::function<void()>& fnShowLog) {
    if (!m_table.Load(strPath.toStdString(), context, fnShowLog))
        return false;
    SetPathName(strPath);
    SetTitle(QFileInfo(strPath).fileName());
    return true;
}
