#pragma once
// The device field of a port in the configuration dialog: an editable list of the serial
// devices of this machine, read again each time it opens, so that an adapter plugged in while
// the dialog is open can be chosen at once. It is wide enough for the long stable names
// (/dev/serial/by-id/...) and shows the whole current name in its tooltip.
//
// Screen readers know it by its accessible name (for example "Urządzenie COM3") with the
// device as its value; Qt's own combo box would be named by its text on Linux.
//
// User-interface thread only.

#include <QComboBox>

class CDeviceCombo : public QComboBox {
public:
    explicit CDeviceCombo(QWidget* pParent = nullptr);

    // Names the box and its edit field alike.
    void SetAccessibleName(const QString& strName);

    // The width below which the box is never made, from the dialog's layout.
    void SetMinimumFieldWidth(int nWidth);

    void showPopup() override;

private:
    void Refill();
    // At least the given minimum, and as wide as the longest name offered or shown, within
    // two thirds of the screen.
    void FitWidth();

    int m_nMinimumWidth = 0;
};
