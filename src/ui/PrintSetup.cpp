/*
 * Makes printers on demand and runs the page setup and preview dialogs on them. A window gets its
 * printer through PrinterFor, either the shared one or its own, and passes it to ShowPrintPreview
 * with a function that draws the pages.
 */
#include "ui/PrintSetup.h"

#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

CPrintSetup::CPrintSetup() = default;
CPrintSetup::~CPrintSetup() = default;

QPrinter& CPrintSetup::Printer() {
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_pPrinter;
}

void CPrintSetup::Run(QWidget* pParent) {
    // The dialog writes accepted settings into the printer itself, so the result of exec() need
    // not be looked at.
    QPageSetupDialog dialog(&Printer(), pParent);
    dialog.setWindowTitle(QStringLiteral("Ustawienia wydruku"));
    dialog.exec();
}

QPrinter& PrinterFor(CPrintSetup* pSetup, std::unique_ptr<QPrinter>& pOwn) {
    if (pSetup)
        return pSetup->Printer();
    if (!pOwn)
        pOwn = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *pOwn;
}

void ShowPrintPreview(QPrinter& printer, QWidget* pParent,
                      const std::function<void(QPrinter&)>& fnPaint) {
    QPrintPreviewDialog preview(&printer, pParent);
    preview.setWindowTitle(QStringLiteral("Podgląd wydruku"));
    // The preview may ask for the pages again, for instance after a change of paper, so fnPaint
    // must be repeatable. Capturing it by reference holds because exec() returns only after the
    // preview closes.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
                     [&fnPaint](QPrinter* pDevice) { fnPaint(*pDevice); });
    preview.exec();
}
