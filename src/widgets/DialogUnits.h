#pragma once
// Dialog units, the measure in which the program's dialog layouts are given: a quarter of the
// dialog font's average character width across, an eighth of its height down. Converting
// through the font keeps every dialog in proportion whatever the font and the screen scale.

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

class CDialogUnits {
public:
    // The font of the dialog; by default the application's.
    explicit CDialogUnits(const QFont& font = QFont());

    // Widens the horizontal unit, when needed, until strText fits nUnits across in the
    // dialog font: a font wider than the layouts were drawn for then widens the whole layout
    // in proportion instead of cutting its labels.
    void FitText(const QString& strText, int nUnits);

    int X(int nUnits) const;
    int Y(int nUnits) const;
    QRect Rect(int x, int y, int nWidth, int nHeight) const;
    QSize Size(int nWidth, int nHeight) const;

    int BaseX() const { return m_nBaseX; }
    int BaseY() const { return m_nBaseY; }

private:
    QFont m_font;
    int m_nBaseX = 0; // average character width in pixels
    int m_nBaseY = 0; // character height in pixels
};
