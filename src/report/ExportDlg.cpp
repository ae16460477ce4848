/*
 * Builds a fixed-size dialog with two pairs of radio buttons and turns the choice into two numbers
 * for the caller. The constructor places everything in dialog units, presets the choice and
 * removes the button row's container. The public members are updated from the buttons in accept,
 * so the caller reads them after exec() returns Accepted.
 */
#include "report/ExportDlg.h"

#include "widgets/DialogButtons.h"
#include "widgets/DialogUnits.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

CExportDlg::CExportDlg(bool bRowsSelected, QWidget* pParent) : QDialog(pParent) {
    setObjectName(QString::number(IDD_EXPORT));
    setWindowTitle(QStringLiteral("Zapis raportu do pliku"));
    const CDialogUnits du(font());
    // The radios are children of the dialog, not of the boxes, so x and y count from the dialog's
    // corner. The QButtonGroup keeps the two pairs apart; without it all four would exclude one
    // another.
    auto radio = [this, &du](const char* pszText, int nId, int x, int y, QButtonGroup& group) {
        auto* pRadio = new QRadioButton(QString::fromUtf8(pszText), this);
        pRadio->setObjectName(QString::number(nId));
        pRadio->move(du.X(x), du.Y(y));
        pRadio->adjustSize();
        group.addButton(pRadio);
        return pRadio;
    };
    auto box = [this, &du](const char* pszTitle, int y) {
        auto* pGroup = new QGroupBox(QString::fromUtf8(pszTitle), this);
        pGroup->setGeometry(du.Rect(5, y, 100, 50));
        return pGroup;
    };
    // Made before the radios, so that these lie above the boxes. The first box spans 5 to 55 and
    // holds the radios at 20 and 35.
    box("Zakres rekordów", 5);
    box("Separator pola dziesiętnego", 60);
    auto* pRange = new QButtonGroup(this);
    auto* pDecimal = new QButtonGroup(this);
    m_pAll = radio("Wszystkie rekordy", IDC_EXPORT_ALL, 15, 20, *pRange);
    m_pSelected = radio("Zaznaczone rekordy", IDC_EXPORT_SELECTED, 15, 35, *pRange);
    m_pComma = radio("przecinek", IDC_EXPORT_COMMA, 15, 75, *pDecimal);
    m_pPoint = radio("kropka", IDC_EXPORT_POINT, 15, 90, *pDecimal);

    // Selected rows are the default choice whenever there are any.
    m_nRange = bRowsSelected ? 1 : 0;
    (m_nRange == 1 ? m_pSelected : m_pAll)->setChecked(true);
    m_pComma->setChecked(true);
    // Without a selection there is nothing to choose between.
    m_pAll->setEnabled(bRowsSelected);
    m_pSelected->setEnabled(bRowsSelected);

    const DialogButtons buttons = MakeOkCancelButtons(*this);
    // The buttons must belong to the dialog before pRow is deleted, so that they outlive it.
    buttons.pOk->setParent(this);
    buttons.pCancel->setParent(this);
    buttons.pOk->setGeometry(du.Rect(129, 7, 50, 14));
    buttons.pCancel->setGeometry(du.Rect(129, 24, 50, 14));
    delete buttons.pRow;
    setFixedSize(du.Size(186, 121));
}

void CExportDlg::accept() {
    m_nRange = m_pSelected->isChecked() ? 1 : 0;
    m_nDecimal = m_pPoint->isChecked() ? 1 : 0;
    QDialog::accept();
}
