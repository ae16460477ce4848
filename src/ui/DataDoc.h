#pragma once
// The document of a live data window. It holds nothing of its own (the concentrators' data
// lives in their readings blocks, and the view sets the title); while it is open its view is
// registered for the refresh once a second.
//
// User-interface thread only.

#include "ui/DocTemplate.h"

class CLiveDocRegistry;
class QObject;

class CDataDoc : public CDocument {
public:
    explicit CDataDoc(CLiveDocRegistry& registry) : m_registry(registry) {}
    ~CDataDoc() override { OnCloseDocument(); }

    // Registers the view that shows the document. No file is read.
    void OnNewDocument(QObject* pView);
    // Leaves the registry; the refresh stops with the last live window.
    void OnCloseDocument();

private:
    CLiveDocRegistry& m_registry;
    QObject* m_pView = nullptr;
};
