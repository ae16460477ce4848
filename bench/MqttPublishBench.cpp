// What publishing adds to the acquisition: at the end of each sweep, the copy of the readings
// the hook takes and the publisher's messages, formatted and queued, for eight concentrators
// of sixteen inputs each, every sweep sent (the most there can be). The sink is a queue as the
// client's thread takes it: a lock, a deque and a wake-up.
//
// A sweep takes at least 0.75 s of line time at 9600 baud (twenty commands and their replies,
// about 720 bytes; a memory chunk between two sweeps adds 3 s more), so each concentrator ends
// at most 4/3 sweeps a second. core_percent is the share of one core that eight concentrators
// sweeping that fast cost; the goal is 0.2 % or less.
#include "RecordingContextFake.h"
#include "data/DataFileWriter.h"
#include "mqtt/MqttPublisher.h"
#include "protocol/Concentrator.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <time.h>

namespace {

constexpr int CONCENTRATORS = 8;
constexpr double FASTEST_SWEEP_SECONDS = 0.75;

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

class CQueueSink : public IMqttSink {
public:
    void Publish(MqttMessage message) override {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(message));
        }
        m_cv.notify_one();
    }
    std::size_t Drain() {
        std::lock_guard lock(m_mutex);
        const std::size_t n = m_queue.size();
        m_queue.clear();
        return n;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<MqttMessage> m_queue;
};

ConcentratorReadings SampleReadings(int nSerial) {
    ConcentratorReadings readings;
    readings.version = {1, 20};
    readings.serial = nSerial;
    readings.pressureInputs = 2;
    readings.bCommunicationOk = true;
    for (int k = 0; k < INPUT_COUNT; ++k) {
        InputReading& r = readings.inputs[k];
        r.input = k;
        r.present = 1;
        r.serial = 1000 + k;
        r.formatA = 1;
        r.formatB = 1;
        if (k < 2) {
            r.kind = KIND_PRESSURE;
            r.pressure = 10132 + k;
        } else {
            r.kind = KIND_HUMIDITY;
            r.t = 215 + k;
            r.rh = 455 + k;
            r.dewPoint = 93 + k;
        }
    }
    return readings;
}

void BM_PublishSweepsOfEightConcentrators(benchmark::State& state) {
    CRecordingContextFake context;
    CQueueSink sink;
    MqttSettings settings;
    settings.strTopicPrefix = "orvex/zaklad-lodz";
    settings.bEveryReading = true;
    CMqttPublisher publisher(sink, settings, context);

    // Concentrators with their names, on devices that are not there: their cycles only wait
    // to open them, and take no time worth counting.
    std::string inputNames[INPUT_COUNT];
    for (int k = 0; k < INPUT_COUNT; ++k)
        inputNames[k] = "Hala " + DefaultInputName(k);
    std::unique_ptr<CConcentrator> concentrators[CONCENTRATORS];
    for (int i = 0; i < CONCENTRATORS; ++i) {
        concentrators[i] = std::make_unique<CConcentrator>();
        concentrators[i]->Start(context, std::make_unique<CDataFileWriter>(),
                                "Koncentrator " + std::to_string(i + 1), inputNames,
                                "COM" + std::to_string(i + 1),
                                "/nonexistent/orvex-bench-" + std::to_string(i));
    }
    ConcentratorReadings readings[CONCENTRATORS];
    for (int i = 0; i < CONCENTRATORS; ++i)
        readings[i] = SampleReadings(5001 + i);
    std::time_t now = 1'780'000'000;
    // The discovery messages go once, before the measured sweeps.
    for (int i = 0; i < CONCENTRATORS; ++i)
        publisher.OnSweep(*concentrators[i], readings[i], now);
    sink.Drain();

    std::size_t nMessages = 0;
    const double dCpuStart = ThreadCpuSeconds();
    for (auto _ : state) {
        ++now;
        for (int i = 0; i < CONCENTRATORS; ++i) {
            // The hook's own copy of the readings block.
            ConcentratorReadings copy;
            concentrators[i]->CopyReadings(copy);
            benchmark::DoNotOptimize(copy);
            publisher.OnSweep(*concentrators[i], readings[i], now);
        }
        nMessages += sink.Drain();
    }
    const double dCpuPerRound =
        (ThreadCpuSeconds() - dCpuStart) / static_cast<double>(state.iterations());
    state.counters["messages_per_round"] =
        static_cast<double>(nMessages) / static_cast<double>(state.iterations());
    // The processor time of one round (every concentrator's sweep once), as a share of the
    // fastest sweep's line time.
    state.counters["core_percent"] = 100.0 * dCpuPerRound / FASTEST_SWEEP_SECONDS;
    for (auto& pConcentrator : concentrators)
        pConcentrator->Close();
}
BENCHMARK(BM_PublishSweepsOfEightConcentrators)->Unit(benchmark::kMicrosecond);

} // namespace
