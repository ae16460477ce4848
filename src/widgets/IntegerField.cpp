/*
 * Reads an integer from an edit, refusing text that is no int (empty or too large included) or
 * lies outside the inclusive range.
 */
#include "widgets/IntegerField.h"

#include "widgets/MessageBox.h"

#include <QLineEdit>

bool ReadIntegerField(QWidget* pDialog, QLineEdit* pEdit, int nMin, int nMax, int& nValue) {
    bool bInteger = false;
    const int nRead = pEdit->text().trimmed().toInt(&bInteger);
    QString strRefusal;
    if (!bInteger)
        strRefusal = QStringLiteral("Please enter an integer.");
    else if (nRead < nMin || nRead > nMax)
        strRefusal =
            QStringLiteral("Please enter an integer between %1 and %2.").arg(nMin).arg(nMax);
    if (!strRefusal.isEmpty()) {
        ShowWarning(pDialog, strRefusal);
        pEdit->setFocus();
        pEdit->selectAll();
        return false;
    }
    // Written only on success, so a refusal leaves the caller's value alone.
    nValue = nRead;
    return true;
}
