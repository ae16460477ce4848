#pragma once
// Dialog units, the measure in which the program's dialog layouts are given: a quarter of the
// dialog font's average character width across, an eighth of its height down. Converting
// through the font keeps every dialog in proportion whatever the font and the screen scale.

#include <QFont>
#include <QRect>
#include <QSize>

class CDialogUnits {
public:
    // The font of the dialog; by default the application's.
    explicit CDialogUnits(const QFont& font = QFont());

    int X(int nUnits) const;
    int Y(int nUnits) const;
    QRect Rect(int x, int y, int nWidth, int nHeight) const;
    QSize Size(int nWidth, int nHeight) const;

    int BaseX() const { return m_nBaseX; }
    int BaseY() const { return m_nBaseY; }

private:
    int m_nBaseX = 0; // average character width in pixels
    int m_nBaseY = 0; // character height in pixels
};
