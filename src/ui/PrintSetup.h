#pragma once
// The printer the program's windows print with: one for the whole program, so that what the
// user chose in "Ustawienia wydruku..." or in a print dialog (the printer, the paper, the
// orientation) holds for the next print, in a graph or a report window alike.
//
// User-interface thread only.

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

inline constexpr const char* PRINT_MSG_FAILED =
    "Nie udało się rozpocząć wydruku: drukarka lub plik są niedostępne.";

class CPrintSetup {
public:
    CPrintSetup();
    ~CPrintSetup();
    CPrintSetup(const CPrintSetup&) = delete;
    CPrintSetup& operator=(const CPrintSetup&) = delete;

    // Made at high resolution on first use.
    QPrinter& Printer();

    // "Ustawienia wydruku...": the page setup dialog on that printer.
    void Run(QWidget* pParent);

private:
    std::unique_ptr<QPrinter> m_pPrinter;
};

// The printer of setup, or, without one (a window made on its own, as tests make them), a
// printer of the window's own kept in pOwn.
QPrinter& PrinterFor(CPrintSetup* pSetup, std::unique_ptr<QPrinter>& pOwn);

// "Podgląd wydruku": the pages fnPaint draws on printer, in the preview window.
void ShowPrintPreview(QPrinter& printer, QWidget* pParent,
                      const std::function<void(QPrinter&)>& fnPaint);
