#include "app/Config.h"
#include "app/ProgramOptions.h"
#include "app/TerminationSignals.h"
#include "program/OrvexApp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char DESKTOP_USAGE[] =
    "Usage: orvex [--config FILE]\n"
    "       orvex --help | --version\n"
    "\n"
    "The desktop program for the Orvex concentrators declared in orvexcfg.ini: live\n"
    "readings, the concentrators' settings, graphs and reports of the data files, and the\n"
    "event log raport.log. orvexcfg.ini is the one beside the program, or\n"
    "~/.config/orvex/orvexcfg.ini when that folder is not writable, or the FILE that\n"
    "--config names; the first start makes it. It needs a display (DISPLAY or\n"
    "WAYLAND_DISPLAY, or a platform chosen with QT_QPA_PLATFORM or -platform); to record on\n"
    "a machine without a screen, use orvexd.\n";

// Without a display Qt ends the process with an abort; finding out first lets the program
// say so in one line and end normally.
bool HasDisplayPlatform(int argc, char** argv) {
    for (const char* pszName : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* pszValue = std::getenv(pszName);
        if (pszValue && pszValue[0] != '\0')
            return true;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    const ProgramOptions options = ParseProgramOptions(argc, argv, false);
    if (const int nExit =
            AnswerProgramOptions(options, "orvex", DESKTOP_USAGE, COrvexApp::Version());
        nExit >= 0)
        return nExit;
    if (!HasDisplayPlatform(argc, argv)) {
        std::fputs("orvex: no display to open windows on (DISPLAY and WAYLAND_DISPLAY are not "
                   "set); run it in a graphical session, or record without a screen with "
                   "orvexd\n",
                   stderr);
        return 1;
    }

    // Before Qt starts any thread, so that every thread leaves the signals to the event loop.
    CTerminationSignals terminationSignals;
    if (int error = terminationSignals.Install())
        std::fprintf(stderr, "orvex: termination signals not watched: %s\n", std::strerror(error));

    COrvexApp app(argc, argv, terminationSignals);
    const std::string strConfig =
        options.strConfig.empty() ? LocateConfigFile() : options.strConfig;
    if (strConfig.empty()) {
        std::fputs("orvex: no folder for orvexcfg.ini: the program's folder is not writable "
                   "and neither XDG_CONFIG_HOME nor HOME names another\n",
                   stderr);
        return 1;
    }
    const int nExitCode = app.InitInstance(strConfig) ? app.exec() : 1;
    return app.ExitInstance(nExitCode);
}
