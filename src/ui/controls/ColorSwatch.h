#pragma once
// A field that shows one colour; clicking it (or Space while it has the focus) lets the user
// pick another in the colour dialog.

#include <QAbstractButton>
#include <QColor>

#include <cstdint>

// Used on the user-interface thread only. It has no text: the owner gives it an accessible name
// (the label of the value it colours); its accessible description is the colour.
class CColorSwatch : public QAbstractButton {
    Q_OBJECT
public:
    // Black until SetColor.
    explicit CColorSwatch(QWidget* pParent = nullptr);

    void SetColor(const QColor& color);
    QColor GetColor() const { return m_color; }

    QSize sizeHint() const override;

signals:
    // The user chose a colour in the dialog (not emitted by SetColor).
    void ColorChosen(const QColor& color);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    void PickColor();

    QColor m_color{0, 0, 0};
};

// Data exchange between a dialog's colour variable and its swatch, found by its number as
// objectName: bSave copies the swatch's colour into the variable, otherwise the swatch takes
// the variable's colour. False (and nothing changes) when the dialog has no swatch of that
// number. The second form keeps the colour as a COLORREF word (0x00BBGGRR).
bool DDX_ColorSwatch(bool bSave, QWidget& dialog, int nId, QColor& color);
bool DDX_ColorSwatch(bool bSave, QWidget& dialog, int nId, std::uint32_t& colorRef);
