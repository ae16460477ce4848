// The frame codec works byte by byte at 9600 baud (about 1 ms a byte); this shows how small
// its share of that time is.
#include "link/Frame.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

void BM_EncodeFrame(benchmark::State& state) {
    const CommandRecord record('C', "2004;05;17;12;30");
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeFrame(record));
}
BENCHMARK(BM_EncodeFrame);

void BM_ReceiveReplyFrame(benchmark::State& state) {
    const char text[] = "0;128;1234;45.6;-3.5";
    const std::uint8_t sum =
        FrameChecksum('Y', reinterpret_cast<const std::uint8_t*>(text), std::strlen(text));
    char frame[64];
    const int n = std::snprintf(frame, sizeof frame, "\x1bY%s;%02X\r\n", text, sum);
    CFrameReceiver rx;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            benchmark::DoNotOptimize(rx.Feed(static_cast<std::uint8_t>(frame[i])));
    }
    state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReceiveReplyFrame);

} // namespace
