// orvexd: the headless recorder. Runs the device side of the program's start-up on the
// configuration beside it, records until SIGTERM, SIGINT or SIGHUP, then ends in order.
#include "app/AppCore.h"
#include "app/Config.h"
#include "app/RecordingSession.h"
#include "app/TerminationSignals.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>

namespace {

// Printed whole on standard output for --help, and on standard error after the line that refuses
// an option.
constexpr char RECORDER_USAGE[] =
    "Usage: orvexd [--help | --version]\n"
    "\n"
    "Records from the Orvex concentrators declared in orvexcfg.ini, as the desktop program\n"
    "does, without windows: readings at the PC-side recording period and every new record of\n"
    "the concentrators' logging memory go to the data files, and raport.log gets the start,\n"
    "exit and warning entries. orvexcfg.ini is the one beside the program, or\n"
    "~/.config/orvex/orvexcfg.ini when that folder is not writable; make the first\n"
    "configuration with the desktop program. SIGTERM, SIGINT or SIGHUP end the recording\n"
    "in order. Messages go to standard error.\n";

// Leaves ShowForPort as the base class has it, so messages about one port come out through Show
// too, without the retry mark.
class CStderrMessages : public IStartupMessages {
public:
    // The kind is dropped: errors and plain notes look alike on standard error.
    void Show(Kind, const std::string& strText) override {
        std::fprintf(stderr, "orvexd: %s\n", strText.c_str());
    }
};

// Waits until a termination signal arrives.
void WaitForTermination(CTerminationSignals& signals) {
    // The timeout of -1 makes poll sleep until the descriptor is readable, so waiting costs no
    // processor time. An interrupted poll (EINTR) is no end: Take is asked, and 0 from it means to
    // wait again. Another poll error ends the wait, and with it the recording, instead of looping
    // on the error.
    pollfd pfd{signals.Fd(), POLLIN, 0};
    for (;;) {
        if (poll(&pfd, 1, -1) < 0 && errno != EINTR)
            return;
        if (signals.Take() != 0)
            return;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (std::strcmp(argv[1], "--help") == 0 && argc == 2) {
            std::fputs(RECORDER_USAGE, stdout);
            return 0;
        }
        if (std::strcmp(argv[1], "--version") == 0 && argc == 2) {
            std::printf("orvexd %s\n", ORVEX_VERSION);
            return 0;
        }
        std::fprintf(stderr, "orvexd: unknown option '%s'\n\n%s", argv[1], RECORDER_USAGE);
        return 2;
    }

    // Before any thread starts, so that every thread leaves the signals to this one.
    CTerminationSignals signals;
    if (int error = signals.Install()) {
        std::fprintf(stderr, "orvexd: cannot watch termination signals: %s\n",
                     std::strerror(error));
        return 1;
    }

    // Declaration order matters: the session holds references to the core and the messages, so it
    // is declared last and destroyed first. Its destructor runs Exit, which also covers the early
    // returns below.
    CAppCore core;
    CStderrMessages messages;
    CRecordingSession session(core, messages);
    const std::string strConfig = LocateConfigFile();
    if (strConfig.empty() || !session.OpenConfiguration(strConfig)) {
        std::fprintf(stderr, "orvexd: cannot open the configuration %s\n", strConfig.c_str());
        return 1;
    }
    if (!session.IsConfigured()) {
        std::fprintf(stderr,
                     "orvexd: %s holds no configuration yet; make the first configuration "
                     "with the desktop program orvex\n",
                     strConfig.c_str());
        return 1;
    }
    session.LoadGeneralSettings();
    // The results of this step and the next are not looked at: a missing folder or log is reported
    // by the session, and the concentrators are opened all the same.
    session.CheckDataFolder();
    session.OpenEventLog();
    session.OpenConcentrators();

    WaitForTermination(signals);
    session.Exit();
    return 0;
}
