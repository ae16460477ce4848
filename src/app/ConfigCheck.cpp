/*
 * Checks a configuration without starting the recorder and returns the problems as Polish texts,
 * each blocking or a warning. CheckConfigurationFile opens the store and passes it to
 * CheckConfiguration, which runs the checks on the data folder, the recording period and the ports
 * in turn. They all append to one CProblems, so the order of the calls is the order of the report.
 * File system checks use stat and access rights and neither create nor open the things they
 * examine. HasBlockingProblem and ConfigProblemLine then serve the caller's verdict and output.
 */
#include "app/ConfigCheck.h"

#include "app/PortPlan.h"
#include "app/StatusMessages.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "config/NameRules.h"
#include "eventlog/EventLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gathers the findings in the order they are made; the method chosen sets the blocking flag. Take
// moves the list out, so it is called once, after the last check.
class CProblems {
public:
    void Blocking(std::string strKey, std::string strText) {
        m_problems.push_back({true, std::move(strKey), std::move(strText)});
    }
    void Warning(std::string strKey, std::string strText) {
        m_problems.push_back({false, std::move(strKey), std::move(strText)});
    }
    std::vector<ConfigProblem> Take() { return std::move(m_problems); }

private:
    std::vector<ConfigProblem> m_problems;
};

std::string ErrorText(int nError) {
    // The returned pointer is used, not the buffer, because the GNU form of strerror_r may return
    // a fixed text and leave the buffer untouched. The string copies it before the buffer goes out
    // of scope.
    char description[256];
    return strerror_r(nError, description, sizeof description);
}

std::string Quoted(const std::string& strText) {
    return "\"" + strText + "\"";
}

// Allowed for this process's effective identity, as opening it would be; the errno value
// of the refusal, or 0.
int AccessError(const std::string& strPath, int nMode) {
    return faccessat(AT_FDCWD, strPath.c_str(), nMode, AT_EACCESS) == 0 ? 0 : errno;
}

std::string GlobalKey(const char* pszKey) {
    return std::string("[") + CFG_SECTION_GLOBAL + "] " + pszKey;
}

// Names a key the way the file shows it: port 3 with "COM3-Device" gives "[COM3] COM3-Device".
std::string PortKey(int nPort, const std::string& strKey) {
    return "[" + PortName(nPort) + "] " + strKey;
}

std::string InputKeyName(int nPort, int nInput) {
    char key[32];
    // Inputs count from 0 in the code and from 1 in the file, so port 3, input 0 becomes
    // "COM3-01".
    std::snprintf(key, sizeof key, "COM%d-%02d", nPort, nInput + 1);
    return key;
}

// The folder that holds strPath; "." for a bare name.
std::string ParentFolder(std::string strPath) {
    // Trailing slashes would otherwise make the folder its own parent; a lone "/" is kept.
    // "/srv/data/" gives "/srv", and "/data" gives "/".
    while (strPath.size() > 1 && strPath.back() == '/')
        strPath.pop_back();
    const auto slash = strPath.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : strPath.substr(0, slash);
}

// The recorder makes the data folder itself (not the folders above it) and appends to its
// raport.log; both must be possible.
void CheckDataFolder(const std::string& strPath, CProblems& problems) {
    const std::string strKey = GlobalKey(CFG_KEY_PATH);
    // Blocking, and nothing is left to examine without a path.
    if (strPath.empty()) {
        problems.Blocking(strKey, "pusty: nie ma katalogu danych, więc nie powstanie żaden plik "
                                  "danych ani raport.log");
        return;
    }
    // Only a warning: the checks below go on and resolve the path against this process's current
    // folder, which may differ from the recorder's.
    if (strPath.front() != '/') {
        problems.Warning(strKey, Quoted(strPath) + " nie jest pełną ścieżką (od /): katalog "
                                                   "danych zależy od katalogu bieżącego "
                                                   "rejestratora");
    }
    struct stat st {};
    if (stat(strPath.c_str(), &st) == 0) {
        // Making files in a folder takes both the write and the search right, hence W_OK and X_OK
        // together.
        if (!S_ISDIR(st.st_mode)) {
            problems.Blocking(strKey, strPath + " nie jest katalogiem");
        } else if (const int nError = AccessError(strPath, W_OK | X_OK)) {
            problems.Blocking(strKey, "nie można zapisywać w katalogu danych " + strPath + ": " +
                                          ErrorText(nError));
        } else {
            // A missing raport.log is made at start.
            const std::string strLog = strPath + "/" + EL_FILE_NAME;
            if (stat(strLog.c_str(), &st) != 0)
                return;
            // From here st describes raport.log, no longer the folder. The log is judged
            // separately, since a writable folder may hold a file that this process may not write.
            if (!S_ISREG(st.st_mode)) {
                problems.Blocking(strKey, strLog + " nie jest zwykłym plikiem");
            } else if (const int nLogError = AccessError(strLog, W_OK)) {
                problems.Blocking(strKey,
                                  "nie można dopisywać do " + strLog + ": " + ErrorText(nLogError));
            }
        }
        return;
    }
    // Saved at once, since building the texts below may change errno.
    const int nError = errno;
    // Only a missing folder can still be made by the recorder. Any other failure, such as no right
    // to pass through a folder above it, blocks straight away.
    if (nError != ENOENT) {
        problems.Blocking(strKey, "nie można sięgnąć do katalogu danych " + strPath + ": " +
                                      ErrorText(nError));
        return;
    }
    const std::string strMissing =
        "katalog danych " + strPath + " nie istnieje i rejestrator nie może go utworzyć: ";
    const std::string strParent = ParentFolder(strPath);
    // One level is enough: for "/srv/orvex/data" with "/srv/orvex" missing, the check fails here
    // even if "/srv" is writable.
    if (stat(strParent.c_str(), &st) != 0) {
        problems.Blocking(strKey, strMissing + "nie ma katalogu " + strParent +
                                      " (rejestrator tworzy tylko sam katalog danych, bez "
                                      "katalogów nad nim)");
    } else if (!S_ISDIR(st.st_mode)) {
        problems.Blocking(strKey, strMissing + strParent + " nie jest katalogiem");
    } else if (const int nParentError = AccessError(strParent, W_OK | X_OK)) {
        problems.Blocking(strKey, strMissing + "nie można zapisywać w katalogu " + strParent +
                                      ": " + ErrorText(nParentError));
    }
}

// Only while PC-side recording is on does the period count.
void CheckLogPeriod(const CIniFile& store, const GeneralSettings& settings, CProblems& problems) {
    if (!settings.bPcLogging)
        return;
    const std::string strKey = GlobalKey(CFG_KEY_LOG_PERIOD);
    // The raw text is fetched beside the parsed number, so that the message can quote what the
    // user wrote and the last test can tell whether it was a plain number.
    const std::string strText = store.GetString(CFG_SECTION_GLOBAL, CFG_KEY_LOG_PERIOD, "60");
    // The range tests come first and the branches exclude each other, so the period gets at most
    // one warning. A text such as "30s", if read as 30, passes both range tests and is caught by
    // the digit test.
    if (settings.nLogPeriod < 1) {
        problems.Warning(strKey, Quoted(strText) + " nie jest liczbą sekund większą od 0: zapis "
                                                   "na PC nie zapisze nic (okno Opcje przyjmuje "
                                                   "10 do 99999999)");
    } else if (settings.nLogPeriod > CFG_LOG_PERIOD_MAX) {
        problems.Warning(strKey, Quoted(strText) + " to więcej sekund, niż przyjmuje okno Opcje "
                                                   "(10 do 99999999): lata między dwoma zapisami "
                                                   "na PC");
    } else if (!std::all_of(strText.begin(), strText.end(),
                            [](char c) { return c >= '0' && c <= '9'; })) {
        problems.Warning(strKey, Quoted(strText) + " nie jest samą liczbą; odczytano ją jako " +
                                     std::to_string(settings.nLogPeriod) + " s");
    }
}

// What keeps the port's device from being opened by this process, as far as access rights
// tell; the device itself is not opened, since a running recorder may hold it.
void CheckDevice(int nPort, const PortConfig& port, CProblems& problems) {
    const std::string strPort = PortName(nPort);
    const std::string strKey = PortKey(nPort, strPort + "-Device");
    const std::string& strDevice = port.strDevice;
    // Device findings are warnings, since a concentrator can start without its device and open it
    // later. This one does not end the check; the path is still examined as it stands.
    if (CheckDevicePath(strDevice) == DEVICE_NOT_ABSOLUTE)
        problems.Warning(strKey, Quoted(strDevice) + " nie jest pełną ścieżką (od /)");
    struct stat st {};
    // Carries the first obstacle through the steps below: the errno value of stat, or else that of
    // the access test, or 0 when neither objects.
    int nError = stat(strDevice.c_str(), &st) == 0 ? 0 : errno;
    // Returns here because advice on opening a port would not fit a regular file or a folder.
    if (nError == 0 && !S_ISCHR(st.st_mode)) {
        problems.Warning(strKey, strDevice + " nie jest urządzeniem znakowym (portem szeregowym)");
        return;
    }
    // A serial port is used in both directions, so reading and writing must both be allowed.
    if (nError == 0)
        nError = AccessError(strDevice, R_OK | W_OK);
    if (nError != 0) {
        problems.Warning(strKey,
                         PortOpenAdvice(nError, strPort, strDevice, LookUpPortAccess(strDevice)));
    }
}

// "a, b", with a run of three or more in a row as "first do last".
std::string ListText(const std::vector<int>& inputs,
                     const std::function<std::string(int)>& fnText) {
    // Expects the numbers in ascending order. With InputKeyName on port 1, inputs 0, 1, 2 and 5
    // give "COM1-01 do COM1-03, COM1-06", while the pair 3 and 4 is written out as "COM1-04,
    // COM1-05".
    std::string strText;
    for (std::size_t i = 0; i < inputs.size();) {
        std::size_t nEnd = i + 1;
        // Moves nEnd one past the last number of the run that starts at i, so nEnd - i is the
        // run's length.
        while (nEnd < inputs.size() && inputs[nEnd] == inputs[nEnd - 1] + 1)
            ++nEnd;
        strText += (strText.empty() ? "" : ", ") + fnText(inputs[i]);
        if (nEnd - i >= 3)
            strText += " do " + fnText(inputs[nEnd - 1]);
        else if (nEnd - i == 2)
            strText += ", " + fnText(inputs[i + 1]);
        // Continues behind the whole run; nEnd is at least i + 1, so the loop comes to an end.
        i = nEnd;
    }
    return strText;
}

void CheckEmptyInputNames(int nPort, const PortConfig& port, CProblems& problems) {
    // Collected first so that a port with many empty names gets one warning, not one for each
    // input.
    std::vector<int> empty;
    for (int i = 0; i < INPUT_COUNT; ++i) {
        if (port.strInputNames[i].empty())
            empty.push_back(i);
    }
    if (empty.empty())
        return;
    // Keys and replacement names go through the same grouping, so the two lists in the warning
    // match item for item.
    const std::string strKeys =
        ListText(empty, [nPort](int nInput) { return InputKeyName(nPort, nInput); });
    const std::string strNames = ListText(empty, DefaultInputName);
    problems.Warning(PortKey(nPort, strKeys),
                     empty.size() == 1
                         ? "pusta nazwa wejścia: jego pliki danych dostaną nazwę " + strNames
                         : "puste nazwy wejść: ich pliki danych dostaną nazwy " + strNames);
}

void CheckNameChange(const NameChange& change, CProblems& problems) {
    const std::string strPort = PortName(change.nPort);
    // A negative nInput marks a change to the concentrator's own name; from 0 up it is the index
    // of an input.
    const std::string strKey =
        change.nInput < 0 ? strPort + "-Name" : InputKeyName(change.nPort, change.nInput);
    // An empty old name gets its own wording, as quoting it would show the reader just a pair of
    // quotation marks.
    const std::string strWhat = change.strOld.empty()
                                    ? std::string("pusta nazwa powtarza się")
                                    : "nazwa " + Quoted(change.strOld) + " powtarza się";
    problems.Warning(PortKey(change.nPort, strKey),
                     strWhat + ": pliki danych " +
                         (change.nInput < 0 ? "tego koncentratora" : "tego wejścia") +
                         " dostaną nazwę " + Quoted(change.strNew));
}

void CheckPorts(const CIniFile& store, CProblems& problems) {
    // The plan is made once and kept for the whole function; the port references below point into
    // it.
    const PortPlan plan = PlanPorts(store);
    bool bAnyDeclared = false;
    // Ports are numbered from 1 and the plan's arrays from 0, so COM1 is at index 0.
    for (int nPort = 1; nPort <= CFG_PORT_COUNT; ++nPort)
        bAnyDeclared = bAnyDeclared || plan.ports[nPort - 1].bDeclared;
    // One blocking problem for the whole file; going on could add nothing about ports that are not
    // in use.
    if (!bAnyDeclared) {
        problems.Blocking("[COMn] COMn", "żaden z portów COM1 do COM8 nie jest zadeklarowany "
                                         "(wszystkie mają 0 albo ich brak): nie ma z czego "
                                         "zapisywać");
        return;
    }
    for (int nPort = 1; nPort <= CFG_PORT_COUNT; ++nPort) {
        const PortConfig& port = plan.ports[nPort - 1];
        const std::string strPort = PortName(nPort);
        // Holds the number of the other port, or 0 for none. It is tested before bDeclared, so the
        // conflict is reported whatever that flag says. The remaining checks are skipped because
        // the port will not be opened.
        if (const int nOther = plan.nSharedWith[nPort - 1]) {
            // Added in parentheses only when it differs from the configured path, so that the user
            // can see why two different spellings count as one device.
            const std::string strResolved = plan.resolved[nPort - 1];
            problems.Warning(PortKey(nPort, strPort + "-Device"),
                             "urządzenie " + port.strDevice +
                                 (strResolved == port.strDevice ? "" : " (" + strResolved + ")") +
                                 " jest już urządzeniem portu " + PortName(nOther) + ": port " +
                                 strPort + " nie będzie otwierany");
            continue;
        }
        if (!port.bDeclared)
            continue;
        // The changes are filtered twice so that the report follows a fixed order for a port: its
        // own name, the device, empty input names, then repeated input names.
        for (const NameChange& change : plan.nameChanges) {
            if (change.nPort == nPort && change.nInput < 0)
                CheckNameChange(change, problems);
        }
        CheckDevice(nPort, port, problems);
        // The names as written: the plan has given empty ones their defaults.
        CheckEmptyInputNames(nPort, ReadPortConfig(store, nPort), problems);
        for (const NameChange& change : plan.nameChanges) {
            if (change.nPort == nPort && change.nInput >= 0)
                CheckNameChange(change, problems);
        }
    }
}

} // namespace

std::vector<ConfigProblem> CheckConfiguration(const CIniFile& store) {
    CProblems problems;
    // The other checks still run after this finding, so the user sees all the problems at once
    // instead of one per attempt.
    if (!IsConfigValid(store)) {
        problems.Blocking(GlobalKey(CFG_KEY_VALID), "brak: pierwszej konfiguracji jeszcze nie "
                                                    "zrobiono; zrób ją programem orvex");
    }
    // Read once and shared, so the folder and period checks judge the same values.
    const GeneralSettings settings = ReadGeneralSettings(store);
    CheckDataFolder(settings.strDataPath, problems);
    CheckLogPeriod(store, settings, problems);
    CheckPorts(store, problems);
    return problems.Take();
}

std::vector<ConfigProblem> CheckConfigurationFile(const std::string& strPath) {
    CIniFile store;
    if (!OpenConfigStore(store, strPath, false)) {
        // Taken before anything else is asked of the store. A missing file gets advice of its own,
        // and other errors are explained with the system's text.
        const int nError = store.GetLastError();
        ConfigProblem problem;
        problem.bBlocking = true;
        problem.strText =
            nError == ENOENT ? "nie istnieje; zrób pierwszą konfigurację programem "
                               "orvex"
                             : "nie można otworzyć pliku do odczytu i zapisu: " + ErrorText(nError);
        // The key stays empty because the problem concerns the file as a whole, and no check runs
        // on a store that did not open.
        return {problem};
    }
    return CheckConfiguration(store);
}

// False for an empty list and for one that holds only warnings.
bool HasBlockingProblem(const std::vector<ConfigProblem>& problems) {
    return std::any_of(problems.begin(), problems.end(),
                       [](const ConfigProblem& problem) { return problem.bBlocking; });
}

// Gives one line from the general to the particular, such as "orvexcfg.ini: [COM3] COM3-Device:
// uwaga: " and the text. Without a key that part is left out together with its colon.
std::string ConfigProblemLine(const std::string& strPath, const ConfigProblem& problem) {
    std::string strLine = strPath + ": ";
    if (!problem.strKey.empty())
        strLine += problem.strKey + ": ";
    return strLine + (problem.bBlocking ? "błąd: " : "uwaga: ") + problem.strText;
}
