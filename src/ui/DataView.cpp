#include "ui/DataView.h"

#include "app/ConcentratorList.h"
#include "app/DialogUnits.h"
#include "ui/DataDoc.h"

#include <QTabBar>
#include <QVBoxLayout>

namespace {

// The form's size in dialog units.
constexpr int FORM_WIDTH = 295;
constexpr int FORM_HEIGHT = 297;

} // namespace

CDataView::CDataView(CDataDoc& document, const CConcentratorList& concentrators, QWidget* pParent)
    : QWidget(pParent), m_document(document), m_concentrators(concentrators) {
    m_pTabs = new QTabBar(this);
    m_pTabs->setObjectName(QString::number(IDC_DATA_TABS));
    m_pTabs->setAccessibleName(QStringLiteral("Koncentratory"));
    m_pTabs->setExpanding(false);
    for (int i = 0; i < m_concentrators.GetCount(); ++i)
        m_pTabs->addTab(QString::fromUtf8(m_concentrators.GetAt(i)->Name()));
    connect(m_pTabs, &QTabBar::currentChanged, this, &CDataView::OnTabChanged);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pTabs);
    pLayout->addStretch();
    setFixedSize(CDialogUnits().Size(FORM_WIDTH, FORM_HEIGHT));
    UpdateTitle();
}

void CDataView::OnTabChanged(int nIndex) {
    m_nSelected = nIndex < 0 ? 0 : nIndex;
    UpdateTitle();
}

void CDataView::UpdateTitle() {
    const CConcentrator* pConcentrator = m_concentrators.GetAt(m_nSelected);
    m_document.SetTitle(pConcentrator ? QString::fromUtf8(pConcentrator->Name()) : QString());
}
