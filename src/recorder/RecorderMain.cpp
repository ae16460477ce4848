// orvexd: the headless recorder. Runs the device side of the program's start-up on the
// configuration beside it, records until SIGTERM, SIGINT or SIGHUP, then ends in order.
#include "app/AppCore.h"
#include "app/ProgramOptions.h"
#include "app/RecordingSession.h"
#include "app/StatusMessages.h"
#include "app/TerminationSignals.h"
#include "config/Config.h"
#include "protocol/Concentrator.h"
#include "protocol/ConcentratorObserver.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <string_view>

namespace {

constexpr char RECORDER_USAGE[] =
    "Usage: orvexd [--config FILE]\n"
    "       orvexd --help | --version\n"
    "\n"
    "Records from the Orvex concentrators declared in orvexcfg.ini, as the desktop program\n"
    "does, without windows: readings at the PC-side recording period and every new record of\n"
    "the concentrators' logging memory go to the data files, and raport.log gets the start,\n"
    "exit and warning entries. orvexcfg.ini is the one beside the program when it runs\n"
    "from a build or an unpacked copy in a writable folder outside /usr and /opt, otherwise\n"
    "~/.config/orvex/orvexcfg.ini ($XDG_CONFIG_HOME/orvex), or the FILE that --config\n"
    "names (the system service's is /var/lib/orvex/orvexcfg.ini); make the first\n"
    "configuration with the desktop program. SIGTERM, SIGINT or SIGHUP end the recording\n"
    "in order. Messages go to standard error, one a line: a port opened, lost (and why) and\n"
    "back, another concentrator answering on a port, the start and end of the download of\n"
    "a concentrator's memory, and every warning written to raport.log. A port that is\n"
    "missing or fails is opened again, first after 1 s, then with a pause that grows to\n"
    "30 s.\n";

// Standard error, one message per line: a text made for a message box holds CR LF between
// its lines, which become lines of their own. Handed to stdio in one call, so lines of
// several threads never interleave.
void PrintLines(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        if (!line.empty())
            out.append("orvexd: ").append(line).append("\n");
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    std::fputs(out.c_str(), stderr);
}

class CStderrMessages : public IStartupMessages {
public:
    void Show(Kind, const std::string& strText) override { PrintLines(strText); }
};

// Every warning written to raport.log, also on standard error, so that whoever reads the
// recorder's journal sees that data files fail. One line each, whatever the text holds.
void EchoWarning(std::string_view strText) {
    std::string line = "Uwaga! ";
    for (const char c : strText)
        line += c == '\r' || c == '\n' ? ' ' : c;
    PrintLines(line);
}

// The concentrators' connection events, one line each, for the journal. Called on their
// acquisition threads; each line goes out in one call.
class CStderrObserver : public IConcentratorObserver {
public:
    void OnPortOpened(const CConcentrator& c) override {
        Print(c, "port " + c.Device() + " otwarty");
    }
    void OnCommunicationLost(const CConcentrator& c, const LossReason& reason) override {
        Print(c, "łączność utracona: " + LossReasonText(reason));
    }
    void OnCommunicationBack(const CConcentrator& c) override { Print(c, "łączność przywrócona"); }
    void OnIdentityMismatch(const CConcentrator& c, int nKnown, int nFound) override {
        Print(c, "na " + c.Device() + " koncentrator " + SerialNumberText(nFound) + " zamiast " +
                     SerialNumberText(nKnown) + "; jego dane nie są zapisywane");
    }
    void OnCatchUpBegin(const CConcentrator& c) override {
        Print(c, "odczyt pamięci koncentratora rozpoczęty");
    }
    void OnCatchUpEnd(const CConcentrator& c, int nRecords) override {
        Print(c, "odczyt pamięci koncentratora zakończony, nowych rekordów: " +
                     std::to_string(nRecords));
    }

private:
    static void Print(const CConcentrator& c, const std::string& strEvent) {
        PrintLines(c.PortName() + " \"" + c.Name() + "\": " + strEvent);
    }
};

// Waits until a termination signal arrives.
void WaitForTermination(CTerminationSignals& signals) {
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
    // The system's texts (the descriptions of errors) in the user's language.
    std::setlocale(LC_ALL, "");
    const ProgramOptions options = ParseProgramOptions(argc, argv, OtherArguments::Refused);
    if (const int nExit = AnswerProgramOptions(options, "orvexd", RECORDER_USAGE, ORVEX_VERSION);
        nExit >= 0)
        return nExit;

    // Before any thread starts, so that every thread leaves the signals to this one.
    CTerminationSignals signals;
    if (int error = signals.Install()) {
        PrintLines(std::string("cannot watch termination signals: ") + std::strerror(error));
        return 1;
    }

    CAppCore core;
    CStderrMessages messages;
    // Before the session, which closes the concentrators that tell it their events.
    CStderrObserver observer;
    CRecordingSession session(core, messages);
    // The recorder only reads the configuration: when it refuses to run, it leaves no file
    // and no folder behind.
    const std::string strConfig =
        options.strConfig.empty() ? LocateConfigFile(false) : options.strConfig;
    if (strConfig.empty()) {
        PrintLines("no folder for orvexcfg.ini: the program's folder is an installed one or "
                   "not writable, and neither XDG_CONFIG_HOME nor HOME names another");
        return 1;
    }
    if (!session.OpenConfiguration(strConfig, false)) {
        const int nError = core.m_config.GetLastError();
        if (nError == ENOENT) {
            PrintLines(strConfig + " does not exist; make the first configuration with the "
                                   "desktop program orvex");
        } else {
            PrintLines("cannot open the configuration " + strConfig + ": " + std::strerror(nError));
        }
        return 1;
    }
    if (!session.IsConfigured()) {
        PrintLines(strConfig + " holds no configuration yet; make the first configuration "
                               "with the desktop program orvex");
        return 1;
    }
    session.LoadGeneralSettings();
    // Said once at start, so that a recorder that records less than it seems asked to is
    // never silent about why.
    for (const std::string& strProblem : DescribeConfigProblems(core.m_config))
        PrintLines(strProblem);
    if (const std::string strNote = ConfigEncodingNote(core.m_config); !strNote.empty())
        PrintLines(strNote);
    core.SetWarningSink(EchoWarning);
    session.CheckDataFolder();
    session.OpenEventLog();
    session.SetConcentratorObserver(&observer);
    session.StartPublishing();
    session.OpenConcentrators();

    WaitForTermination(signals);
    session.Exit();
    if (const int nError = core.SaveConfiguration())
        PrintLines(ConfigSaveMessage(strConfig, nError));
    return 0;
}
