#include "widgets/DialogUnits.h"

#include <QFontMetrics>
#include <QString>

namespace {

// The average width is taken over the Latin letters, as dialog layouts have always assumed.
const QString AVERAGE_SAMPLE =
    QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

// a * b / c rounded to the nearest whole number.
int Scale(int a, int b, int c) {
    const long long n = static_cast<long long>(a) * b;
    return static_cast<int>(n >= 0 ? (n + c / 2) / c : (n - c / 2) / c);
}

} // namespace

CDialogUnits::CDialogUnits(const QFont& font) : m_font(font) {
    const QFontMetrics metrics(font);
    m_nBaseX = (metrics.horizontalAdvance(AVERAGE_SAMPLE) / 26 + 1) / 2;
    m_nBaseY = metrics.height();
}

void CDialogUnits::FitText(const QString& strText, int nUnits) {
    // A label's text needs a little room beside it, as a static control leaves none.
    if (nUnits <= 0)
        return;
    const int nNeeded = QFontMetrics(m_font).horizontalAdvance(strText) + 2;
    while (X(nUnits) < nNeeded)
        ++m_nBaseX;
}

int CDialogUnits::X(int nUnits) const {
    return Scale(nUnits, m_nBaseX, 4);
}

int CDialogUnits::Y(int nUnits) const {
    return Scale(nUnits, m_nBaseY, 8);
}

QRect CDialogUnits::Rect(int x, int y, int nWidth, int nHeight) const {
    return {X(x), Y(y), X(nWidth), Y(nHeight)};
}

QSize CDialogUnits::Size(int nWidth, int nHeight) const {
    return {X(nWidth), Y(nHeight)};
}
