// orvex-sim: plays Orvex concentrators on pseudo-terminals until it is told to quit or gets
// SIGTERM, SIGINT or SIGHUP. Standard input takes line commands; at its end the simulator
// goes on serving, so it can run in the background.
#include "SimCommands.h"
#include "SimOutput.h"
#include "app/TerminationSignals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

// A line longer than this is not a command; it is dropped with a message.
constexpr std::size_t MAX_LINE = 4096;

void Report(const std::string& strError) {
    std::size_t start = 0;
    while (start < strError.size()) {
        const std::size_t end = strError.find('\n', start);
        PrintError("orvex-sim: " + strError.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

// Runs the complete lines of pending; returns false when one of them asks to quit.
bool RunLines(CCommandInterpreter& interpreter, std::string& pending, bool bFinal) {
    for (;;) {
        std::size_t end = pending.find('\n');
        if (end == std::string::npos) {
            if (pending.size() > MAX_LINE) {
                Report("a line longer than " + std::to_string(MAX_LINE) +
                       " characters was dropped");
                pending.clear();
            }
            if (!bFinal || pending.empty())
                return true;
            end = pending.size();
        }
        const std::string line = pending.substr(0, end);
        pending.erase(0, std::min(end + 1, pending.size()));
        std::string strOut, strError;
        const bool bGoOn = interpreter.Execute(line, strOut, strError);
        if (!strOut.empty())
            PrintOut(strOut);
        if (!strError.empty())
            Report(strError);
        if (!bGoOn)
            return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> errors;
    const Scenario scenario = ParseCommandLine(argc, argv, errors);
    if (scenario.bHelp) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    for (const std::string& strError : errors)
        Report(strError);
    if (scenario.concentrators.empty()) {
        Report("no concentrator to play: give --concentrator PATH (see orvex-sim --help)");
        return 2;
    }

    // A reader of standard output that goes away must not end the simulator.
    std::signal(SIGPIPE, SIG_IGN);
    CTerminationSignals signals;
    if (const int error = signals.Install()) {
        Report(std::string("cannot watch for termination signals: ") + std::strerror(error));
        return 1;
    }

    CSimulator simulator(scenario.dTimeScale);
    for (const ConcentratorSetup& setup : scenario.concentrators) {
        std::string strError;
        if (simulator.Add(setup, strError) == nullptr)
            Report(setup.strLinkPath + ": " + strError);
    }
    if (simulator.Concentrators().empty())
        return 1;
    simulator.SetTrace(scenario.bTrace);

    CCommandInterpreter interpreter(simulator);
    std::string pending;
    bool bInputOpen = true;
    for (;;) {
        pollfd fds[2] = {{signals.Fd(), POLLIN, 0}, {bInputOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            Report(std::string("cannot wait for commands: ") + std::strerror(errno));
            break;
        }
        if (fds[0].revents & POLLIN) {
            signals.Take();
            break;
        }
        if (fds[1].revents == 0)
            continue;
        char buffer[1024];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n > 0)
            pending.append(buffer, static_cast<std::size_t>(n));
        const bool bEnd = n <= 0;
        if (!RunLines(interpreter, pending, bEnd))
            break;
        // At the end of standard input the concentrators keep serving until a signal.
        if (bEnd)
            bInputOpen = false;
    }
    simulator.StopAll();
    return 0;
}
