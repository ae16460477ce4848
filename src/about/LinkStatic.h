#pragma once
// A text drawn like a link in a web browser: blue and underlined, in the highlight colour
// while the pointer is over it, purple once it has been opened; the hand cursor and the
// address as its tooltip. A click (or Space or Enter when it has the focus) opens the
// address with the desktop's own program for it; when that fails the user hears a beep and
// reads why in a message box.
//
// User-interface thread only.

#include <QColor>
#include <QLabel>
#include <QString>

class CLinkStatic : public QLabel {
    Q_OBJECT
public:
    // Colour references 0x00EE0000 and 0x008B1A55 (byte order 0x00BBGGRR).
    static constexpr QRgb LINK_COLOR = 0xFF0000EE;
    static constexpr QRgb VISITED_COLOR = 0xFF551A8B;

    // Until SetUrl gives another address, the text is the address.
    explicit CLinkStatic(const QString& strText = QString(), QWidget* pParent = nullptr);

    // Stores the address, shows it when the control has no text of its own, fits the control
    // to its text and makes the address the tooltip.
    void SetUrl(const QString& strUrl);
    const QString& GetUrl() const { return m_strUrl; }

    // Resizes the control to its text in the link font, keeping the left edge (the centre
    // with Qt::AlignHCenter, the right edge with Qt::AlignRight) and the top (the centre
    // with Qt::AlignVCenter). Only while fitting is on (it is at first).
    void FitToText();
    void SetFitToText(bool bFit) { m_bFitToText = bFit; }

    bool IsOver() const { return m_bOver; }
    bool IsVisited() const { return m_bVisited; }
    // The colour the text is drawn in now.
    QColor TextColor() const;

    // Opens an address with the desktop's program for it. Returns a number above 32 on
    // success, otherwise a code of OpenErrorText: 2 when the address names a local file that
    // does not exist, 31 when no program took the address.
    static int OpenUrl(const QString& strUrl);
    // "Unable to open hyperlink:" and the reason for a code of OpenUrl.
    static QString OpenErrorText(int nCode);

protected:
    void enterEvent(QEnterEvent* pEvent) override;
    void leaveEvent(QEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;

private:
    void Click();
    void SetOver(bool bOver);
    void UpdateColor();

    QColor m_linkColor{LINK_COLOR};
    QColor m_visitedColor{VISITED_COLOR};
    QColor m_hoverColor;
    bool m_bOver = false;
    bool m_bVisited = false;
    bool m_bUnderline = true;
    bool m_bFitToText = true;
    QString m_strUrl;
};
