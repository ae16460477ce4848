#pragma once
// The graph benchmarks' file: 5,000,000 one-minute records (nine and a half years, the logging
// mode changed and the probe absent about every seventy days), made once per process, and a
// shown view of 1920x1080 over it, drawn offscreen.
#include "GraphDatFile.h"
#include "RecordingContextFake.h"
#include "TestFiles.h"
#include "config/IniFile.h"
#include "graph/GraphDoc.h"
#include "graph/GraphSettingsDlg.h"
#include "graph/GraphView.h"

#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

inline constexpr int GRAPH_BENCH_RECORDS = 5000000;
inline constexpr std::int32_t GRAPH_BENCH_FIRST_TIME = 1500000000;

class CBenchGraph {
public:
    CBenchGraph() {
        const std::string strPath = m_folder / "Hala - We01.dat";
        WriteBytes(strPath, GraphDatBytes(GRAPH_BENCH_RECORDS, GRAPH_BENCH_FIRST_TIME, 60, 100000));
        CRecordingContextFake context;
        m_bLoaded = m_document.OnOpenDocument(QString::fromStdString(strPath), context, [] {}) &&
                    m_document.Table().GetCount() == GRAPH_BENCH_RECORDS;
        m_store.Open(m_folder / "orvexcfg.ini", false, true, true, false);
    }

    // A shown view of 1920x1080 whose settings dialog is answered by fnDialog.
    std::unique_ptr<CGraphView> View(std::function<void(GraphDialogValues&)> fnDialog) {
        auto pView = std::make_unique<CGraphView>(m_document, m_store);
        pView->SetDialogRunner([fnDialog](CGraphSettingsDlg& dialog) {
            fnDialog(dialog.m_values);
            return true;
        });
        pView->resize(1920 + 2 * pView->frameWidth(),
                      1080 + 2 * pView->frameWidth() +
                          pView->horizontalScrollBar()->sizeHint().height());
        pView->show();
        return pView;
    }

    bool Loaded() const { return m_bLoaded; }
    CGraphDoc& Document() { return m_document; }
    const CDatTable& Table() const { return m_document.Table(); }
    std::int64_t LastTime() const {
        return m_document.Table().GetRecord(GRAPH_BENCH_RECORDS - 1).time;
    }

private:
    CTempFolder m_folder;
    CGraphDoc m_document;
    CIniFile m_store{4};
    bool m_bLoaded = false;
};

// One file for the whole process: making it takes seconds.
inline CBenchGraph& Graph() {
    static CBenchGraph s_graph;
    return s_graph;
}

// Draws the view as the window system would ask it to (into a pixmap of the view's size).
inline void Paint(CGraphView& view) {
    benchmark::DoNotOptimize(view.viewport()->grab().cacheKey());
}
