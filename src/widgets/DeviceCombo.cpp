#include "widgets/DeviceCombo.h"

#include "config/SerialDevices.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QScreen>

#include <algorithm>

namespace {

// A combo box to screen readers: its name is the port's, its value the device.
class CDeviceComboAccessible : public QAccessibleWidget {
public:
    explicit CDeviceComboAccessible(CDeviceCombo* pCombo)
        : QAccessibleWidget(pCombo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return static_cast<QComboBox*>(widget())->currentText();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& strAction) override {
        if (strAction == showMenuAction() || strAction == pressAction())
            static_cast<QComboBox*>(widget())->showPopup();
        else
            QAccessibleWidget::doAction(strAction);
    }
};

QAccessibleInterface* DeviceComboAccessibleFactory(const QString& strClassName, QObject* pObject) {
    // The class has no meta-object of its own: Qt asks for it as a QComboBox.
    if (strClassName != QLatin1String("QComboBox"))
        return nullptr;
    if (auto* pCombo = dynamic_cast<CDeviceCombo*>(pObject))
        return new CDeviceComboAccessible(pCombo);
    return nullptr;
}

} // namespace

CDeviceCombo::CDeviceCombo(QWidget* pParent) : QComboBox(pParent) {
    // Asked before Qt's own factory for combo boxes, which a QApplication made later (as
    // tests do) installs again: the latest factory is asked first.
    QAccessible::removeFactory(DeviceComboAccessibleFactory);
    QAccessible::installFactory(DeviceComboAccessibleFactory);
    // An interface made while QComboBox was being built (an active screen reader asks at
    // once) is Qt's own: dropped, so that the next question gets this box's.
    if (QAccessibleInterface* pAccessible = QAccessible::queryAccessibleInterface(this);
        pAccessible && !dynamic_cast<CDeviceComboAccessible*>(pAccessible))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(pAccessible));

    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // A name longer than the box shows whole on hovering.
    connect(this, &QComboBox::currentTextChanged, this, &QWidget::setToolTip);
    connect(this, &QComboBox::currentTextChanged, this, &CDeviceCombo::FitWidth);
    Refill();
}

void CDeviceCombo::SetAccessibleName(const QString& strName) {
    setAccessibleName(strName);
    lineEdit()->setAccessibleName(strName);
}

void CDeviceCombo::SetMinimumFieldWidth(int nWidth) {
    m_nMinimumWidth = nWidth;
    FitWidth();
}

void CDeviceCombo::showPopup() {
    Refill();
    QComboBox::showPopup();
}

void CDeviceCombo::Refill() {
    const QString strText = currentText();
    clear();
    for (const std::string& strDevice : ListSerialDevices())
        addItem(QString::fromStdString(strDevice));
    setCurrentText(strText);
    // The list may be wider than the box.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 24);
    FitWidth();
}

void CDeviceCombo::FitWidth() {
    int nText = fontMetrics().horizontalAdvance(currentText());
    for (int i = 0; i < count(); ++i)
        nText = std::max(nText, fontMetrics().horizontalAdvance(itemText(i)));
    // The edit's frame and margins and the drop-down button beside the text (no contents
    // length is asked for, so the hint is made of them alone).
    const int nChrome = QComboBox::minimumSizeHint().width();
    int nWidth = std::max(m_nMinimumWidth, nText + nChrome);
    if (const QScreen* pScreen = screen())
        nWidth =
            std::min(nWidth, std::max(m_nMinimumWidth, pScreen->availableSize().width() * 2 / 3));
    setMinimumWidth(nWidth);
}
