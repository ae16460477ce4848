/*
 * Makes a label act as a link. A left-button release and the activation keys both end in Click,
 * which hands the stored address to OpenUrl and then either marks the link visited or shows the
 * reason for the failure. Enter, leave and move events meet in SetOver, which keeps the hover
 * flag. Both flags decide TextColor, and UpdateColor carries that colour into the palette the
 * label paints with.
 */
#include "about/LinkStatic.h"

#include "widgets/MessageBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QUrl>

namespace {

// The reasons the message box gives, by the codes that OpenUrl returns (and those the
// desktop's program starters have always used).
QString ReasonText(int nCode) {
    // OpenUrl itself yields just 2 and 31 of these; the other texts serve callers that pass their
    // own code to OpenErrorText.
    switch (nCode) {
    case 0:
        return QStringLiteral("The operating system is out\nof memory or resources.");
    case 2:
        return QStringLiteral("The specified file was not found.");
    case 3:
        return QStringLiteral("The specified path was not found.");
    case 5:
        return QStringLiteral("The operating system denied\naccess to the specified file.");
    case 8:
        return QStringLiteral("There was not enough memory to complete the operation.");
    case 11:
        return QStringLiteral("The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
    case 26:
        return QStringLiteral("A sharing violation occurred. ");
    case 27:
        return QStringLiteral("The filename association is\nincomplete or invalid.");
    case 28:
        return QStringLiteral("The DDE transaction could not\nbe completed because the request "
                              "timed out.");
    case 29:
        return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral("The DDE transaction could not\nbe completed because other DDE "
                              "transactions\nwere being processed.");
    case 31:
        return QStringLiteral("There is no application associated\nwith the given filename "
                              "extension.");
    case 32:
        return QStringLiteral("The specified dynamic-link library was not found.");
    default:
        return QStringLiteral("Unknown Error (%1) occurred.").arg(nCode);
    }
}

// Click takes a result above 32 as success, so this is the smallest value that counts as one; 32
// still has an error text.
constexpr int OPEN_OK = 33;
constexpr int OPEN_FILE_NOT_FOUND = 2;
constexpr int OPEN_NO_ASSOCIATION = 31;

} // namespace

// The hover colour is read from the palette once, at construction.
CLinkStatic::CLinkStatic(const QString& strText, QWidget* pParent)
    : QLabel(strText, pParent), m_hoverColor(palette().color(QPalette::Highlight)),
      m_strUrl(strText) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
    QFont linkFont = font();
    linkFont.setUnderline(m_bUnderline);
    setFont(linkFont);
    setCursor(Qt::PointingHandCursor);
    // Without tracking, move events would arrive only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(m_strUrl);
    setAccessibleName(strText);
    UpdateColor();
}

void CLinkStatic::SetUrl(const QString& strUrl) {
    m_strUrl = strUrl;
    // A label that already has text keeps it, so a caption can stand for a different address.
    if (text().isEmpty()) {
        setText(strUrl);
        setAccessibleName(strUrl);
    }
    // This follows setText because the fit measures the text now shown.
    FitToText();
    setToolTip(strUrl);
    setAccessibleDescription(strUrl);
}

void CLinkStatic::FitToText() {
    if (!m_bFitToText)
        return;
    const QSize textSize = fontMetrics().size(Qt::TextSingleLine, text());
    const QRect old = geometry();
    QRect fitted(old.topLeft(), textSize);
    // The old rectangle gives the anchor. A control at left 10 and 100 wide, with centred text 60
    // wide, moves to 10 + (100 - 60) / 2 = 30.
    if (alignment() & Qt::AlignHCenter)
        fitted.moveLeft(old.left() + (old.width() - textSize.width()) / 2);
    else if (alignment() & Qt::AlignRight)
        fitted.moveRight(old.right());
    if (alignment() & Qt::AlignVCenter)
        fitted.moveTop(old.top() + (old.height() - textSize.height()) / 2);
    setGeometry(fitted);
}

QColor CLinkStatic::TextColor() const {
    // Hovering takes precedence over the visited colour, which returns when the pointer leaves.
    if (m_bOver)
        return m_hoverColor;
    return m_bVisited ? m_visitedColor : m_linkColor;
}

int CLinkStatic::OpenUrl(const QString& strUrl) {
    const QUrl url = QUrl::fromUserInput(strUrl);
    // Tested first so that a missing file is reported as such, not as a missing association.
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        return OPEN_FILE_NOT_FOUND;
    return QDesktopServices::openUrl(url) ? OPEN_OK : OPEN_NO_ASSOCIATION;
}

QString CLinkStatic::OpenErrorText(int nCode) {
    return QStringLiteral("Unable to open hyperlink:\n\n") + ReasonText(nCode);
}

void CLinkStatic::enterEvent(QEnterEvent* pEvent) {
    QLabel::enterEvent(pEvent);
    SetOver(true);
}

void CLinkStatic::leaveEvent(QEvent* pEvent) {
    QLabel::leaveEvent(pEvent);
    SetOver(false);
}

void CLinkStatic::mouseMoveEvent(QMouseEvent* pEvent) {
    QLabel::mouseMoveEvent(pEvent);
    // While a button is held the label keeps receiving moves from outside its area; this test then
    // ends the hover state.
    SetOver(rect().contains(pEvent->position().toPoint()));
}

void CLinkStatic::mouseReleaseEvent(QMouseEvent* pEvent) {
    QLabel::mouseReleaseEvent(pEvent);
    // Dragging off the label before letting go cancels the click.
    if (pEvent->button() == Qt::LeftButton && rect().contains(pEvent->position().toPoint()))
        Click();
}

void CLinkStatic::keyPressEvent(QKeyEvent* pEvent) {
    switch (pEvent->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Click();
        break;
    default:
        // Other keys go to the base class, so that Escape, for example, can travel on to a dialog.
        QLabel::keyPressEvent(pEvent);
    }
}

void CLinkStatic::paintEvent(QPaintEvent* pEvent) {
    // The text is painted first, so the focus frame lies on top of it.
    QLabel::paintEvent(pEvent);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void CLinkStatic::Click() {
    const int nResult = OpenUrl(m_strUrl);
    // A failed attempt leaves the visited state as it was.
    if (nResult > 32) {
        m_bVisited = true;
        UpdateColor();
        return;
    }
    QApplication::beep();
    ShowWarning(this, OpenErrorText(nResult));
}

void CLinkStatic::SetOver(bool bOver) {
    // Moves arrive in quick succession; palette changes and repaints happen only when the state
    // really changes.
    if (bOver == m_bOver)
        return;
    m_bOver = bOver;
    UpdateColor();
    repaint();
}

void CLinkStatic::UpdateColor() {
    QPalette linkPalette = palette();
    linkPalette.setColor(QPalette::WindowText, TextColor());
    setPalette(linkPalette);
    update();
}
