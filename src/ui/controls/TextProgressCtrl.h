#pragma once
// A progress bar painted by the program: a bar and, centred on it, the caption and the percent,
// drawn in one colour over the bar and in another over the empty part.

#include <QColor>
#include <QFrame>
#include <QString>

// Used on the user-interface thread only; a worker thread hands its changes over with
// QMetaObject::invokeMethod(pCtrl, ..., Qt::QueuedConnection).
//
// It redraws only when what it shows changes: SetPos when the width of the filled part in
// pixels changes (at once), SetCaption when the text changes. The colour and range setters
// never redraw; their effect shows at the next redraw. Qt's double buffering stands for an
// off-screen picture, so frequent updates do not flicker.
//
// The frame is QFrame's (none by default; the live window asks for a border). The accessible
// name is the text shown, unless the owner sets one.
class CTextProgressCtrl : public QFrame {
    Q_OBJECT
public:
    explicit CTextProgressCtrl(QWidget* pParent = nullptr);

    void SetRange(int nLower, int nUpper);
    int Lower() const { return m_nLower; }
    int Upper() const { return m_nUpper; }
    // Returns the previous position.
    int SetPos(int nPos);
    int GetPos() const { return m_nPos; }
    void SetBarColor(const QColor& color);
    QColor BarColor() const { return m_barColor; }
    // The colour of the text over the empty part.
    void SetTextColor(const QColor& color);
    QColor TextColor() const { return m_textColor; }
    void SetCaption(const QString& strCaption);
    QString Caption() const { return m_strCaption; }
    void SetShowText(bool bShow);

    // The caption, a space and the whole percent ("Odczyt 37%"; " 37%" without a caption).
    QString DisplayText() const;
    // The number of paints so far, for tests of the redraw rule.
    int PaintCount() const { return m_nPaintCount; }

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    int BarWidth(int nClientWidth) const;
    int Percent() const;
    void NotifyAccessibility(bool bValueChanged);

    int m_nPos = 0;
    int m_nUpper = 100;
    int m_nLower = 0;
    QString m_strCaption;
    bool m_bShowText = true;
    int m_nLastWidth = -1; // -1 makes the next SetPos redraw
    QColor m_barColor;
    QColor m_bkColor;
    QColor m_textColor;    // over the empty part
    QColor m_barTextColor; // over the bar
    int m_nPaintCount = 0;
};
