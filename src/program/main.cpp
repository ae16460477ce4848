#include "app/ProgramOptions.h"
#include "app/TerminationSignals.h"
#include "config/Config.h"
#include "program/OrvexApp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char DESKTOP_USAGE[] =
    "Usage: orvex [OPTION]... [--] [DATA_FILE]...\n"
    "The desktop program for the Orvex concentrators declared in orvexcfg.ini: live\n"
    "readings, the concentrators' settings, graphs and reports of the data files, and the\n"
    "event log raport.log. Each DATA_FILE (a .dat file) opens in a graph once the program\n"
    "has started. orvexcfg.ini is the one beside the program when it runs from a build or\n"
    "an unpacked copy in a writable folder outside /usr and /opt, otherwise\n"
    "~/.config/orvex/orvexcfg.ini ($XDG_CONFIG_HOME/orvex), or the FILE that --config\n"
    "names; the first start makes it. It needs a display (DISPLAY or WAYLAND_DISPLAY, or a\n"
    "platform chosen with QT_QPA_PLATFORM or -platform); the toolkit's own options are\n"
    "accepted too. To record on a machine without a screen, use orvexd.\n"
    "\n"
    "Options:\n"
    "  -c, --config FILE   read and write FILE instead of the usual orvexcfg.ini\n"
    "  -h, --help          show this text and end\n"
    "  -V, --version       show the program's version and end\n";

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
    const ProgramOptions options = ParseProgramOptions(argc, argv, OtherArguments::LeftToToolkit);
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
    // The toolkit has taken its own options out of argv: the rest is this program's, data
    // files or options it does not know.
    const ProgramOptions arguments = ParseProgramOptions(argc, argv, OtherArguments::DataFiles);
    if (const int nExit =
            AnswerProgramOptions(arguments, "orvex", DESKTOP_USAGE, COrvexApp::Version());
        nExit >= 0)
        return nExit;
    QStringList dataFiles;
    for (const std::string& strFile : arguments.dataFiles)
        dataFiles << QString::fromStdString(strFile);
    const std::string strConfig =
        options.strConfig.empty() ? LocateConfigFile() : options.strConfig;
    if (strConfig.empty()) {
        std::fputs("orvex: no folder for orvexcfg.ini: the program's folder is an installed one "
                   "or not writable, and neither XDG_CONFIG_HOME nor HOME names another\n",
                   stderr);
        return 1;
    }
    // A termination signal during the start ends the program as it ends it later: normally.
    const int nExitCode = app.InitInstance(strConfig, dataFiles) ? app.exec()
                          : app.IsTerminating()                  ? 0
                                                                 : 1;
    return app.ExitInstance(nExitCode);
}
