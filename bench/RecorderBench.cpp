// orvexd polling eight simulated concentrators at the real line speed: the recorder waits on
// the lines and should use a small fraction of one core. Reports CPU seconds per minute of
// polling.
#include "RecorderProcess.h"
#include "Simulator.h"
#include "TestFiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

void BM_RecorderEightConcentratorsAt9600Baud(benchmark::State& state) {
    CTempFolder folder;
    CSimulator simulator;
    std::vector<std::string> devices;
    for (int i = 1; i <= 8; ++i) {
        ConcentratorSetup setup;
        setup.strLinkPath = folder / ("COM" + std::to_string(i));
        setup.config.nPressureInputs = i % 3;
        setup.nFill = 100;
        setup.faults = {{"pace", "on"}};
        std::string strError;
        if (!simulator.Add(setup, strError)) {
            state.SkipWithError(strError.c_str());
            return;
        }
        devices.push_back(setup.strLinkPath);
    }
    CRecorderProcess recorder(ORVEXD_PATH, folder.Path());
    WriteBytes(recorder.Config(), RecorderConfig(folder / "data", devices));

    const auto duration = std::chrono::seconds(state.range(0));
    for (auto _ : state) {
        recorder.Start();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(duration); // the recorder polls meanwhile
        rusage usage{};
        recorder.Stop(&usage);
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        const double dCpu =
            static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        state.SetIterationTime(wall.count());
        state.counters["cpu_s_per_min"] = dCpu / wall.count() * 60;
        state.counters["core_percent"] = dCpu / wall.count() * 100;
    }
}
BENCHMARK(BM_RecorderEightConcentratorsAt9600Baud)
    ->Arg(30)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
