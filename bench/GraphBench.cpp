// The graph window on a .dat file of 5,000,000 one-minute records (nine and a half years, the
// logging mode changed and the probe absent about every seventy days), its view 1920x1080:
// the first drawing once the window is set in the settings dialog (the curves' envelope
// built from every record), a repaint without a change, and one page step in the paged mode
// (only the records of the new window visited). Draws offscreen.
#include "BenchSupport.h"
#include "GraphDatFile.h"
#include "RecordingContextFake.h"
#include "TestFiles.h"
#include "config/IniFile.h"
#include "graph/GraphDoc.h"
#include "graph/GraphSettingsDlg.h"
#include "graph/GraphView.h"

#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int RECORD_COUNT = 5000000;
constexpr std::int32_t FIRST_TIME = 1500000000;

class CBenchGraph {
public:
    CBenchGraph() {
        const std::string strPath = m_folder / "Hala - We01.dat";
        WriteBytes(strPath, GraphDatBytes(RECORD_COUNT, FIRST_TIME, 60, 100000));
        CRecordingContextFake context;
        m_bLoaded = m_document.OnOpenDocument(QString::fromStdString(strPath), context, [] {}) &&
                    m_document.Table().GetCount() == RECORD_COUNT;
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
    std::int64_t LastTime() const { return m_document.Table().GetRecord(RECORD_COUNT - 1).time; }

private:
    CTempFolder m_folder;
    CGraphDoc m_document;
    CIniFile m_store{4};
    bool m_bLoaded = false;
};

CBenchGraph& Graph() {
    static CBenchGraph s_graph;
    return s_graph;
}

// Draws the view as the window system would ask it to (into a pixmap of the view's size).
void Paint(CGraphView& view) {
    benchmark::DoNotOptimize(view.viewport()->grab().cacheKey());
}

void BM_GraphFirstDrawing5M(benchmark::State& state) {
    BenchApp();
    if (!Graph().Loaded())
        state.SkipWithError("the file did not load");
    // Mode 0 over the whole file, the window's end moved by a second each time so that
    // every drawing is a first one.
    int nTurn = 0;
    auto pView = Graph().View([&nTurn](GraphDialogValues& values) {
        values.mode = TIME_FROM_TO;
        values.from = FIRST_TIME;
        values.to = Graph().LastTime() + nTurn++ % 2;
    });
    for (auto _ : state) {
        pView->EditGraphSettings();
        Paint(*pView);
    }
    state.counters["viewport_width"] = pView->viewport()->width();
    std::size_t nPoints = 0;
    for (const GraphRun& run : pView->Painter().Runs())
        nPoints += run.points.size();
    state.counters["kept_points"] = static_cast<double>(nPoints);
}
BENCHMARK(BM_GraphFirstDrawing5M)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_GraphRepaint5M(benchmark::State& state) {
    BenchApp();
    auto pView = Graph().View([](GraphDialogValues& values) {
        values.mode = TIME_FROM_TO;
        values.from = FIRST_TIME;
        values.to = Graph().LastTime();
    });
    pView->EditGraphSettings();
    Paint(*pView);
    for (auto _ : state)
        Paint(*pView);
}
BENCHMARK(BM_GraphRepaint5M)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// Paging by one window in the paged mode (ten minutes per time label), from the start on.
void BM_GraphPageStep5M(benchmark::State& state) {
    BenchApp();
    auto pView = Graph().View([](GraphDialogValues& values) {
        values.mode = TIME_FROM_PAGED;
        values.from = FIRST_TIME;
    });
    pView->EditGraphSettings();
    Paint(*pView);
    for (auto _ : state) {
        if (!pView->ScrollBy(GSR_PAGE_RIGHT))
            pView->ScrollBy(GSR_TOP);
        Paint(*pView);
    }
    state.counters["span_s"] = static_cast<double>(pView->Span());
}
BENCHMARK(BM_GraphPageStep5M)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace
