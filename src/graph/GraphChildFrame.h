#pragma once
// The graph window: the graph of one .dat file (CGraphView) in a frame with the graph menu
// (130), opened by "Nowy wykres" after the settings dialog was confirmed, with the commands
// "Ustawienia wykresu", print and print preview, adding files to the graph, and exporting
// the graph as PNG or SVG or copying it. A graph prints on one page; the print dialog's file
// printer saves it as PDF.
//
// User-interface thread only.

#include "ui/DocTemplate.h"
#include "ui/PrintSetup.h"

#include <QPrinter>
#include <QStringList>

#include <functional>
#include <memory>

class CGraphDoc;
class CGraphStatisticsDlg;
class CGraphView;
class CIniFile;
class IRecordingContext;

inline constexpr const char* GRAPH_ADD_FILES_TITLE = "Wykres: dodaj pliki danych Orvex";
inline constexpr const char* GRAPH_EXPORT_PNG_TITLE = "Eksport wykresu do pliku PNG";
inline constexpr const char* GRAPH_EXPORT_SVG_TITLE = "Eksport wykresu do pliku SVG";
// "%1" is the largest number of files in one graph.
inline constexpr const char* GRAPH_MSG_TOO_MANY_FILES =
    "Wykres może pokazać najwyżej %1 plików jednocześnie.";
// "%1" is the file's path.
inline constexpr const char* GRAPH_MSG_EXPORT_FAILED = "Błąd zapisu pliku: %1";

class CGraphChildFrame : public CChildFrame {
    Q_OBJECT
public:
    // What a graph window needs of the program: the event log (and a way to show it at once)
    // for a file that cannot be read, the configuration store holding the graph settings,
    // and the window the first settings dialog stands over.
    struct Services {
        IRecordingContext& context;
        std::function<void()> fnShowLog;
        CIniFile& store;
        QWidget* pDialogParent = nullptr;
        CPrintSetup* pPrintSetup = nullptr; // the program's printer; null: one of its own
    };

    // Null when the file cannot be read (already reported) or the settings dialog was
    // cancelled. fnPrepare, when given, runs on the new view before its dialog.
    static CGraphChildFrame* Open(const QString& strPath, const Services& services,
                                  const std::function<void(CGraphView&)>& fnPrepare = {});

    CGraphView* View() const { return m_pView; }
    QPrinter& Printer() { return PrinterFor(m_pPrintSetup, m_pOwnPrinter); }
    CGraphDoc* Document() const;

    bool HandlesCommand(int nId) const override;
    bool IsCommandEnabled(int nId) const override;
    void OnCommand(int nId) override;
    // Four fifths of the visible area across and down.
    QSize InitialSize(const QSize& available) const override;

    // "Dodaj pliki do wykresu": the data files chosen (several at once) join the graph; more
    // than the graph can tell apart are refused with a message.
    void AddFilesToGraph();
    // Adds the files as that command does once they are chosen.
    void AddFiles(const QStringList& paths);
    // "Eksport wykresu do PNG/SVG": the shown graph into a file chosen by the user;
    // "Kopiuj wykres": its picture to the clipboard.
    void ExportGraph(bool bSvg);
    bool ExportGraphTo(const QString& strPath, bool bSvg);
    void CopyGraph();

private:
    CGraphChildFrame(CGraphDoc* pDocument, const Services& services);

    IRecordingContext& m_context;
    std::function<void()> m_fnShowLog;
    CGraphView* m_pView = nullptr;
    CPrintSetup* m_pPrintSetup = nullptr;
    std::unique_ptr<QPrinter> m_pOwnPrinter;
};

// The "Statystyka" window of what the window's graph shows (deleted when closed).
CGraphStatisticsDlg* ShowGraphStatistics(CGraphChildFrame& frame);

// The print dialog and printing, or the preview, of the window's graph on one page.
void PrintGraph(CGraphChildFrame& frame, bool bPreview);
