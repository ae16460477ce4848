// One command round trip over a pseudo-terminal against a device that answers at once: all
// of the time measured is the program's own (link threads, frame codec, reply handler) plus
// the terminal's. On a real line the shortest command takes about 30 ms at 9600 baud.
#include "PseudoTerminal.h"
#include "ScriptedPeer.h"
#include "protocol/Concentrator.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

void RunToEnd(CConcentrator& concentrator, CLinkRequest& request, LinkStatus status) {
    while (status.code == LS_OK || status.code == LS_PROGRESS) {
        status = concentrator.NextStatus(request);
        if (status.code != LS_PROGRESS)
            break;
    }
    if (status.code != LS_OK)
        throw std::runtime_error("command failed");
}

void BM_CommandRoundTrip(benchmark::State& state) {
    CPseudoTerminal pty;
    if (pty.Open() != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    CScriptedPeer peer(pty);
    const std::string reply = ReplyFrame('P', "15");
    peer.Start([&](const std::string&) { return reply; });

    CConcentrator concentrator;
    concentrator.OpenLink(pty.SlavePath().c_str());
    CLinkRequest request;
    request.Create();
    std::int32_t minutes = 0;
    for (auto _ : state)
        RunToEnd(concentrator, request, concentrator.GetLogInterval(request, minutes));
    peer.Stop();
    concentrator.Close();
}
BENCHMARK(BM_CommandRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
