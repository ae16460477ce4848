// One command round trip over a pseudo-terminal against a device that answers at once: all
// of the time measured is the program's own (link threads, frame codec, reply handler) plus
// the terminal's. On a real line the shortest command takes about 30 ms at 9600 baud.
#include "CommandRun.h"
#include "PseudoTerminal.h"
#include "ScriptedPeer.h"
#include "protocol/Concentrator.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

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
        if (FinishCommand(concentrator, request, concentrator.GetLogInterval(request, minutes))
                .code != LS_OK)
            throw std::runtime_error("command failed");
    peer.Stop();
    concentrator.Close();
}
BENCHMARK(BM_CommandRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
