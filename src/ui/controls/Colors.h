#pragma once
// Colours as the program keeps them: COLORREF words (0x00BBGGRR) in the core and in
// orvexcfg.ini, QColor in the widgets, and the system colours taken from the palette.

#include <QApplication>
#include <QColor>
#include <QPalette>

#include <cstdint>

inline QColor ColorFromColorRef(std::uint32_t colorRef) {
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

inline std::uint32_t ColorRefFromColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return std::uint32_t(rgb.red()) | std::uint32_t(rgb.green()) << 8 |
           std::uint32_t(rgb.blue()) << 16;
}

// A system colour as the application palette holds it at the moment of the call: Button for the
// button face, ButtonText, Highlight and Base for the window background.
inline QColor SysColor(QPalette::ColorRole role) {
    return QApplication::palette().color(QPalette::Active, role);
}
