// The event-log viewer on a 100 MB raport.log (about 1.5 million entries): the time from
// asking for the viewer until its first screen is listed, and the memory that takes above
// the program without it ("peak_rss_above_base": the peak resident size, reset before each
// run, less the resident size at its start). Runs the widgets offscreen.
#include "BenchSupport.h"
#include "TestFiles.h"
#include "app/AppCore.h"
#include "dialogs/EventLogDlg.h"
#include "dialogs/EventLogModel.h"
#include "eventlog/EventLog.h"
#include "eventlog/EventLogIndex.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

class CBenchLog {
public:
    CBenchLog() {
        std::string bytes(EL_HEADER);
        const char* const texts[] = {
            "Uruchomienie programu",
            "Uwaga! B\xB3\xB9\x64 otwarcia pliku do zapisu: /home/anna/orvex/Ch\xB3odnia - "
            "We01 (PC).dat",
            "Uwaga! B\xB3\xEA\x64na data w systemie - rekord nie zostanie zapisany",
            "Zamkni\xEA\x63ie programu",
        };
        for (m_nRows = 0; bytes.size() < 100u * 1000 * 1000; ++m_nRows) {
            const int i = static_cast<int>(m_nRows);
            char line[256];
            std::snprintf(line, sizeof line, "2024-07-%02d %02d:%02d:%02d\t%s\t\r\n", 1 + i % 28,
                          i % 24, i % 60, (i / 60) % 60, texts[i % 4]);
            bytes += line;
        }
        WriteBytes(Path(), bytes);
        WriteBytes(m_folder / "small.log", std::string(EL_HEADER) + "2024-07-01 12:00:00\tx\t\r\n");
    }

    std::string Path() const { return m_folder / "raport.log"; }
    std::string SmallPath() const { return m_folder / "small.log"; }
    long Rows() const { return m_nRows; }

private:
    CTempFolder m_folder;
    long m_nRows = 0;
};

const CBenchLog& Log() {
    static const CBenchLog s_log;
    return s_log;
}

// Opens the viewer on the file and draws its first screen.
std::unique_ptr<CEventLogDlg> ShowViewer(CAppCore& core, const std::string& strPath) {
    auto pViewer = std::make_unique<CEventLogDlg>(core);
    pViewer->SetPath(QString::fromStdString(strPath));
    pViewer->show();
    const QPixmap firstScreen = pViewer->grab();
    benchmark::DoNotOptimize(firstScreen.cacheKey());
    return pViewer;
}

void BM_ViewerFirstScreen100MB(benchmark::State& state) {
    BenchApp();
    const CBenchLog& log = Log();
    CAppCore core;
    // Fonts, styles and the first window cost once per program, not per viewer.
    ShowViewer(core, log.SmallPath());

    long long nPeak = 0;
    long long nBase = 0;
    int nRows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        long long nRunBase = 0;
        if (!StartPeakMeasure(nRunBase))
            state.SkipWithError("/proc/self/clear_refs cannot be written");
        state.ResumeTiming();

        std::unique_ptr<CEventLogDlg> pViewer = ShowViewer(core, log.Path());

        state.PauseTiming();
        nRows = pViewer->Model()->rowCount();
        const long long nRunPeak = PeakAbove(nRunBase);
        if (nRunPeak > nPeak) {
            nPeak = nRunPeak;
            nBase = nRunBase;
        }
        pViewer.reset();
        state.ResumeTiming();
    }
    if (nRows != log.Rows())
        state.SkipWithError("the viewer did not list every row");
    state.counters["rows"] = nRows;
    state.counters["peak_rss_above_base_MB"] = static_cast<double>(nPeak) / (1 << 20);
    state.counters["base_rss_MB"] = static_cast<double>(nBase) / (1 << 20);
}
// The viewer's pass over the file alone (the core's index), for comparison.
void BM_IndexLog100MB(benchmark::State& state) {
    const CBenchLog& log = Log();
    CEventLogIndex::Weights weights;
    weights.fill(64 * 6);
    std::size_t nRows = 0;
    for (auto _ : state) {
        CEventLogIndex index;
        if (index.Load(log.Path(), weights) != 0)
            state.SkipWithError("the log could not be opened");
        nRows = index.RowCount();
    }
    state.counters["rows"] = static_cast<double>(nRows);
    state.SetBytesProcessed(state.iterations() * 100 * 1000 * 1000);
}
BENCHMARK(BM_IndexLog100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK(BM_ViewerFirstScreen100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
