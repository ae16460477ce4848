#include "ui/DataChildFrame.h"

#include "ui/Commands.h"
#include "ui/DataDoc.h"
#include "ui/DataView.h"

#include <QScrollArea>

namespace {

// A scroll area that asks for the whole form, however big (a plain one asks for a part of the
// screen at most), so that the window fits the form exactly.
class CFormScrollArea : public QScrollArea {
public:
    CFormScrollArea() { setFrameShape(QFrame::NoFrame); }
    QSize sizeHint() const override {
        return widget() ? widget()->size() : QScrollArea::sizeHint();
    }
};

} // namespace

CDataChildFrame::CDataChildFrame(const CConcentratorList& concentrators, CLiveDocRegistry& registry)
    : CChildFrame(new CDataDoc(registry), IDR_DATA) {
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    auto* pDoc = static_cast<CDataDoc*>(GetDocument());
    m_pView = new CDataView(*pDoc, concentrators);
    auto* pScroll = new CFormScrollArea;
    pScroll->setWidget(m_pView);
    setWidget(pScroll);
    pDoc->OnNewDocument(m_pView);
    m_pView->OnInitialUpdate();
}

void CDataChildFrame::showEvent(QShowEvent* pEvent) {
    // The title bar and borders are known once the window is in the MDI area: fitted to the
    // form then (its initial size, unless its place was made before), and from then on never
    // bigger.
    if (!m_bSizeKnown) {
        m_fittedSize = sizeHint();
        setMaximumSize(m_fittedSize);
        m_bSizeKnown = true;
    }
    CChildFrame::showEvent(pEvent);
}

void CDataChildFrame::closeEvent(QCloseEvent* pEvent) {
    static_cast<CDataDoc*>(GetDocument())->OnCloseDocument();
    CChildFrame::closeEvent(pEvent);
}
