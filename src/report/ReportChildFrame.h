#pragma once
// The report window: the table of a report document (CReportView) in a frame with the
// report menu (131), fitted to the table's columns, with the export and print commands. An
// export is written on a thread of its own while a bar under the table shows how far it has
// got, with "Anuluj" to stop it (the old file then stays as it was); the window goes on
// answering meanwhile.
//
// User-interface thread only.

#include "ui/DocTemplate.h"
#include "ui/PrintSetup.h"

#include <QPrinter>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

class CReportDoc;
class CReportExportJob;
class CReportModel;
class IRecordingContext;
class QProgressBar;
class QPushButton;
class QTimer;

// The table: one row per shown record, rows selectable, columns as wide as the report's texts.
// Ctrl+C copies the selected rows as an export writes them (TAB between the texts, decimal
// commas), one line each.
class CReportView : public QTableView {
    Q_OBJECT
public:
    CReportView(const CReportDoc& document, QWidget* pParent = nullptr);

    CReportModel* Model() const { return m_pModel; }
    // The rows selected, top to bottom.
    std::vector<int> SelectedRows() const;
    // The width the table needs to show every column whole, and the height it needs for its
    // header and nRows rows.
    int NeededWidth() const;
    int NeededHeight(int nRows) const;
    // The selected rows as Ctrl+C puts them on the clipboard.
    QString SelectedRowsText() const;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    const CReportDoc& m_document;
    CReportModel* m_pModel = nullptr;
};

class CReportChildFrame : public CChildFrame {
    Q_OBJECT
public:
    // What a report window needs of the program: the data folder and the event log, and a way
    // to show the event log at once.
    struct Services {
        IRecordingContext& context;
        std::function<void()> fnShowLog;
        CPrintSetup* pPrintSetup = nullptr; // the program's printer; null: one of its own
    };

    // Null when the file cannot be read (already reported).
    static CReportChildFrame* Open(const QString& strPath, const Services& services);

    CReportView* View() const { return m_pView; }
    CReportDoc* Document() const;
    QPrinter& Printer() { return PrinterFor(m_services.pPrintSetup, m_pOwnPrinter); }

    ~CReportChildFrame() override;

    bool HandlesCommand(int nId) const override;
    bool IsCommandEnabled(int nId) const override;
    void OnCommand(int nId) override;
    // As wide as the columns, as high as the rows (at least a useful number of them, at most
    // four fifths of the visible area).
    QSize InitialSize(const QSize& available) const override;

    // "Zapis raportu do pliku" (32793): the two dialogs, then the export starts. Disabled
    // while one runs.
    void ExportReport();
    bool IsExporting() const { return m_pExport != nullptr; }
    // Stops the export that runs ("Anuluj").
    void CancelExport();
    // The bar that shows an export's progress, and its "Anuluj".
    QProgressBar* ExportProgress() const { return m_pProgress; }
    QPushButton* ExportCancelButton() const { return m_pCancel; }

private:
    CReportChildFrame(CReportDoc* pDocument, const Services& services);

    // Shows how far the export has got; at its end reports a failure.
    void OnExportTimer();

    Services m_services;
    std::unique_ptr<QPrinter> m_pOwnPrinter;
    CReportView* m_pView = nullptr;
    QWidget* m_pExportBar = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QPushButton* m_pCancel = nullptr;
    QTimer* m_pExportTimer = nullptr;
    std::unique_ptr<CReportExportJob> m_pExport; // the export running, if any
};
