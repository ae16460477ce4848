// orvexd polling eight simulated concentrators at the real line speed: the recorder waits on
// the lines and should use a small fraction of one core. Reports CPU seconds per minute of
// polling, measured after a settling time in which the recorder writes the records already
// in the memories (file work, not polling) and once over the whole run. The third argument
// is how many of the eight are unplugged for the whole run: the recorder keeps trying to
// open their ports, and must not spend more than with all eight present.
#include "RecorderProcess.h"
#include "Simulator.h"
#include "TestFiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// User and system time of a running process, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    double dTicks = 0;
    for (int i = 1; i <= 15 && stat >> field; ++i) {
        if (i >= 14)
            dTicks += std::stod(field);
    }
    return dTicks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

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
    for (int i = 0; i < state.range(2); ++i)
        simulator.Concentrators()[static_cast<std::size_t>(i)]->Unplug();
    CRecorderProcess recorder(ORVEXD_PATH, folder.Path());
    WriteBytes(recorder.Config(), RecorderConfig(folder / "data", devices));

    const auto settling = std::chrono::seconds(state.range(0));
    const auto duration = std::chrono::seconds(state.range(1));
    for (auto _ : state) {
        recorder.Start();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(settling); // the recorder works meanwhile
        const double dCpuBefore = CpuSeconds(recorder.Pid());
        const auto polling = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(duration);
        const double dCpuPolling = CpuSeconds(recorder.Pid()) - dCpuBefore;
        const std::chrono::duration<double> pollingWall =
            std::chrono::steady_clock::now() - polling;
        rusage usage{};
        recorder.Stop(&usage);
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        const double dCpuAll =
            static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        state.SetIterationTime(pollingWall.count());
        state.counters["cpu_s_per_min"] = dCpuPolling / pollingWall.count() * 60;
        state.counters["core_percent"] = dCpuPolling / pollingWall.count() * 100;
        state.counters["whole_run_core_percent"] = dCpuAll / wall.count() * 100;
    }
}
BENCHMARK(BM_RecorderEightConcentratorsAt9600Baud)
    ->ArgNames({"settle_s", "measure_s", "unplugged"})
    ->Args({20, 30, 0})
    ->Args({20, 30, 4})
    ->Args({20, 30, 8})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
