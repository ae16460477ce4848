// How fast a full outbox drains to a local broker: 1,000,000 messages of the size of a
// reading waiting on disk (as after a long outage), sent with QoS 1 to a mosquitto on
// 127.0.0.1 that acknowledges each. The goal is 20,000 messages per second or more.
// Client and broker share the machine's cores, so the figure follows whatever else runs: run
// it two or three times on a quiet machine. Under `taskset -c 1` both run on one core, which
// gives the slowest and steadiest figure, for comparing changes.

#include "MosquittoBroker.h"
#include "TestFiles.h"
#include "mqtt/MqttClient.h"
#include "mqtt/MqttOutbox.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int MESSAGE_COUNT = 1000000;

void FillOutbox(const std::string& strFolder) {
    CMqttOutbox outbox;
    outbox.Open(strFolder, 1ull << 32);
    std::vector<MqttMessage> batch;
    for (int i = 0; i < MESSAGE_COUNT; ++i) {
        char szPayload[160];
        std::snprintf(szPayload, sizeof szPayload,
                      "{\"time\":\"2026-12-16T07:%02d:%02d+01:00\",\"serial\":%d,\"input\":%d,"
                      "\"humidity\":%d.%d,\"temperature\":%d.%d,\"status\":\"ok\"}",
                      i / 60 % 60, i % 60, 10000 + i % 8, i % 16 + 1, 40 + i % 50, i % 10,
                      15 + i % 10, i % 10);
        batch.push_back(
            {"orvex/bench/COM" + std::to_string(i % 8 + 1) + "/input/" + std::to_string(i % 16 + 1),
             szPayload, false});
        if (batch.size() == 10000) {
            outbox.Append(batch);
            batch.clear();
        }
    }
    outbox.Append(batch);
}

double CpuSeconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_OutboxDrain(benchmark::State& state) {
    if (MosquittoProgram().empty()) {
        state.SkipWithError("mosquitto is not installed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        CTempFolder folder;
        CMosquittoBroker broker(folder.Path());
        if (!broker.Start()) {
            state.SkipWithError("mosquitto did not start");
            return;
        }
        const std::string strOutbox = folder / "outbox";
        FillOutbox(strOutbox);
        MqttSettings settings;
        settings.strHost = "127.0.0.1";
        settings.nPort = broker.Port();
        settings.strTopicPrefix = "orvex/bench";
        settings.nOutboxLimit = 1ull << 32;
        CMqttClient client;
        state.ResumeTiming();

        const double dBrokerBefore = broker.CpuSeconds();
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();
        client.Start(settings, strOutbox, {});
        const bool bDrained = client.WaitUntilDelivered(std::chrono::minutes(10));
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(seconds.count());
        if (!bDrained) {
            state.SkipWithError("the outbox did not drain within 10 minutes");
            return;
        }
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const double dBrokerAfter = broker.CpuSeconds();
        state.counters["messages_per_second"] = MESSAGE_COUNT / seconds.count();
        // The client's own processor time per message.
        state.counters["client_cpu_us_per_message"] =
            (CpuSeconds(after) - CpuSeconds(before)) * 1e6 / MESSAGE_COUNT;
        // The broker's: on a machine with a core for each, the slower of the two sets the pace.
        state.counters["broker_cpu_us_per_message"] =
            (dBrokerAfter - dBrokerBefore) * 1e6 / MESSAGE_COUNT;

        state.PauseTiming();
        client.Stop();
        broker.Stop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OutboxDrain)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
