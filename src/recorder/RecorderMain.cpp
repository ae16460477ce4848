// orvexd: the headless recorder. Runs the device side of the program's start-up on the
// configuration beside it, records until SIGTERM or SIGINT, then ends in order; SIGHUP
// takes over the configuration as it is now written.
#include "app/AppCore.h"
#include "app/ConfigCheck.h"
#include "app/ProgramOptions.h"
#include "app/RecordingSession.h"
#include "app/StatusMessages.h"
#include "app/TerminationSignals.h"
#include "config/Config.h"
#include "protocol/Concentrator.h"
#include "protocol/ConcentratorObserver.h"
#include "recorder/JournalLines.h"
#include "recorder/ProgressWatch.h"
#include "recorder/RecorderStart.h"
#include "recorder/ServiceNotifier.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char RECORDER_USAGE[] =
    "Usage: orvexd [OPTION]...\n"
    "Records from the Orvex concentrators declared in orvexcfg.ini, as the desktop program\n"
    "does, without windows: readings at the PC-side recording period and every new record of\n"
    "the concentrators' logging memory go to the data files, and raport.log gets the start,\n"
    "exit and warning entries. orvexcfg.ini is the one beside the program when it runs\n"
    "from a build or an unpacked copy in a writable folder outside /usr and /opt, otherwise\n"
    "~/.config/orvex/orvexcfg.ini ($XDG_CONFIG_HOME/orvex), or the FILE that --config\n"
    "names (the system service's is /var/lib/orvex/orvexcfg.ini); make the first\n"
    "configuration with the desktop program. --check-config prints each problem of the\n"
    "configuration with its key and exits with 0 when the recorder would run with it, 1\n"
    "otherwise. SIGTERM or SIGINT end the recording in order; SIGHUP reads the configuration\n"
    "again and takes it over, leaving the concentrators it does not change running.\n"
    "Messages, in Polish, go to standard error (or the journal, with their priority and the\n"
    "port as fields), one a line: what is recorded, a port opened, lost (and why) and back,\n"
    "another concentrator answering on a port, the start and end of the download of a\n"
    "concentrator's memory, and every warning written to raport.log. A port that is missing\n"
    "or fails is opened again, first after 1 s, then with a pause that grows to 30 s. Exit\n"
    "status 1 when it cannot record at all. Under systemd (Type=notify) it says when it is\n"
    "ready, keeps its status current and answers the watchdog.\n"
    "\n"
    "Options:\n"
    "  -c, --config FILE   read FILE instead of the usual orvexcfg.ini\n"
    "      --check-config  check the configuration, print each problem, and end:\n"
    "                      0 when the recorder would run, 1 otherwise\n"
    "  -h, --help          show this text and end\n"
    "  -V, --version       show the program's version and end\n";

// Start-up messages about a port carry the port as a field; one the recorder keeps trying is
// a warning, one it gives up on an error.
class CJournalMessages : public IStartupMessages {
public:
    explicit CJournalMessages(CJournalLines& lines) : m_lines(lines) {}
    void Show(Kind kind, const std::string& strText) override {
        m_lines.Write(kind == MSG_ERROR ? LINE_ERROR : LINE_NOTICE, strText);
    }
    void ShowForPort(Kind, const std::string& strPortName, bool bRetried,
                     const std::string& strText) override {
        LineSource source;
        source.strPort = strPortName;
        m_lines.Write(bRetried ? LINE_WARNING : LINE_ERROR, strText, source);
    }

private:
    CJournalLines& m_lines;
};

// The concentrators' connection events, one line each, for the journal. Called on their
// acquisition threads; each line goes out whole.
class CJournalObserver : public IConcentratorObserver {
public:
    explicit CJournalObserver(CJournalLines& lines) : m_lines(lines) {}
    void OnPortOpened(const CConcentrator& c) override {
        Print(c, LINE_INFO, "port " + c.Device() + " otwarty");
    }
    void OnCommunicationLost(const CConcentrator& c, const LossReason& reason) override {
        Print(c, LINE_WARNING, "łączność utracona: " + LossReasonText(reason));
    }
    void OnCommunicationBack(const CConcentrator& c) override {
        Print(c, LINE_NOTICE, "łączność przywrócona");
    }
    void OnIdentityMismatch(const CConcentrator& c, int nKnown, int nFound) override {
        Print(c, LINE_WARNING,
              "na " + c.Device() + " koncentrator " + SerialNumberText(nFound) + " zamiast " +
                  SerialNumberText(nKnown) + "; jego dane nie są zapisywane");
    }
    void OnCatchUpBegin(const CConcentrator& c) override {
        Print(c, LINE_INFO, "odczyt pamięci koncentratora rozpoczęty");
    }
    void OnCatchUpEnd(const CConcentrator& c, int nRecords) override {
        Print(c, LINE_INFO,
              "odczyt pamięci koncentratora zakończony, nowych rekordów: " +
                  std::to_string(nRecords));
    }

private:
    void Print(const CConcentrator& c, LinePriority priority, const std::string& strEvent) {
        m_lines.Write(priority, c.PortName() + " \"" + c.Name() + "\": " + strEvent, SourceOf(c));
    }

    CJournalLines& m_lines;
};

// Records until SIGTERM or SIGINT arrives, telling the service manager how it goes and,
// while every acquisition thread makes progress, that it is alive; each SIGHUP meanwhile
// reloads the configuration.
void ServeUntilTermination(CTerminationSignals& signals, CRecordingSession& session,
                           CServiceNotifier& notifier, CProgressWatch& watch) {
    const CConcentratorList& concentrators = session.Concentrators();
    using Clock = CServiceNotifier::Clock;
    pollfd pfd{signals.Fd(), POLLIN, 0};
    for (;;) {
        const Clock::time_point now = Clock::now();
        notifier.Tick(now, watch.Check(concentrators, now),
                      ServiceStatusText(concentrators, std::time(nullptr)));
        const auto wait =
            std::chrono::ceil<std::chrono::milliseconds>(notifier.NextTick() - Clock::now());
        if (poll(&pfd, 1, static_cast<int>(std::max<long long>(wait.count(), 0))) < 0 &&
            errno != EINTR)
            return;
        if (const int nSignal = signals.Take(); nSignal == SIGHUP)
            session.Reload();
        else if (nSignal != 0)
            return;
    }
}

// --check-config: each problem of the configuration on a line; 0 when the recorder would
// run with it, 1 otherwise. Nothing is created or changed.
int CheckConfig(const std::string& strGiven) {
    CJournalLines lines;
    const std::string strConfig = strGiven.empty() ? LocateConfigFile(false) : strGiven;
    if (strConfig.empty()) {
        lines.Write(LINE_ERROR,
                    "brak katalogu na orvexcfg.ini: katalog programu jest katalogiem instalacji "
                    "albo nie można w nim pisać, a ani XDG_CONFIG_HOME, ani HOME nie wskazuje "
                    "innego");
        return 1;
    }
    const std::vector<ConfigProblem> problems = CheckConfigurationFile(strConfig);
    for (const ConfigProblem& problem : problems)
        lines.Write(problem.bBlocking ? LINE_ERROR : LINE_WARNING,
                    ConfigProblemLine(strConfig, problem));
    return HasBlockingProblem(problems) ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    // The system's texts (the descriptions of errors) in the user's language.
    std::setlocale(LC_ALL, "");
    const ProgramOptions options = ParseProgramOptions(argc, argv, OtherArguments::Refused);
    if (const int nExit = AnswerProgramOptions(options, "orvexd", RECORDER_USAGE, ORVEX_VERSION);
        nExit >= 0)
        return nExit;
    if (options.bCheckConfig)
        return CheckConfig(options.strConfig);

    CJournalLines lines;
    CServiceNotifier notifier;
    // A recorder that cannot record ends with status 1 and one line that says why, which is
    // also its last status for the service manager.
    const auto fail = [&](const std::string& strLine) {
        lines.Write(LINE_ERROR, strLine);
        notifier.Failed(strLine);
        return 1;
    };

    // Before any thread starts, so that every thread leaves the signals to this one.
    CTerminationSignals signals;
    if (int error = signals.Install())
        return fail(std::string("Nie można obsłużyć sygnałów zakończenia: ") +
                    std::strerror(error));

    CAppCore core;
    CJournalMessages messages(lines);
    // Before the session, which closes the concentrators that tell it their events.
    CJournalObserver observer(lines);
    CRecordingSession session(core, messages);
    // The recorder only reads the configuration: when it refuses to run, it leaves no file
    // and no folder behind.
    const std::string strConfig =
        options.strConfig.empty() ? LocateConfigFile(false) : options.strConfig;
    if (strConfig.empty()) {
        return fail("Brak katalogu na orvexcfg.ini: katalog programu jest katalogiem instalacji "
                    "albo nie można w nim pisać, a ani XDG_CONFIG_HOME, ani HOME nie wskazuje "
                    "innego");
    }
    if (!session.OpenConfiguration(strConfig, false)) {
        const int nError = core.m_config.GetLastError();
        if (nError == ENOENT) {
            return fail("Plik konfiguracji " + strConfig +
                        " nie istnieje; pierwszą konfigurację tworzy program orvex");
        }
        return fail(CJournalLines::OneLine(ConfigOpenMessage(strConfig, nError)));
    }
    if (!session.IsConfigured()) {
        return fail("Plik konfiguracji " + strConfig +
                    " nie zawiera jeszcze konfiguracji (pusty klucz Valid w sekcji GLOBAL); "
                    "pierwszą konfigurację tworzy program orvex");
    }
    session.LoadGeneralSettings();
    if (const std::string strWhy = ConfigCannotRecord(core.m_config, strConfig); !strWhy.empty())
        return fail(strWhy);
    if (const std::string strWhy = CreateDataFolder(core.GetDataPath()); !strWhy.empty())
        return fail(strWhy);
    if (!core.StartEventLog()) {
        return fail(CJournalLines::OneLine(
            EventLogOpenMessage(core.EventLogPath(), core.m_eventLog.GetLastError())));
    }

    lines.Write(LINE_NOTICE, StartLine(core.m_config, strConfig));
    // Said once at start, so that a recorder that records less than it seems asked to is
    // never silent about why.
    if (const std::string strLine = RecordingPeriodWarning(core.m_config); !strLine.empty())
        lines.Write(LINE_WARNING, strLine);
    if (const std::string strLine = EmptyInputNamesLine(core.m_config); !strLine.empty())
        lines.Write(LINE_NOTICE, strLine);
    if (const std::string strNote = ConfigEncodingNote(core.m_config); !strNote.empty()) {
        lines.Write(LINE_NOTICE, strNote);
        core.LogNote(strNote);
    }
    // Every warning written to raport.log, also in the journal, so that whoever reads it sees
    // that data files fail.
    core.SetWarningSink([&lines](std::string_view strText) {
        lines.Write(LINE_WARNING, "Uwaga! " + CJournalLines::OneLine(strText));
    });
    session.SetConcentratorObserver(&observer);
    session.StartPublishing();
    session.OpenConcentrators();
    notifier.Ready(ServiceStatusText(session.Concentrators(), std::time(nullptr)));

    CProgressWatch watch(lines);
    ServeUntilTermination(signals, session, notifier, watch);
    notifier.Stopping();
    session.Exit();
    if (const int nError = core.SaveConfiguration())
        lines.Write(LINE_ERROR, CJournalLines::OneLine(ConfigSaveMessage(strConfig, nError)));
    return 0;
}
