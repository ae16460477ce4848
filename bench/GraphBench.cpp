// The graph window on a .dat file of 5,000,000 one-minute records (nine and a half years, the
// logging mode changed and the probe absent about every seventy days), its view 1920x1080:
// the first drawing once the window is set in the settings dialog (the curves' envelope
// built from every record), also in a window just opened, a repaint without a change, and one page
// step in the paged mode (only the records of the new window visited). Draws offscreen. Also: the
// first drawing of four such files in one graph, and a graph following its file as records are
// appended.
#include "BenchSupport.h"
#include "GraphBenchFile.h"
#include "GraphDatFile.h"
#include "RecordingContextFake.h"
#include "TestFiles.h"
#include "config/IniFile.h"
#include "graph/GraphBlocks.h"
#include "graph/GraphDoc.h"
#include "graph/GraphSettingsDlg.h"
#include "graph/GraphView.h"

#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

constexpr int RECORD_COUNT = GRAPH_BENCH_RECORDS;
constexpr std::int32_t FIRST_TIME = GRAPH_BENCH_FIRST_TIME;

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

// The file's summary in blocks alone, which a window just opened makes before its first
// drawing.
void BM_GraphBlocks5M(benchmark::State& state) {
    BenchApp();
    for (auto _ : state)
        benchmark::DoNotOptimize(CGraphBlocks(Graph().Table()).Count());
}
BENCHMARK(BM_GraphBlocks5M)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// Times the first drawing of a window just opened (with timing paused); closing it is not
// timed.
void TimeFirstDrawing(benchmark::State& state, std::unique_ptr<CGraphView> pView) {
    state.ResumeTiming();
    pView->EditGraphSettings();
    Paint(*pView);
    state.PauseTiming();
    pView.reset();
    state.ResumeTiming();
}

// The same in a window just opened, which also summarises the file in blocks first.
void BM_GraphFirstDrawingNewView5M(benchmark::State& state) {
    BenchApp();
    if (!Graph().Loaded())
        state.SkipWithError("the file did not load");
    for (auto _ : state) {
        state.PauseTiming();
        auto pView = Graph().View([](GraphDialogValues& values) {
            values.mode = TIME_FROM_TO;
            values.from = FIRST_TIME;
            values.to = Graph().LastTime();
        });
        TimeFirstDrawing(state, std::move(pView));
    }
}
BENCHMARK(BM_GraphFirstDrawingNewView5M)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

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

// Four files of 5,000,000 records in one graph (the window's own and three added, each a
// day later than the one before), mode 0 over all of them: the first drawing.
void BM_GraphFirstDrawing4Files5M(benchmark::State& state) {
    BenchApp();
    if (!Graph().Loaded())
        state.SkipWithError("the file did not load");
    static CTempFolder s_folder;
    QStringList added;
    for (int f = 1; f < 4; ++f) {
        const std::string strPath = s_folder / ("Hala - We0" + std::to_string(f + 1) + ".dat");
        WriteBytes(strPath, GraphDatBytes(RECORD_COUNT, FIRST_TIME + f * 86400, 60, 100000));
        added << QString::fromStdString(strPath);
    }
    // Each time in a window just opened, the files loaded beforehand: the drawing summarises
    // each file in blocks too.
    std::int64_t last = 0;
    std::size_t nFiles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto pView = Graph().View([&](GraphDialogValues& values) {
            values.mode = TIME_FROM_TO;
            values.from = FIRST_TIME;
            values.to = last;
        });
        CRecordingContextFake context;
        if (pView->AddFiles(added, context, {}) != 3) {
            state.SkipWithError("the added files did not load");
            break;
        }
        for (const GraphFile& file : pView->Files())
            last = std::max<std::int64_t>(last,
                                          file.pTable->GetRecord(file.pTable->GetCount() - 1).time);
        nFiles = pView->Files().size();
        TimeFirstDrawing(state, std::move(pView));
    }
    state.counters["files"] = static_cast<double>(nFiles);
}
BENCHMARK(BM_GraphFirstDrawing4Files5M)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// A graph of a file of 5,000,000 records being recorded, mode 0 over the whole file and the
// week after it: three records appended at a time are taken in (the file looked at, the
// records read, the curves extended); the repaint that shows them is timed apart.
void BM_GraphFollowAppend5M(benchmark::State& state) {
    BenchApp();
    CTempFolder folder;
    const std::string strPath = folder / "Hala - We01 (PC).dat";
    const std::string bytes = GraphDatBytes(RECORD_COUNT + 2000000, FIRST_TIME, 60, 100000);
    const std::size_t nLoaded = static_cast<std::size_t>(RECORD_COUNT) * DAT_RECORD_SIZE;
    WriteBytes(strPath, std::string_view(bytes).substr(0, nLoaded));
    CGraphDoc document;
    CRecordingContextFake context;
    if (!document.OnOpenDocument(QString::fromStdString(strPath), context, [] {}))
        state.SkipWithError("the file did not load");
    CIniFile store(4);
    store.Open(folder / "orvexcfg.ini", false, true, true, false);
    CGraphView view(document, store);
    const std::int64_t last = document.Table().GetRecord(RECORD_COUNT - 1).time;
    view.SetDialogRunner([last](CGraphSettingsDlg& dialog) {
        dialog.m_values.mode = TIME_FROM_TO;
        dialog.m_values.from = FIRST_TIME;
        dialog.m_values.to = last + 7 * 86400;
        return true;
    });
    view.resize(1920, 1100);
    view.show();
    view.EditGraphSettings();
    Paint(view);
    const int fd = open(strPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    std::size_t nAt = nLoaded;
    constexpr std::size_t APPENDED = 3 * DAT_RECORD_SIZE;
    // As the recorder appends: one write() a record.
    const auto fnAppend = [&] {
        for (std::size_t n = 0; n < APPENDED; n += DAT_RECORD_SIZE)
            benchmark::DoNotOptimize(write(fd, bytes.data() + nAt + n, DAT_RECORD_SIZE));
        nAt += APPENDED;
    };
    // The first append makes room for an eighth more records (a copy of the table, once per
    // 625,000 records appended), timed on its own.
    fnAppend();
    const auto start = std::chrono::steady_clock::now();
    view.FollowFiles();
    state.counters["first_append_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    Paint(view);
    // Timed: taking the records in. The repaint that shows them (the whole picture drawn
    // again from the kept curves) is timed apart.
    double repaintMs = 0;
    int nRepaints = 0;
    for (auto _ : state) {
        if (nAt + APPENDED > bytes.size())
            break;
        state.PauseTiming();
        fnAppend();
        state.ResumeTiming();
        view.FollowFiles();
        state.PauseTiming();
        const auto paintStart = std::chrono::steady_clock::now();
        Paint(view);
        repaintMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - paintStart)
                .count();
        ++nRepaints;
        state.ResumeTiming();
    }
    state.counters["repaint_ms"] = nRepaints > 0 ? repaintMs / nRepaints : 0.0;
    close(fd);
    state.counters["records"] = document.Table().GetCount();
    state.counters["window_moved"] = view.TimeState().rangeStart != FIRST_TIME;
}
BENCHMARK(BM_GraphFollowAppend5M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

} // namespace
