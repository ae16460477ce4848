#pragma once
// What the recorder would make of a configuration, found without running it: for
// "orvexd --check-config" (the service's unit runs it before every start, so that a broken
// configuration fails at once with a clear message instead of a restart loop) and for a
// reload, which keeps the running configuration when the new one would not run.
//
// Nothing is changed: no folder is made, no device is opened (a running recorder may hold
// it), whether this process could is asked of access rights alone.
//
// Threads: any; it reads files and folders only.

#include <string>
#include <vector>

class CIniFile;

struct ConfigProblem {
    // The recorder would refuse to run (or end at once) with it; otherwise it runs, and
    // records less than the configuration seems to ask for.
    bool bBlocking = false;
    // Where it lies: "[GLOBAL] Path", "[COM3] COM3-Device"; empty for the file as a whole.
    std::string strKey;
    std::string strText; // Polish, one line
};

// The problems of an open store, the file's first: general settings in key order, then the
// declared ports COM1 to COM8. Devices and the data folder are looked at as the recorder
// would meet them: the data folder from the current folder when its path is relative.
std::vector<ConfigProblem> CheckConfiguration(const CIniFile& store);

// Opens the file as the recorder does (never created, never written) and checks it; a file
// that cannot be opened is the one problem.
std::vector<ConfigProblem> CheckConfigurationFile(const std::string& strPath);

bool HasBlockingProblem(const std::vector<ConfigProblem>& problems);

// One line for the problem in the file at strPath, as compilers name a place:
// "/var/lib/orvex/orvexcfg.ini: [GLOBAL] Path: błąd: ...".
std::string ConfigProblemLine(const std::string& strPath, const ConfigProblem& problem);
