#pragma once
// The command line that both programs share: --help, --version and --config FILE, which
// names the configuration file instead of the usual orvexcfg.ini (a system service keeps its
// own under /var/lib/orvex; a desktop user may keep several).

#include <string>

struct ProgramOptions {
    bool bHelp = false;
    bool bVersion = false;
    std::string strConfig; // absolute; empty: the usual place (LocateConfigFile)
    std::string strError;  // why the command line was refused; empty when it was not
};

// Reads "--help", "--version", "--config FILE" and "--config=FILE". With bStrict (the
// recorder) anything else is refused; without it (the desktop program) other arguments are
// left to the toolkit, which has options of its own. A relative FILE is taken from the
// current folder and made absolute, so that messages name it whole.
ProgramOptions ParseProgramOptions(int argc, const char* const* argv, bool bStrict);

// What both programs do with the options before anything else: a refused command line says
// why and shows the usage on standard error (exit code 2), --help shows the usage and
// --version "PROGRAM VERSION" on standard output (exit code 0). Returns the exit code, or -1
// when the program goes on.
int AnswerProgramOptions(const ProgramOptions& options, const char* pszProgram,
                         const char* pszUsage, const char* pszVersion);
