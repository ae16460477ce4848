#include "ui/HelpWindow.h"

#include "about/HelpPage.h"
#include "widgets/DialogUnits.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

CHelpWindow::CHelpWindow(QWidget* pParent) : QDialog(pParent) {
    setWindowTitle(QStringLiteral("Orvex - pomoc"));
    // A window of its own beside the program, not in front of it.
    setModal(false);
    m_pBrowser = new QTextBrowser(this);
    m_pBrowser->setAccessibleName(QStringLiteral("Pomoc"));
    m_pBrowser->setOpenExternalLinks(true);
    // Long paths in the examples break where they must, so that a narrow window (a small
    // screen at 2x) never scrolls sideways.
    m_pBrowser->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_pBrowser->setSource(QUrl(QStringLiteral("qrc") + QString::fromLatin1(HELP_PAGE_RESOURCE)));

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* pClose = pButtons->button(QDialogButtonBox::Close);
    pClose->setText(QStringLiteral("Zamknij"));
    pClose->setObjectName(QStringLiteral("1"));
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pBrowser);
    pLayout->addWidget(pButtons);
    resize(CDialogUnits().Size(300, 260));
}
