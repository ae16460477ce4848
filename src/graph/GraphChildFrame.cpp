/*
 * Opens a graph window on a data file and carries out its menu commands. Open loads the document,
 * builds the frame with its view and keeps them only if the settings dialog is confirmed. After
 * that, commands arrive through OnCommand, which passes zooming and settings straight to the view
 * and sends the rest through dialogs for files, printing or statistics. The view does the drawing,
 * exporting and printing; the code here chooses the target and reports failures.
 */
#include "graph/GraphChildFrame.h"

#include "graph/GraphDoc.h"
#include "graph/GraphStatisticsDlg.h"
#include "graph/GraphView.h"
#include "protocol/RecordingContext.h"
#include "ui/Commands.h"
#include "ui/PrintSetup.h"
#include "widgets/MessageBox.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace {

// A new graph window takes this share of the main window's area across and down.
constexpr double INITIAL_SHARE = 0.8;

} // namespace

// The steps run in this order because each needs the one before: the view needs a loaded document,
// and fnPrepare must reach the view before its dialog shows. Until the last line the frame belongs
// to a unique_ptr, so a cancelled dialog destroys it; on success the caller receives the bare
// pointer.
CGraphChildFrame* CGraphChildFrame::Open(const QString& strPath, const Services& services,
                                         const std::function<void(CGraphView&)>& fnPrepare) {
    auto pDocument = std::make_unique<CGraphDoc>();
    if (!pDocument->OnOpenDocument(strPath, services.context, services.fnShowLog))
        return nullptr;
    // Plain new, since make_unique cannot reach the private constructor.
    std::unique_ptr<CGraphChildFrame> pFrame(new CGraphChildFrame(pDocument.release(), services));
    if (fnPrepare)
        fnPrepare(*pFrame->m_pView);
    if (!pFrame->m_pView->EditGraphSettings(services.pDialogParent))
        return nullptr;
    return pFrame.release();
}

// The context is kept by reference and the printer setup by pointer, so both must outlive the
// window; fnShowLog is copied.
CGraphChildFrame::CGraphChildFrame(CGraphDoc* pDocument, const Services& services)
    : CChildFrame(pDocument, IDR_GRAPH), m_context(services.context),
      m_fnShowLog(services.fnShowLog), m_pPrintSetup(services.pPrintSetup) {
    m_pView = new CGraphView(*pDocument, services.store);
    setWidget(m_pView);
    // Focus given to the frame goes on to the view, so that keys reach the graph.
    setFocusProxy(m_pView);
}

// The cast holds because the constructor accepts nothing but a CGraphDoc.
CGraphDoc* CGraphChildFrame::Document() const {
    return static_cast<CGraphDoc*>(GetDocument());
}

// Fractions are cut off: 1001 pixels across give 800.
QSize CGraphChildFrame::InitialSize(const QSize& available) const {
    return QSize(static_cast<int>(available.width() * INITIAL_SHARE),
                 static_cast<int>(available.height() * INITIAL_SHARE));
}

// Lists the same ids as the switch in OnCommand; a new command has to be entered in both.
bool CGraphChildFrame::HandlesCommand(int nId) const {
    return nId == ID_GRAPH_SETTINGS || nId == ID_FILE_PRINT || nId == ID_FILE_PRINT_PREVIEW ||
           nId == ID_GRAPH_ZOOM_IN || nId == ID_GRAPH_ZOOM_OUT || nId == ID_GRAPH_ZOOM_BACK ||
           nId == ID_GRAPH_ZOOM_ALL || nId == ID_GRAPH_STATISTICS || nId == ID_GRAPH_ADD_FILES ||
           nId == ID_GRAPH_EXPORT_PNG || nId == ID_GRAPH_EXPORT_SVG || nId == ID_GRAPH_COPY;
}

// Only zooming back depends on the view's state. Ids that HandlesCommand refuses also get true
// here, so this answer alone does not mean that a command belongs to the window.
bool CGraphChildFrame::IsCommandEnabled(int nId) const {
    return nId != ID_GRAPH_ZOOM_BACK || m_pView->CanZoomBack();
}

void CGraphChildFrame::OnCommand(int nId) {
    switch (nId) {
    case ID_GRAPH_SETTINGS:
        m_pView->EditGraphSettings();
        break;
    case ID_FILE_PRINT:
        PrintGraph(*this, false);
        break;
    case ID_FILE_PRINT_PREVIEW:
        PrintGraph(*this, true);
        break;
    case ID_GRAPH_ZOOM_IN:
        m_pView->ZoomSteps(1);
        break;
    case ID_GRAPH_ZOOM_OUT:
        m_pView->ZoomSteps(-1);
        break;
    case ID_GRAPH_ZOOM_BACK:
        m_pView->ZoomBack();
        break;
    case ID_GRAPH_ZOOM_ALL:
        m_pView->ZoomWholeFile();
        break;
    case ID_GRAPH_STATISTICS:
        ShowGraphStatistics(*this);
        break;
    case ID_GRAPH_ADD_FILES:
        AddFilesToGraph();
        break;
    case ID_GRAPH_EXPORT_PNG:
        ExportGraph(false);
        break;
    case ID_GRAPH_EXPORT_SVG:
        ExportGraph(true);
        break;
    case ID_GRAPH_COPY:
        CopyGraph();
        break;
    default:
        break;
    }
}

// The text is composed once, at the call. The returned pointer is valid only until the user closes
// the window, which deletes it.
CGraphStatisticsDlg* ShowGraphStatistics(CGraphChildFrame& frame) {
    // A window of its own beside the graph: it can stay open while the graph is looked at.
    auto* pDialog = new CGraphStatisticsDlg(frame.View()->StatisticsText(), &frame);
    pDialog->setAttribute(Qt::WA_DeleteOnClose);
    pDialog->show();
    return pDialog;
}

void CGraphChildFrame::AddFilesToGraph() {
    QFileDialog dialog(this, QString::fromUtf8(GRAPH_ADD_FILES_TITLE),
                       QString::fromStdString(m_context.GetDataPath()));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(
        {QStringLiteral("Plik danych Orvex (*.dat)"), QStringLiteral("Wszystkie pliki (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    AddFiles(dialog.selectedFiles());
}

// All or nothing: with room for two more files, a choice of three adds none of them.
void CGraphChildFrame::AddFiles(const QStringList& paths) {
    const int nRoom = GRAPH_MAX_FILES - static_cast<int>(m_pView->Files().size());
    if (paths.size() > nRoom) {
        ShowWarning(this, QString::fromUtf8(GRAPH_MSG_TOO_MANY_FILES).arg(GRAPH_MAX_FILES));
        return;
    }
    m_pView->AddFiles(paths, m_context, m_fnShowLog);
}

void CGraphChildFrame::ExportGraph(bool bSvg) {
    QFileDialog dialog(this,
                       QString::fromUtf8(bSvg ? GRAPH_EXPORT_SVG_TITLE : GRAPH_EXPORT_PNG_TITLE),
                       QString::fromStdString(m_context.GetDataPath()));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Appended when the user types a name without an extension.
    dialog.setDefaultSuffix(bSvg ? QStringLiteral("svg") : QStringLiteral("png"));
    dialog.setNameFilters(
        {bSvg ? QStringLiteral("Rysunek SVG (*.svg)") : QStringLiteral("Obraz PNG (*.png)"),
         QStringLiteral("Wszystkie pliki (*)")});
    // Proposes the title without its last extension: "a.b.dat" becomes "a.b".
    dialog.selectFile(QFileInfo(Document()->GetTitle()).completeBaseName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ExportGraphTo(dialog.selectedFiles().constFirst(), bSvg);
}

// bSvg alone chooses the format, whatever extension the path has. A failure is shown here and also
// returned, so the caller need not report it again.
bool CGraphChildFrame::ExportGraphTo(const QString& strPath, bool bSvg) {
    const bool bWritten = bSvg ? m_pView->ExportSvg(strPath) : m_pView->ExportPng(strPath);
    if (!bWritten)
        ShowError(this, QString::fromUtf8(GRAPH_MSG_EXPORT_FAILED).arg(strPath));
    return bWritten;
}

void CGraphChildFrame::CopyGraph() {
    QGuiApplication::clipboard()->setImage(m_pView->GraphImage());
}

// The printer outlives this call and may be shared with the rest of the program, so the document
// name and page range are set anew each time, before either the preview or the dialog uses them.
void PrintGraph(CGraphChildFrame& frame, bool bPreview) {
    QPrinter& printer = frame.Printer();
    printer.setDocName(frame.Document()->GetTitle());
    // One page: the print dialog offers nothing else.
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(1, 1);
    CGraphView& view = *frame.View();
    if (bPreview) {
        // The preview's callback drops PrintPage's result, so a failed page brings no message from
        // here.
        ShowPrintPreview(printer, &frame, [&view](QPrinter& page) { view.PrintPage(page); });
        return;
    }
    QPrintDialog dialog(&printer, &frame);
    dialog.setMinMax(1, 1);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    // PrintPage runs only after the dialog is accepted; cancelling prints nothing and shows no
    // error.
    if (dialog.exec() == QDialog::Accepted && !view.PrintPage(printer))
        ShowError(&frame, QString::fromUtf8(PRINT_MSG_FAILED));
}
