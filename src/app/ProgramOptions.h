#pragma once
// The command line that both programs share, read as other Linux programs read theirs
// (getopt_long): -h/--help, -V/--version and -c/--config FILE, which names the configuration
// file instead of the usual orvexcfg.ini (a system service keeps its own under
// /var/lib/orvex; a desktop user may keep several); and the desktop program's data files to
// open.

#include <string>
#include <vector>

struct ProgramOptions {
    bool bHelp = false;
    bool bVersion = false;
    std::string strConfig;              // absolute; empty: the usual place (LocateConfigFile)
    std::string strError;               // why the command line was refused; empty when it was not
    std::vector<std::string> dataFiles; // absolute, in the order given
    bool bCheckConfig = false;          // the recorder's --check-config
};

// What the command line may hold beside the options above.
enum class OtherArguments {
    Refused,       // nothing (the recorder)
    LeftToToolkit, // anything, for the toolkit to take its own options first (the desktop
                   // program before its toolkit has started); nothing is refused
    DataFiles,     // data files; an unknown option is refused (the desktop program's command
                   // line once its toolkit has taken its own options)
};

// Reads the options with getopt_long: short ones may be bundled ("-hV") and take their value
// attached or as the next word ("-cFILE", "-c FILE"), long ones may be shortened while they
// stay unambiguous and take "--config=FILE" or "--config FILE"; "--" ends the options, so
// that a file whose name begins with "-" can be named. A relative FILE is taken from the
// current folder and made absolute, so that messages name it whole; so are data files.
// Not reentrant (getopt's state is the process's): call it from main only.
ProgramOptions ParseProgramOptions(int argc, const char* const* argv, OtherArguments others);

// What both programs do with the options before anything else: a refused command line says
// why in one line and points to --help on standard error (exit code 2), --help shows the
// usage and --version "PROGRAM VERSION" on standard output (exit code 0). Returns the exit
// code, or -1 when the program goes on.
int AnswerProgramOptions(const ProgramOptions& options, const char* pszProgram,
                         const char* pszUsage, const char* pszVersion);
