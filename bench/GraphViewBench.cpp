// The graph window's cursor read-out and zoom on a .dat file of 5,000,000 one-minute records
// (as in GraphBench), its view 1920x1080, drawn offscreen: the record lookup of one cursor
// move alone and with the read-out strip and the repaint, and one zoom step in (half the
// window around an instant) and out (back to the whole file), each with its repaint.
#include "BenchSupport.h"
#include "GraphBenchFile.h"
#include "GraphDatFile.h"
#include "RecordingContextFake.h"
#include "TestFiles.h"
#include "config/IniFile.h"
#include "graph/GraphDoc.h"
#include "graph/GraphReadout.h"
#include "graph/GraphSettingsDlg.h"
#include "graph/GraphView.h"

#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr std::int32_t FIRST_TIME = GRAPH_BENCH_FIRST_TIME;

// A shown view over the whole file.
std::unique_ptr<CGraphView> WholeFileView() {
    auto pView = Graph().View([](GraphDialogValues& values) {
        values.mode = TIME_FROM_TO;
        values.from = FIRST_TIME;
        values.to = Graph().LastTime();
    });
    pView->EditGraphSettings();
    return pView;
}

// Instants spread over the whole file, the same for every run.
std::int64_t RandomInstant(std::mt19937& random) {
    return FIRST_TIME + static_cast<std::int64_t>(random() % (Graph().LastTime() - FIRST_TIME));
}

void BM_GraphReadoutLookup5M(benchmark::State& state) {
    BenchApp();
    if (!Graph().Loaded())
        state.SkipWithError("the file did not load");
    std::mt19937 random(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(GraphNearestRecord(Graph().Table(), RandomInstant(random),
                                                    FIRST_TIME, Graph().LastTime()));
}
BENCHMARK(BM_GraphReadoutLookup5M)->Unit(benchmark::kMicrosecond);

// A mouse move over the plot: the lookup, the read-out strip's text and the repaint.
void BM_GraphCursorMove5M(benchmark::State& state) {
    BenchApp();
    auto pView = WholeFileView();
    Paint(*pView);
    std::mt19937 random(2);
    for (auto _ : state) {
        pView->SetCursorAt(RandomInstant(random));
        Paint(*pView);
    }
}
BENCHMARK(BM_GraphCursorMove5M)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// From the whole file to half of it around an instant.
void BM_GraphZoomIn5M(benchmark::State& state) {
    BenchApp();
    auto pView = WholeFileView();
    Paint(*pView);
    std::mt19937 random(3);
    for (auto _ : state) {
        pView->ZoomAround(RandomInstant(random), 0.5);
        Paint(*pView);
        state.PauseTiming();
        pView->ZoomBack();
        Paint(*pView);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GraphZoomIn5M)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// From a tenth of the file back to the whole file: every record reached again.
void BM_GraphZoomOutToWholeFile5M(benchmark::State& state) {
    BenchApp();
    auto pView = WholeFileView();
    Paint(*pView);
    std::mt19937 random(4);
    for (auto _ : state) {
        state.PauseTiming();
        pView->ZoomAround(RandomInstant(random), 0.1);
        Paint(*pView);
        state.ResumeTiming();
        pView->ZoomBack();
        Paint(*pView);
    }
}
BENCHMARK(BM_GraphZoomOutToWholeFile5M)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// Zoomed to a day, one step further in.
void BM_GraphZoomInFromADay5M(benchmark::State& state) {
    BenchApp();
    auto pView = WholeFileView();
    std::mt19937 random(5);
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t center = RandomInstant(random);
        pView->ZoomTo(center - 43200, center + 43200);
        Paint(*pView);
        state.ResumeTiming();
        pView->ZoomAround(center, 0.5);
        Paint(*pView);
    }
}
BENCHMARK(BM_GraphZoomInFromADay5M)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace
