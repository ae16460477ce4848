#pragma once
// A static text with its own text and background colours, each of which can blink between two
// colours on one shared timer.

#include <QBasicTimer>
#include <QColor>
#include <QLabel>

// Used on the user-interface thread only. The text shown is also the accessible name unless the
// owner sets one with setAccessibleName().
class CBlinkLabel : public QLabel {
    Q_OBJECT
public:
    // Blink speeds of SetTextBlink and SetBkBlink; any other value is a period in milliseconds.
    enum : int { BLINK_SLOW = 0, BLINK_NORMAL = 1, BLINK_FAST = 2 };

    explicit CBlinkLabel(QWidget* pParent = nullptr);

    // An invalid colour (the default) stands for the system button text or button face colour,
    // read at the call. Both redraw.
    void SetTextColor(const QColor& color = QColor());
    void SetBkColor(const QColor& color = QColor());
    // The text blink colours take effect at the next redraw; the background ones redraw at once.
    void SetTextBlinkColors(const QColor& phase0, const QColor& phase1);
    void SetBkBlinkColors(const QColor& phase0, const QColor& phase1);
    // Each call stops the one blink timer, resets its part's phase to 0 and, when bOn is set,
    // starts the timer again with the period of nSpeed: the later call's period is the one that
    // runs, for both parts.
    void SetTextBlink(bool bOn, int nSpeed);
    void SetBkBlink(bool bOn, int nSpeed);

    // The colours the next paint uses.
    QColor CurrentTextColor() const;
    QColor CurrentBkColor() const;
    // The running blink timer: its id (0 when none runs) and its period in milliseconds.
    int BlinkTimerId() const { return m_blinkTimer.timerId(); }
    int BlinkPeriod() const { return m_blinkTimer.isActive() ? m_nBlinkPeriod : 0; }
    bool IsTextBlinking() const { return m_bTextBlink; }
    bool IsBkBlinking() const { return m_bBkBlink; }

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void timerEvent(QTimerEvent* pEvent) override;

private:
    void RestartBlinkTimer(bool bOn, int nSpeed);

    QBasicTimer m_blinkTimer;
    int m_nBlinkPeriod = 0;

    QColor m_textColor;
    QColor m_textBlinkColors[2];
    bool m_bTextBlink = false;
    int m_nTextPhase = 0;

    QColor m_bkColor;
    QColor m_bkBlinkColors[2];
    bool m_bBkBlink = false;
    int m_nBkPhase = 0;
};
