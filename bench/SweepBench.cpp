// One input sweep of the acquisition cycle against a simulated concentrator that keeps the
// real line speed (9600 baud, 10 bits a byte, in both directions). The program's share of
// the time is what the sweep takes beyond the line time of its bytes.
#include "CommandRun.h"
#include "Simulator.h"
#include "protocol/Concentrator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

void Finish(CConcentrator& concentrator, CLinkRequest& request, LinkStatus submitted) {
    if (FinishCommand(concentrator, request, submitted).code != LS_OK)
        throw std::runtime_error("command failed");
}

// The commands of one sweep, as the cycle sends them: sixteen get_data, get_log_index and
// get_log_rec_date, then get_date and get_log_interval.
void Sweep(CConcentrator& c, CLinkRequest& request) {
    for (int k = 0; k < INPUT_COUNT; ++k) {
        InputReading reading;
        reading.input = k;
        reading.kind = k < c.PressureInputCount() ? KIND_PRESSURE : KIND_HUMIDITY;
        Finish(c, request, c.GetData(request, reading));
    }
    std::int32_t nIndex = 0;
    Finish(c, request, c.GetLogIndex(request, nIndex));
    LogRecDate recDate;
    recDate.number = nIndex;
    Finish(c, request, c.GetLogRecDate(request, recDate));
    DeviceDate date;
    Finish(c, request, c.GetDate(request, date));
    std::int32_t nMinutes = 0;
    Finish(c, request, c.GetLogInterval(request, nMinutes));
}

void BM_SweepAt9600Baud(benchmark::State& state) {
    const std::string strLink = "/tmp/orvex-bench-sweep-" + std::to_string(getpid());
    CSimulator simulator;
    ConcentratorSetup setup;
    setup.strLinkPath = strLink;
    setup.config.nPressureInputs = 2;
    setup.faults = {{"pace", "on"}};
    std::string strError;
    CConcentratorSim* pSim = simulator.Add(setup, strError);
    if (!pSim) {
        state.SkipWithError(strError.c_str());
        return;
    }
    CConcentrator concentrator;
    concentrator.OpenLink(strLink.c_str());
    concentrator.SetPressureInputCount(2);
    CLinkRequest request;
    request.Create();

    double dLineSeconds = 0;
    double dSweepSeconds = 0;
    for (auto _ : state) {
        const std::uint64_t nBefore = pSim->LineBytes();
        const auto start = std::chrono::steady_clock::now();
        Sweep(concentrator, request);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        dSweepSeconds += elapsed.count();
        dLineSeconds += static_cast<double>(pSim->LineBytes() - nBefore) * 10 / 9600;
    }
    concentrator.Close();
    state.counters["line_ms"] = dLineSeconds * 1000 / static_cast<double>(state.iterations());
    // The sweep's time as a multiple of the line time of its bytes; the goal is 1.03 at most.
    state.counters["times_line"] = dSweepSeconds / dLineSeconds;
}
BENCHMARK(BM_SweepAt9600Baud)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
