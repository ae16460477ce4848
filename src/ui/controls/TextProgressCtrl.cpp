/*
 * Paints a progress bar with its text in two colours and tells accessibility clients when its
 * value or name changes. SetPos turns the position into a width in pixels through ScaleFraction
 * and repaints when that differs from the width it last saw; paintEvent works the width out afresh
 * from the same fields. The percent in the text comes from the same arithmetic with a scale of
 * 100. The accessible object keeps no copy of the state but reads the control whenever it is
 * asked.
 */
#include "ui/controls/TextProgressCtrl.h"

#include "ui/controls/Colors.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>
#include <cstdint>

namespace {

// Screen readers see the control as a progress bar with its value and the text it shows.
class CTextProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit CTextProgressAccessible(CTextProgressCtrl* pCtrl)
        : QAccessibleWidget(pCtrl, QAccessible::ProgressBar) {}

    QString text(QAccessible::Text t) const override {
        // A name set by the owner is left to the base class. The shown text is trimmed because
        // without a caption it begins with a space.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return Ctrl()->DisplayText().trimmed();
        if (t == QAccessible::Value)
            return QString::number(Ctrl()->GetPos());
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The value interface is a second base class at its own address, so the cast has to come
        // before the pointer turns into void*.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return Ctrl()->GetPos(); }
    void setCurrentValue(const QVariant& /*value*/) override {} // shown, not edited
    QVariant maximumValue() const override { return Ctrl()->Upper(); }
    QVariant minimumValue() const override { return Ctrl()->Lower(); }
    QVariant minimumStepSize() const override { return 0; }

private:
    CTextProgressCtrl* Ctrl() const { return static_cast<CTextProgressCtrl*>(widget()); }
};

QAccessibleInterface* TextProgressAccessibleFactory(const QString& strClassName, QObject* pObject) {
    // Null lets Qt go on to its other factories. The class name is what makes the static_cast
    // valid.
    if (strClassName == QLatin1String("CTextProgressCtrl") && pObject && pObject->isWidgetType())
        return new CTextProgressAccessible(static_cast<CTextProgressCtrl*>(pObject));
    return nullptr;
}

// Exact integer arithmetic for (position - lower) / (upper - lower) times a whole number,
// truncated toward zero: a double fraction would show 57 of 100 as 56%.
int ScaleFraction(int nPos, int nLower, int nUpper, int nScale) {
    // An empty or reversed range counts as 0, which also keeps the divisor below above zero.
    if (nLower >= nUpper)
        return 0;
    // Multiplied before dividing: 57 of 100 at scale 100 is 5700 / 100 = 57. The result is not
    // clamped: position 150 of 100 at 200 pixels gives 300.
    return int(std::int64_t(nScale) * (std::int64_t(nPos) - nLower) /
               (std::int64_t(nUpper) - nLower));
}

} // namespace

CTextProgressCtrl::CTextProgressCtrl(QWidget* pParent)
    : QFrame(pParent), m_barColor(SysColor(QPalette::Highlight)),
      m_bkColor(SysColor(QPalette::Base)), m_textColor(SysColor(QPalette::Highlight)),
      m_barTextColor(SysColor(QPalette::Base)) {
    // A static local is initialised once, so the factory is installed with the first control and
    // not again for later ones.
    static const bool bFactoryInstalled = [] {
        QAccessible::installFactory(TextProgressAccessibleFactory);
        return true;
    }();
    (void)bFactoryInstalled;
    // The whole client area is painted each time, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTextProgressCtrl::SetRange(int nLower, int nUpper) {
    m_nLower = nLower;
    m_nUpper = nUpper;
    // An empty range paints nothing; the parent then shows through instead of stale pixels.
    setAttribute(Qt::WA_OpaquePaintEvent, m_nLower < m_nUpper);
}

int CTextProgressCtrl::SetPos(int nPos) {
    // The position is stored first because BarWidth reads it. At 200 pixels and a range of 0 to
    // 1000, positions 5 to 9 all give width 1, so moving among them repaints nothing.
    const int nPrevious = m_nPos;
    m_nPos = nPos;
    const int nWidth = BarWidth(contentsRect().width());
    if (nWidth != m_nLastWidth) {
        m_nLastWidth = nWidth;
        repaint();
    }
    // Announced even when no pixel changed, since the accessible value is the exact position.
    if (nPos != nPrevious)
        NotifyAccessibility(true);
    return nPrevious;
}

void CTextProgressCtrl::SetBarColor(const QColor& color) {
    m_barColor = color;
}

void CTextProgressCtrl::SetTextColor(const QColor& color) {
    m_textColor = color;
}

void CTextProgressCtrl::SetCaption(const QString& strCaption) {
    if (strCaption == m_strCaption)
        return;
    m_strCaption = strCaption;
    // Only schedules a paint, so several changes in a row are drawn once, unlike the immediate
    // repaint in SetPos.
    update();
    NotifyAccessibility(false);
}

void CTextProgressCtrl::SetShowText(bool bShow) {
    if (bShow == m_bShowText)
        return;
    m_bShowText = bShow;
    update();
}

int CTextProgressCtrl::BarWidth(int nClientWidth) const {
    return ScaleFraction(m_nPos, m_nLower, m_nUpper, nClientWidth);
}

int CTextProgressCtrl::Percent() const {
    return ScaleFraction(m_nPos, m_nLower, m_nUpper, 100);
}

QString CTextProgressCtrl::DisplayText() const {
    return QStringLiteral("%1 %2%").arg(m_strCaption).arg(Percent());
}

void CTextProgressCtrl::NotifyAccessibility(bool bValueChanged) {
    if (!QAccessible::isActive())
        return;
    if (bValueChanged) {
        QAccessibleValueChangeEvent event(this, m_nPos);
        QAccessible::updateAccessibility(&event);
    }
    // The name may hold the percent, so it is announced after a new value as well as after a new
    // caption.
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void CTextProgressCtrl::paintEvent(QPaintEvent* /*pEvent*/) {
    // Counted before the early return, so paints of an empty range are included.
    ++m_nPaintCount;
    if (m_nLower >= m_nUpper)
        return;

    QPainter painter(this);
    drawFrame(&painter);
    const QRect client = contentsRect();
    // A position outside the range gives an empty or a full bar.
    const int nBar = std::clamp(BarWidth(client.width()), 0, client.width());
    const QRect bar(client.left(), client.top(), nBar, client.height());
    const QRect rest(client.left() + nBar, client.top(), client.width() - nBar, client.height());
    painter.fillRect(bar, m_barColor);
    painter.fillRect(rest, m_bkColor);

    if (!m_bShowText)
        return;
    const QString strText = DisplayText();
    const int nFlags = Qt::AlignCenter | Qt::TextSingleLine;
    // The same text is drawn twice at the same place, each time clipped to one part, so a letter
    // lying across the bar's edge changes colour within itself.
    painter.setClipRect(bar);
    painter.setPen(m_barTextColor);
    painter.drawText(client, nFlags, strText);
    painter.setClipRect(rest);
    painter.setPen(m_textColor);
    painter.drawText(client, nFlags, strText);
}

void CTextProgressCtrl::resizeEvent(QResizeEvent* pEvent) {
    QFrame::resizeEvent(pEvent);
    m_nLastWidth = -1;
}
