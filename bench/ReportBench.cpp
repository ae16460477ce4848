// The report window on a .dat file of 1,000,000 records: the time from opening it until its
// first rows are painted and the memory that takes above the program without it
// ("peak_rss_above_base"), scrolling to the last row, and exporting every row (the work of
// the export's thread; wanted: 0.5 s or less). Runs the widgets offscreen.
#include "BenchSupport.h"
#include "DatBytes.h"
#include "RecordingContextFake.h"
#include "TestFiles.h"
#include "data/DatRecord.h"
#include "report/ReportChildFrame.h"
#include "report/ReportDoc.h"
#include "report/ReportExport.h"
#include "report/ReportModel.h"

#include <QMdiArea>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The file is built with this many records, and BM_ReportOpen1M fails its run if the model lists
// any other number.
constexpr int RECORD_COUNT = 1000000;

class CBenchFile {
public:
    CBenchFile() {
        std::string bytes;
        // The full size is reserved up front so that appending a million records does not keep
        // regrowing and copying the buffer.
        bytes.reserve(static_cast<std::size_t>(RECORD_COUNT) * DAT_RECORD_SIZE);
        for (int i = 0; i < RECORD_COUNT; ++i) {
            // Times run one minute apart, and the last, 1700000000 + 60 * 999999 = 1759999940,
            // still fits a signed 32-bit integer. The remainders vary the values from row to row
            // but keep them in narrow ranges, such as 200 to 249 for 200 + i % 50; every third
            // record, from the first on, also carries REC_MODE_RNG.
            const DatRecord record{1700000000 + 60 * i,
                                   static_cast<std::uint8_t>(REC_PRESENT | REC_T_VALID |
                                                             REC_RH_VALID |
                                                             (i % 3 ? 0 : REC_MODE_RNG)),
                                   static_cast<std::uint16_t>(812 + i % 5),
                                   static_cast<std::int16_t>(200 + i % 50),
                                   static_cast<std::int16_t>(190 + i % 40),
                                   static_cast<std::int16_t>(450 + i % 90),
                                   static_cast<std::int16_t>(400 + i % 80)};
            AppendDatRecord(bytes, record);
        }
        WriteBytes(Path(), bytes);
        // The first record alone makes a valid one-row file for the warm-up opening.
        WriteBytes(m_folder / "small.dat", bytes.substr(0, DAT_RECORD_SIZE));
    }
    std::string Path() const { return m_folder / "Hala - We01.dat"; }
    std::string SmallPath() const { return m_folder / "small.dat"; }
    std::string Folder() const { return m_folder.Path(); }

private:
    CTempFolder m_folder;
};

// The file is built on the first call and shared by the benchmarks here. Each calls this before
// its timed loop, so the building is not counted.
const CBenchFile& File() {
    static const CBenchFile s_file;
    return s_file;
}

struct Window {
    QMdiArea area;
    // Belongs to the area once addSubWindow has taken it, so it goes with the area and must not be
    // deleted separately.
    CReportChildFrame* pFrame = nullptr;
};

// Opens the report window as the command does and paints its first screen.
std::unique_ptr<Window> OpenReport(CRecordingContextFake& context, const std::string& strPath) {
    auto pWindow = std::make_unique<Window>();
    pWindow->area.resize(1024, 768);
    pWindow->area.show();
    pWindow->pFrame = CReportChildFrame::Open(QString::fromStdString(strPath), {context, [] {}});
    pWindow->area.addSubWindow(pWindow->pFrame);
    pWindow->pFrame->resize(700, 600);
    pWindow->pFrame->show();
    // grab() paints the area and its children synchronously, so the first rows are drawn before
    // this returns, with no event loop running.
    const QPixmap firstScreen = pWindow->area.grab();
    benchmark::DoNotOptimize(firstScreen.cacheKey());
    return pWindow;
}

void BM_ReportOpen1M(benchmark::State& state) {
    BenchApp();
    CRecordingContextFake context;
    const CBenchFile& file = File();
    // The returned window is dropped at the end of this statement, before any measuring.
    OpenReport(context, file.SmallPath()); // fonts and styles cost once per program
    long long nPeak = 0;
    int nRows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        long long nBase = 0;
        if (!StartPeakMeasure(nBase))
            state.SkipWithError("/proc/self/clear_refs cannot be written");
        state.ResumeTiming();

        std::unique_ptr<Window> pWindow = OpenReport(context, file.Path());

        state.PauseTiming();
        nRows = pWindow->pFrame->View()->Model()->rowCount();
        // The largest peak of all the runs is kept, not an average.
        nPeak = std::max(nPeak, PeakAbove(nBase));
        // Closing happens with the clock stopped, and before the next run takes its base, which
        // would otherwise include this window.
        pWindow.reset();
        state.ResumeTiming();
    }
    if (nRows != RECORD_COUNT)
        state.SkipWithError("the report did not list every record");
    state.counters["rows"] = nRows;
    state.counters["peak_rss_above_base_MB"] = static_cast<double>(nPeak) / (1 << 20);
}
BENCHMARK(BM_ReportOpen1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ReportScrollToEnd1M(benchmark::State& state) {
    BenchApp();
    CRecordingContextFake context;
    std::unique_ptr<Window> pWindow = OpenReport(context, File().Path());
    CReportView* pView = pWindow->pFrame->View();
    for (auto _ : state) {
        // One iteration is two jumps and two paints. Going back to the top gives the next
        // iteration the full distance to scroll again.
        pView->scrollToBottom();
        benchmark::DoNotOptimize(pWindow->area.grab().cacheKey());
        pView->scrollToTop();
        benchmark::DoNotOptimize(pWindow->area.grab().cacheKey());
    }
}
BENCHMARK(BM_ReportScrollToEnd1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ReportExportAll1M(benchmark::State& state) {
    BenchApp();
    CRecordingContextFake context;
    std::unique_ptr<Window> pWindow = OpenReport(context, File().Path());
    // The document is reached through the frame, so pWindow has to stay alive while the exports
    // run.
    const CReportDoc& document = *pWindow->pFrame->Document();
    // Each iteration writes to the same path, so later runs replace the file left by the one
    // before.
    const ExportTarget target{File().Folder() + "/eksport.txt", '\t', true};
    // What the export's own thread runs, from the rows to the renamed file.
    for (auto _ : state) {
        if (WriteReportExport(target, document.Table(), document.Rows()) != 0)
            state.SkipWithError("the export failed");
    }
    state.counters["rows"] = static_cast<double>(document.Rows().size());
}
BENCHMARK(BM_ReportExportAll1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
