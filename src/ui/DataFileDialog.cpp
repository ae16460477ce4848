/*
 * Runs a modal file-open dialog and returns the one path picked, or an empty string when it was
 * cancelled or nothing was selected.
 */
#include "ui/DataFileDialog.h"

#include <QFileDialog>
#include <QStringList>

QString ChooseDataFile(QWidget* pParent, const QString& strTitle, const QString& strFolder) {
    QFileDialog dialog(pParent, strTitle, strFolder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(
        {QStringLiteral("Plik danych Orvex (*.dat)"), QStringLiteral("Wszystkie pliki (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
