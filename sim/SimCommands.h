#pragma once
// The simulator's language: the command-line options that set up the starting scenario,
// and the line commands on standard input that change it while it runs. Both use the same
// words for probes, faults, alarms and logging modes, and both report a bad word with a
// message and go on.

#include "Simulator.h"

#include <cstddef>
#include <string>
#include <vector>

struct Scenario {
    std::vector<ConcentratorSetup> concentrators;
    double dTimeScale = 1.0;
    bool bTrace = false;
    bool bHelp = false;
};

// The text of orvex-sim --help: options and standard-input commands.
const char* UsageText();

// Reads the command line. A bad option or value is described in errors and left out; the
// rest of the scenario still stands.
Scenario ParseCommandLine(int argc, const char* const* argv, std::vector<std::string>& errors);

// Probe settings such as "serial=1234", "absent", "t=-5.5" from words[first] on.
bool ApplyProbeWords(const std::vector<std::string>& words, std::size_t first, ProbeSettings& probe,
                     std::string& strError);
// A fault such as "silent 3", "checksum on", "delay 200ms" from words[first] on.
bool ApplyFaultWords(const std::vector<std::string>& words, std::size_t first, CFaultPlan& faults,
                     std::string& strError);

// The state of one concentrator as "state" prints it.
std::string DescribeState(CConcentratorSim& sim);

class CCommandInterpreter {
public:
    explicit CCommandInterpreter(CSimulator& simulator) : m_sim(simulator) {}

    // Runs one line: what was asked for goes to strOut, complaints to strError. Returns
    // false when the line asks the simulator to quit.
    bool Execute(const std::string& strLine, std::string& strOut, std::string& strError);

private:
    bool RunOn(CConcentratorSim& sim, const std::vector<std::string>& words, std::string& strOut,
               std::string& strError);

    CSimulator& m_sim;
};
