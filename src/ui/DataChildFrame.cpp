#include "ui/DataChildFrame.h"

#include "ui/Commands.h"
#include "ui/DataDoc.h"
#include "ui/DataView.h"

CDataChildFrame::CDataChildFrame(const CConcentratorList& concentrators)
    : CChildFrame(new CDataDoc, IDR_DATA) {
    m_pView = new CDataView(*static_cast<CDataDoc*>(GetDocument()), concentrators);
    setWidget(m_pView);
    // The window fits its form; there is nothing to show in a bigger one.
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    adjustSize();
    setFixedSize(size());
}
