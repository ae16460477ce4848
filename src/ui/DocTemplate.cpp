#include "ui/DocTemplate.h"

#include <QMdiArea>

void CDocument::SetTitle(const QString& strTitle) {
    if (strTitle == m_strTitle)
        return;
    m_strTitle = strTitle;
    emit TitleChanged(m_strTitle);
}

CChildFrame::CChildFrame(CDocument* pDocument, int nMenuId)
    : m_pDocument(pDocument), m_nMenuId(nMenuId) {
    // A closed window is gone with its document and view.
    setAttribute(Qt::WA_DeleteOnClose);
    m_pDocument->setParent(this);
    setWindowTitle(m_pDocument->GetTitle());
    connect(m_pDocument, &CDocument::TitleChanged, this, &QWidget::setWindowTitle);
}

CDocTemplate::CDocTemplate(int nResourceId, QString strDocName, FrameMaker fnMakeFrame)
    : m_nResourceId(nResourceId), m_strDocName(std::move(strDocName)),
      m_fnMakeFrame(std::move(fnMakeFrame)) {}

CChildFrame* CDocTemplate::OpenDocumentFile(QMdiArea* pArea, const QString& strPath) const {
    CChildFrame* pFrame = m_fnMakeFrame ? m_fnMakeFrame(strPath) : nullptr;
    if (!pFrame)
        return nullptr;
    pArea->addSubWindow(pFrame);
    pFrame->show();
    pArea->setActiveSubWindow(pFrame);
    return pFrame;
}
