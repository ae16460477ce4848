/*
 * Shows modal message boxes: each public function chooses an icon and buttons and passes them to
 * Show, which blocks until the user closes the box.
 */
#include "widgets/MessageBox.h"

#include <QMessageBox>

namespace {

QMessageBox::StandardButton Show(QWidget* pParent, QMessageBox::Icon icon, const QString& strText,
                                 QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton) {
    // The program's messages keep the CR LF line ends of their texts; the box and a screen
    // reader are given plain lines.
    QString strLines = strText;
    // The pairs go first, so that CR LF leaves one line break; the removal then drops any CR
    // standing alone, as in "a\r\nb\rc", which becomes "a\nbc".
    strLines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).remove(QLatin1Char('\r'));
    QMessageBox box(icon, QString::fromUtf8(MB_TITLE), strLines, buttons, pParent);
    box.setDefaultButton(defaultButton);
    box.setAccessibleName(strLines);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

void ShowError(QWidget* pParent, const QString& strText) {
    Show(pParent, QMessageBox::Critical, strText, QMessageBox::Ok, QMessageBox::Ok);
}

void ShowWarning(QWidget* pParent, const QString& strText) {
    Show(pParent, QMessageBox::Warning, strText, QMessageBox::Ok, QMessageBox::Ok);
}

void ShowInformation(QWidget* pParent, const QString& strText) {
    Show(pParent, QMessageBox::Information, strText, QMessageBox::Ok, QMessageBox::Ok);
}

void ShowPlain(QWidget* pParent, const QString& strText) {
    Show(pParent, QMessageBox::NoIcon, strText, QMessageBox::Ok, QMessageBox::Ok);
}

bool AskYesNo(QWidget* pParent, const QString& strText) {
    // Only a chosen Yes gives true: Esc or closing the box returns No, its one button with the No
    // role.
    return Show(pParent, QMessageBox::Information, strText, QMessageBox::Yes | QMessageBox::No,
                QMessageBox::No) == QMessageBox::Yes;
}
