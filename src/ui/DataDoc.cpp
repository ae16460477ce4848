/*
 * Registers the view and removes it once, though frame and destructor both close.
 */
#include "ui/DataDoc.h"

#include "ui/LiveDocRegistry.h"

void CDataDoc::OnNewDocument(QObject* pView) {
    m_pView = pView;
    m_registry.Register(m_pView);
}

void CDataDoc::OnCloseDocument() {
    if (!m_pView)
        return;
    m_registry.Unregister(m_pView);
    m_pView = nullptr;
}
