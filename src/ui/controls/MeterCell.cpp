/*
 * Drives a blinking label as a measurement cell with a normal, an alarm and a blank state. The
 * look is kept in members, which ApplyLook hands to the base class, so a blanked cell can get it
 * back. New text goes through SetText, also from Format and Enable, which keeps the accessible
 * name in step with the screen.
 */
#include "ui/controls/MeterCell.h"

#include "ui/controls/Colors.h"

#include <cstdarg>
#include <cstdio>

CMeterCell::CMeterCell(QWidget* pParent) : CBlinkLabel(pParent) {
    ApplyLook();
}

void CMeterCell::ApplyLook() {
    SetTextColor(m_normalText);
    SetBkColor(m_normalBk);
    SetTextBlinkColors(m_blinkText0, m_blinkText1);
    SetBkBlinkColors(m_blinkBk0, m_blinkBk1);
}

void CMeterCell::SetFieldName(const QString& strName) {
    m_strFieldName = strName;
    UpdateAccessibleName();
}

void CMeterCell::SetText(const QString& strText) {
    // An unchanged value returns early, so repeated updates cause no redraw and no new
    // announcement.
    if (strText == text())
        return;
    setText(strText);
    UpdateAccessibleName();
}

void CMeterCell::UpdateAccessibleName() {
    if (m_strFieldName.isEmpty())
        return;
    const QString strShown = text().trimmed();
    setAccessibleName(strShown.isEmpty() ? m_strFieldName
                                         : m_strFieldName + QStringLiteral(": ") + strShown);
}

void CMeterCell::SetTips(const QString& strNormal, const QString& strAlarm) {
    m_strNormalTip = strNormal;
    // Only a null alarm text falls back to the normal one; an empty but non-null text means no
    // tooltip during an alarm.
    m_strAlarmTip = strAlarm.isNull() ? strNormal : strAlarm;
    UpdateTip();
}

void CMeterCell::UpdateTip() {
    setToolTip(m_bAlarm ? m_strAlarmTip : m_strNormalTip);
}

void CMeterCell::SetAlarm(bool bAlarm) {
    if (bAlarm == m_bAlarm)
        return;
    m_bAlarm = bAlarm;
    SetTextBlink(bAlarm, BLINK_FAST);
    // The second call restarts the shared timer with the same period, and both phases are 0 by
    // then, so text and background flip together.
    SetBkBlink(bAlarm, BLINK_FAST);
    UpdateTip();
}

void CMeterCell::Enable(bool bEnable) {
    // The cell's own enabled state, whatever its parents' is.
    const bool bEnabled = !testAttribute(Qt::WA_ForceDisabled);
    if (bEnable) {
        if (bEnabled)
            return;
        ApplyLook();
        setEnabled(true);
    } else {
        if (!bEnabled)
            return;
        SetText(QString());
        // The alarm must end here, as the blink colours would otherwise hide the system colours
        // set next.
        SetAlarm(false);
        SetTextColor();
        SetBkColor();
        setEnabled(false);
    }
}

void CMeterCell::SetStatusStyle(bool bStatus) {
    if (!bStatus) {
        Enable(false);
        return;
    }
    const QColor red(255, 0, 0);
    const QColor face = SysColor(QPalette::Button);
    m_normalText = red;
    m_normalBk = face;
    m_blinkText0 = red;
    m_blinkBk0 = face;
    // In phase 1 the text has the colour of its background, so in an alarm it disappears and
    // returns.
    m_blinkText1 = face;
    m_blinkBk1 = face;
    // Needed for a cell that is already enabled, where Enable(true) returns without applying the
    // look.
    ApplyLook();
    Enable(true);
}

void CMeterCell::Format(const char* pszFormat, ...) {
    char szText[256];
    va_list args;
    va_start(args, pszFormat);
    // Longer output is cut at 255 bytes plus the terminating zero, so letters that take two bytes
    // in UTF-8 leave room for fewer characters.
    std::vsnprintf(szText, sizeof szText, pszFormat, args);
    va_end(args);
    SetText(QString::fromUtf8(szText));
}
