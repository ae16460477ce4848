/*
 * Builds a fixed-size about dialog in its constructor: an icon, three text rows, a help link and a
 * close button. Positions are in dialog units converted through the font at construction, so a
 * later font change does not move them. Child widgets belong to the dialog, which deletes them.
 */
#include "about/AboutBox.h"

#include "about/HelpPage.h"
#include "about/LinkStatic.h"
#include "widgets/DialogUnits.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

QLabel* AddText(QWidget* pParent, const QString& strText, const QRect& rect) {
    auto* pLabel = new QLabel(strText, pParent);
    pLabel->setGeometry(rect);
    pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pLabel->setAccessibleName(strText);
    return pLabel;
}

} // namespace

CAboutBox::CAboutBox(QWidget* pParent) : QDialog(pParent) {
    setObjectName(QString::number(IDD_ABOUTBOX));
    setWindowTitle(QStringLiteral("O programie"));
    setAccessibleName(windowTitle());
    const CDialogUnits units(font());
    setFixedSize(units.Size(247, 61));

    QIcon icon = QApplication::windowIcon();
    // With no application icon set, the style's information icon takes its place.
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    auto* pIcon = new QLabel(this);
    const QRect iconRect = units.Rect(10, 10, 20, 20);
    pIcon->setGeometry(iconRect);
    // Dialog units can scale differently across and down, so 20 by 20 may not be square; the
    // shorter side keeps the icon inside the rectangle.
    const int nIconSide = std::min(iconRect.width(), iconRect.height());
    pIcon->setPixmap(icon.pixmap(QSize(nIconSide, nIconSide), devicePixelRatioF()));
    pIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pIcon->setAccessibleName(QStringLiteral("Orvex"));

    // As wide as the box allows: the title is the longest line.
    AddText(this, QStringLiteral("Program obsługi koncentratora Orvex"),
            units.Rect(45, 10, 195, 10));
    AddText(this, QStringLiteral("wersja %1").arg(QStringLiteral(ORVEX_VERSION)),
            units.Rect(45, 20, 110, 10));
    AddText(this, QStringLiteral("© 2026 Meteka"), units.Rect(45, 30, 110, 10));

    m_pLink = new CLinkStatic(QStringLiteral("Pomoc programu Orvex"), this);
    m_pLink->setObjectName(QString::number(IDC_ABOUT_LINK));
    m_pLink->setGeometry(units.Rect(45, 40, 110, 10));

    auto* pClose = new QPushButton(QStringLiteral("Zamknij"), this);
    pClose->setObjectName(QStringLiteral("1"));
    pClose->setAccessibleName(pClose->text());
    // Ends at 190 + 50 = 240, the same right edge as the title's 45 + 195.
    pClose->setGeometry(units.Rect(190, 40, 50, 14));
    pClose->setDefault(true);
    connect(pClose, &QPushButton::clicked, this, &QDialog::accept);
    // Tab goes from the button to the link, though the link was created first.
    setTabOrder(pClose, m_pLink);

    m_pLink->SetUrl(HelpPageUrl().toString());
}
