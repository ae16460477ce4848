/*
 * Shows one colour as a filled button and exchanges it with dialog variables. A click runs
 * PickColor, which stores an accepted choice through SetColor and then announces it with
 * ColorChosen. The COLORREF form of DDX_ColorSwatch converts and leaves the exchange to the QColor
 * form.
 */
#include "ui/controls/ColorSwatch.h"

#include "ui/controls/Colors.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionFocusRect>

CColorSwatch::CColorSwatch(QWidget* pParent) : QAbstractButton(pParent) {
    // paintEvent fills the whole rectangle, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleDescription(m_color.name());
    connect(this, &QAbstractButton::clicked, this, &CColorSwatch::PickColor);
}

void CColorSwatch::SetColor(const QColor& color) {
    m_color = color.toRgb();
    // The description is the colour as "#rrggbb", for example "#ff0000" for red, and must follow
    // each change of m_color.
    setAccessibleDescription(m_color.name());
    update();
}

// Three times as wide as high, scaled with the font: a font height of 16 gives 48 x 16.
QSize CColorSwatch::sizeHint() const {
    const int nHeight = fontMetrics().height();
    return QSize(nHeight * 3, nHeight);
}

void CColorSwatch::PickColor() {
    // Qt's own dialog rather than the desktop's: the same dialog on every desktop, with basic
    // and custom colours, in the program's language.
    QColorDialog dialog(m_color, this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The colour is stored before the signal, so a slot that calls GetColor() already sees the new
    // one.
    SetColor(dialog.selectedColor());
    emit ColorChosen(m_color);
}

void CColorSwatch::paintEvent(QPaintEvent* /*pEvent*/) {
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // The style is told the colour beneath the focus frame, so that it can choose a frame that
        // stands out.
        option.backgroundColor = m_color;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

bool DDX_ColorSwatch(bool bSave, QWidget& dialog, int nId, QColor& color) {
    // The search goes through nested children too; number 1050 matches the objectName "1050".
    auto* pSwatch = dialog.findChild<CColorSwatch*>(QString::number(nId));
    if (!pSwatch)
        return false;
    if (bSave)
        color = pSwatch->GetColor();
    else
        pSwatch->SetColor(color);
    return true;
}

bool DDX_ColorSwatch(bool bSave, QWidget& dialog, int nId, std::uint32_t& colorRef) {
    QColor color = ColorFromColorRef(colorRef);
    if (!DDX_ColorSwatch(bSave, dialog, nId, color))
        return false;
    // This runs in both directions. When loading, the colour comes back unchanged except that the
    // top byte of the word is cleared: 0x010000FF becomes 0x000000FF, red.
    colorRef = ColorRefFromColor(color);
    return true;
}
