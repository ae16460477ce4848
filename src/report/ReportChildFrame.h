#pragma once
// The report window: the table of a report document (CReportView) in a frame with the
// report menu (131), fitted to the table's columns, with the export and print commands.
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
class CReportModel;
class IRecordingContext;

// The table: one row per shown record, rows selectable, columns as wide as the report's texts.
class CReportView : public QTableView {
    Q_OBJECT
public:
    CReportView(const CReportDoc& document, QWidget* pParent = nullptr);

    CReportModel* Model() const { return m_pModel; }
    // The rows selected, top to bottom.
    std::vector<int> SelectedRows() const;
    // The width the table needs to show every column whole.
    int NeededWidth() const;

private:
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

    bool HandlesCommand(int nId) const override;
    void OnCommand(int nId) override;

    // "Zapis raportu do pliku" (32793).
    void ExportReport();

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    CReportChildFrame(CReportDoc* pDocument, const Services& services);

    Services m_services;
    std::unique_ptr<QPrinter> m_pOwnPrinter;
    CReportView* m_pView = nullptr;
    bool m_bSizeKnown = false;
};
