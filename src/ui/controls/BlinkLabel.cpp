/*
 * Paints a label whose text and background each have a plain colour and a pair of blink colours. A
 * phase of 0 or 1 for each part picks from its pair, and one timer flips the phases of the parts
 * that blink. The setters change this state and mostly ask for a redraw; paintEvent then reads it
 * through CurrentTextColor and CurrentBkColor.
 */
#include "ui/controls/BlinkLabel.h"

#include "ui/controls/Colors.h"

#include <QPainter>
#include <QTimerEvent>

namespace {

// Values 0, 1 and 2 are taken by the named speeds, so they cannot be periods; 750, for example,
// passes through as 750 ms.
int BlinkPeriodOfSpeed(int nSpeed) {
    switch (nSpeed) {
    case CBlinkLabel::BLINK_SLOW:
        return 2000;
    case CBlinkLabel::BLINK_NORMAL:
        return 1000;
    case CBlinkLabel::BLINK_FAST:
        return 500;
    default:
        return nSpeed;
    }
}

} // namespace

// Both phases start with the plain colour, so a blink switched on before its colours are set shows
// no change. The initialisers rely on each plain colour being declared before its pair.
CBlinkLabel::CBlinkLabel(QWidget* pParent)
    : QLabel(pParent),
      m_textColor(SysColor(QPalette::ButtonText)), m_textBlinkColors{m_textColor, m_textColor},
      m_bkColor(SysColor(QPalette::Button)), m_bkBlinkColors{m_bkColor, m_bkColor} {
    // The text is drawn as it is, as a static control does: no markup, no mnemonics.
    setTextFormat(Qt::PlainText);
    // Every pixel is painted here, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CBlinkLabel::SetTextColor(const QColor& color) {
    m_textColor = color.isValid() ? color : SysColor(QPalette::ButtonText);
    update();
}

void CBlinkLabel::SetBkColor(const QColor& color) {
    m_bkColor = color.isValid() ? color : SysColor(QPalette::Button);
    update();
}

void CBlinkLabel::SetTextBlinkColors(const QColor& phase0, const QColor& phase1) {
    m_textBlinkColors[0] = phase0;
    m_textBlinkColors[1] = phase1;
}

void CBlinkLabel::SetBkBlinkColors(const QColor& phase0, const QColor& phase1) {
    m_bkBlinkColors[0] = phase0;
    m_bkBlinkColors[1] = phase1;
    update();
}

void CBlinkLabel::SetTextBlink(bool bOn, int nSpeed) {
    const bool bWasOn = m_bTextBlink;
    m_nTextPhase = 0;
    m_bTextBlink = bOn;
    RestartBlinkTimer(bOn, nSpeed);
    // A blink that stops would otherwise leave its last phase on screen until something else
    // redraws the label.
    if (bWasOn && !bOn)
        update();
}

void CBlinkLabel::SetBkBlink(bool bOn, int nSpeed) {
    const bool bWasOn = m_bBkBlink;
    m_nBkPhase = 0;
    m_bBkBlink = bOn;
    RestartBlinkTimer(bOn, nSpeed);
    if (bWasOn && !bOn)
        update();
}

// Starting replaces the running period: text at BLINK_SLOW followed by background at BLINK_FAST
// leaves both flipping every 500 ms.
void CBlinkLabel::RestartBlinkTimer(bool bOn, int nSpeed) {
    m_blinkTimer.stop();
    if (!bOn)
        return;
    m_nBlinkPeriod = BlinkPeriodOfSpeed(nSpeed);
    m_blinkTimer.start(m_nBlinkPeriod, this);
}

QColor CBlinkLabel::CurrentTextColor() const {
    return m_bTextBlink ? m_textBlinkColors[m_nTextPhase] : m_textColor;
}

QColor CBlinkLabel::CurrentBkColor() const {
    return m_bBkBlink ? m_bkBlinkColors[m_nBkPhase] : m_bkColor;
}

// The order matters: the background covers the whole widget, then come the frame and the text on
// top.
void CBlinkLabel::paintEvent(QPaintEvent* /*pEvent*/) {
    QPainter painter(this);
    painter.fillRect(rect(), CurrentBkColor());
    drawFrame(&painter);
    painter.setPen(CurrentTextColor());
    const int nMargin = margin();
    // contentsRect() already leaves out the frame, so only the margin is taken off: 100 x 20 with
    // a margin of 2 gives 96 x 16 for the text.
    const QRect textRect = contentsRect().adjusted(nMargin, nMargin, -nMargin, -nMargin);
    const int nFlags =
        int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : int(Qt::TextSingleLine));
    painter.drawText(textRect, nFlags, text());
}

void CBlinkLabel::timerEvent(QTimerEvent* pEvent) {
    // Timers other than the blink timer belong to QLabel.
    if (pEvent->timerId() != m_blinkTimer.timerId()) {
        QLabel::timerEvent(pEvent);
        return;
    }
    // The phase indexes a two-colour array, so it must stay 0 or 1; XOR with 1 keeps it there. A
    // part that does not blink keeps phase 0.
    if (m_bTextBlink)
        m_nTextPhase ^= 1;
    if (m_bBkBlink)
        m_nBkPhase ^= 1;
    if (m_bTextBlink || m_bBkBlink)
        update();
}
