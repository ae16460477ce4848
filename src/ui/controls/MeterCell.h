#pragma once
// The value cell of the live data window: yellow text on black, blinking white and maroon on red
// and maroon while in alarm, a tooltip with a normal and an alarm text, and a blank state in the
// system colours.
//
// A screen reader hears what the cell shows in its accessible name, "field: text" (for example
// "Wejście 2, T [°C]: 21.5"), and the field alone while the cell is blank. The name carries
// the value because Qt shows a label to AT-SPI as a label with no text or value interface of
// its own, and screen readers speak a label's name; every change of it is announced.

#include "ui/controls/BlinkLabel.h"

// Used on the user-interface thread only. A cell is either enabled without alarm (its look),
// enabled in alarm (blinking every 500 ms) or disabled (empty, system colours).
class CMeterCell : public CBlinkLabel {
    Q_OBJECT
public:
    // The cell starts enabled, in its look and without a tooltip.
    explicit CMeterCell(QWidget* pParent = nullptr);

    // What the cell shows, for its accessible name; without it the text alone is the name.
    void SetFieldName(const QString& strName);
    // Shows the text (leading and trailing blanks stay on screen, not in the accessible
    // name). Use it instead of setText, which leaves the accessible name behind.
    void SetText(const QString& strText);

    // A null alarm text means the normal text. The tooltip follows the alarm state.
    void SetTips(const QString& strNormal, const QString& strAlarm = QString());
    // Starts or stops the blinking; nothing when the state does not change, so a blinking cell
    // keeps its phase.
    void SetAlarm(bool bAlarm);
    bool IsAlarm() const { return m_bAlarm; }
    // Enabling a blank cell restores its look; blanking empties it, ends its alarm, gives it the
    // system button colours and disables it. Each does nothing when already in that state.
    void Enable(bool bEnable);
    // Set: red text on the button face colour from now on, then enabled. Clear: Enable(false).
    void SetStatusStyle(bool bStatus);
    // printf formatting into a text of at most 255 characters (UTF-8), which the cell shows.
    void Format(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));

private:
    void ApplyLook();
    void UpdateTip();
    void UpdateAccessibleName();

    bool m_bAlarm = false;
    QColor m_normalText{255, 255, 0};
    QColor m_normalBk{0, 0, 0};
    QColor m_blinkText0{255, 255, 255};
    QColor m_blinkBk0{255, 0, 0};
    QColor m_blinkText1{128, 0, 0};
    QColor m_blinkBk1{128, 0, 0};
    QString m_strFieldName;
    QString m_strNormalTip;
    QString m_strAlarmTip;
};
