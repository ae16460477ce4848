/*
 * Finds the configuration file and translates between the text entries of a CIniFile and the
 * settings structures. The reading functions supply a default for a missing entry, and the writing
 * functions hand each value to the store as text. Numbers and flags go out through NumberText and
 * come back through ConfigNumber. DescribeConfigProblems uses the same reading functions as the
 * rest, so it judges the values that those functions really yield. The remaining functions settle
 * folders: the user's home, "~" in a path, and whether a data path can be stored and created.
 */
#include "config/Config.h"

#include "config/CodePage.h"
#include "config/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string NumberText(long nValue) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", nValue);
    return text;
}

// Both numbers count from 1, so callers with a zero-based index add 1 first; port 2 and input 3
// give "COM2-03".
std::string InputKey(int nPort, int nInput) {
    char key[32];
    std::snprintf(key, sizeof key, "COM%d-%02d", nPort, nInput);
    return key;
}

// stat follows symbolic links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& strPath) {
    struct stat st {};
    return stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates a missing folder with the private mode that configuration folders get.
bool MakeConfigFolder(const std::string& strPath) {
    // EEXIST is accepted because another process may make the folder between the check and the
    // mkdir.
    return IsFolder(strPath) || mkdir(strPath.c_str(), 0700) == 0 || errno == EEXIST;
}

// The folders that packages and administrators install programs into.
bool IsInstalledProgramFolder(std::string_view strFolder) {
    for (const std::string_view strPrefix : {"/usr", "/opt"}) {
        // The prefix must end at a path component: "/opt" and "/opt/orvex" match, "/optical" does
        // not.
        if (strFolder.starts_with(strPrefix) &&
            (strFolder.size() == strPrefix.size() || strFolder[strPrefix.size()] == '/'))
            return true;
    }
    return false;
}

} // namespace

// Tries the program's own folder first, then an absolute XDG_CONFIG_HOME, then ".config" under the
// home folder. The result is empty when none of them applies. An empty strExeFolder skips the
// first choice.
std::string LocateConfigFile(const std::string& strExeFolder, const char* pszXdgConfigHome,
                             const char* pszHome, bool bCreateFolder) {
    // Only a build or an unpacked copy keeps its configuration beside it: an installed
    // program's folder is the system's, also for root, who may write there. Writable for
    // this process's effective identity, as the save will be.
    if (!strExeFolder.empty() && !IsInstalledProgramFolder(strExeFolder) &&
        faccessat(AT_FDCWD, strExeFolder.c_str(), W_OK, AT_EACCESS) == 0)
        return strExeFolder + "/" + CFG_FILE_NAME;

    std::string strBase;
    // The XDG base directory rules call a relative path invalid, so one is ignored and the home
    // folder is tried.
    if (pszXdgConfigHome && pszXdgConfigHome[0] == '/')
        strBase = pszXdgConfigHome;
    else if (pszHome && pszHome[0] != '\0')
        strBase = std::string(pszHome) + "/.config";
    else
        return {};
    const std::string strFolder = strBase + "/orvex";
    // A folder that cannot be made shows later as a store that cannot be opened.
    if (bCreateFolder) {
        // mkdir makes a single level, so the base has to exist before the folder inside it.
        MakeConfigFolder(strBase);
        MakeConfigFolder(strFolder);
    }
    return strFolder + "/" + CFG_FILE_NAME;
}

std::string LocateConfigFile(bool bCreateFolder) {
    std::string strExeFolder;
    // Resolving the link gives the folder of the real executable, even when it was started through
    // a symbolic link. realpath allocates the result, hence the free. On failure strExeFolder
    // stays empty.
    if (char* pszExe = realpath("/proc/self/exe", nullptr)) {
        strExeFolder = pszExe;
        std::free(pszExe);
        const auto slash = strExeFolder.rfind('/');
        // Keeps at least one character, so that a program in the root folder gives "/" rather than
        // an empty text: "/orvex" has its slash at 0 and is cut to length 1.
        strExeFolder.resize(slash == std::string::npos ? 0 : std::max<std::size_t>(slash, 1));
    }
    return LocateConfigFile(strExeFolder, std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"),
                            bCreateFolder);
}

bool OpenConfigStore(CIniFile& store, const std::string& strPath, bool bCreate) {
    return store.Open(strPath, true, bCreate, true, false);
}

// Reads the leading number and ignores what follows: "60s" gives 60, while "abc" and an empty text
// give 0. Values outside the int range are clamped instead of wrapping. The copy is there because
// strtol needs a terminated string.
int ConfigNumber(std::string_view strText) {
    const std::string text(strText);
    const long nValue = std::strtol(text.c_str(), nullptr, 10);
    if (nValue > INT_MAX)
        return INT_MAX;
    if (nValue < INT_MIN)
        return INT_MIN;
    return static_cast<int>(nValue);
}

bool IsConfigValid(const CIniFile& store) {
    // Any text in the entry counts, not just CFG_VALID_MARK.
    return !store.GetString(CFG_SECTION_GLOBAL, CFG_KEY_VALID, "").empty();
}

void MarkConfigValid(CIniFile& store) {
    store.SetString(CFG_SECTION_GLOBAL, CFG_KEY_VALID, CFG_VALID_MARK);
}

// The defaults stand in for missing entries only. An entry that is present but not a number reads
// as 0, so "yes" turns a flag off, even the notify flag whose default is on.
GeneralSettings ReadGeneralSettings(const CIniFile& store) {
    GeneralSettings settings;
    settings.strDataPath = store.GetString(CFG_SECTION_GLOBAL, CFG_KEY_PATH, "");
    settings.bPcLogging = ConfigNumber(store.GetString(CFG_SECTION_GLOBAL, CFG_KEY_LOG, "0")) != 0;
    settings.bHidePromo =
        ConfigNumber(store.GetString(CFG_SECTION_GLOBAL, CFG_KEY_KAMSO, "0")) != 0;
    settings.nLogPeriod =
        ConfigNumber(store.GetString(CFG_SECTION_GLOBAL, CFG_KEY_LOG_PERIOD, "60"));
    settings.bNotify = ConfigNumber(store.GetString(CFG_SECTION_GLOBAL, CFG_KEY_NOTIFY, "1")) != 0;
    return settings;
}

// Does not write bNotify; that entry changes only through WriteNotifySetting, so a caller that
// changes both must call both.
void WriteGeneralSettings(CIniFile& store, const GeneralSettings& settings) {
    // A folder may hold ";", which the reading would take for a comment.
    store.SetWholeString(CFG_SECTION_GLOBAL, CFG_KEY_PATH, settings.strDataPath);
    store.SetString(CFG_SECTION_GLOBAL, CFG_KEY_LOG, NumberText(settings.bPcLogging));
    store.SetString(CFG_SECTION_GLOBAL, CFG_KEY_KAMSO, NumberText(settings.bHidePromo));
    store.SetString(CFG_SECTION_GLOBAL, CFG_KEY_LOG_PERIOD, NumberText(settings.nLogPeriod));
}

void WriteNotifySetting(CIniFile& store, bool bNotify) {
    store.SetString(CFG_SECTION_GLOBAL, CFG_KEY_NOTIFY, NumberText(bNotify));
}

GeneralSettings FirstRunSettings(const char* pszHome) {
    GeneralSettings settings;
    settings.strDataPath = std::string(pszHome ? pszHome : "") + "/orvex";
    // A home folder whose name cannot be stored leaves the path empty, a state that
    // DescribeConfigProblems reports.
    if (CheckDataPath(settings.strDataPath) != DATA_PATH_OK)
        settings.strDataPath.clear();
    settings.bPcLogging = false;
    settings.bHidePromo = false;
    settings.nLogPeriod = CFG_LOG_PERIOD_DEFAULT;
    return settings;
}

namespace {

// The home folder in the account database: of the user named, or of this process's user
// when pszUser is null. Empty when there is none.
std::string AccountHomeFolder(const char* pszUser) {
    const long nSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system sets no limit; the fixed size then serves instead.
    std::vector<char> buffer(nSize > 0 ? static_cast<std::size_t>(nSize) : 16384);
    passwd entry{};
    passwd* pResult = nullptr;
    const int nError = pszUser
                           ? getpwnam_r(pszUser, &entry, buffer.data(), buffer.size(), &pResult)
                           : getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &pResult);
    // An unknown user is not an error: the call returns 0 and leaves pResult null. The name and
    // folder pointers in entry lead into buffer, so the folder must be copied into the returned
    // string before buffer goes.
    if (nError != 0 || !pResult || !pResult->pw_dir)
        return {};
    return pResult->pw_dir;
}

} // namespace

// HOME takes precedence over the account database, and an empty HOME counts as unset.
std::string HomeFolder() {
    const char* pszHome = std::getenv("HOME");
    if (pszHome && pszHome[0] != '\0')
        return pszHome;
    return AccountHomeFolder(nullptr);
}

// For "~user/data", slash is 5, the user is "user" and the rest is "/data"; for a bare "~" both
// are empty and the result is the home folder itself. When no home folder is found the path comes
// back unchanged, tilde included.
std::string ExpandHomeFolder(std::string_view strPath) {
    if (!strPath.starts_with('~'))
        return std::string(strPath);
    const auto slash = std::min(strPath.find('/'), strPath.size());
    const std::string strUser(strPath.substr(1, slash - 1));
    const std::string strHome = strUser.empty() ? HomeFolder() : AccountHomeFolder(strUser.c_str());
    if (strHome.empty())
        return std::string(strPath);
    const std::string_view rest = strPath.substr(slash);
    // "/" as the home folder must not give "//data".
    if (strHome == "/" && !rest.empty())
        return std::string(rest);
    return strHome + std::string(rest);
}

// Testing single bytes is enough for control characters, because the bytes of a multi-byte UTF-8
// character are all 0x80 or above. A path with both faults reports the control character. An empty
// path passes, so callers that need a folder must check for that themselves.
DataPathFault CheckDataPath(std::string_view strPath) {
    for (const char c : strPath) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return DATA_PATH_CONTROL_CHARS;
    }
    if (!CanEncodeCp1250(strPath))
        return DATA_PATH_CODE_PAGE;
    return DATA_PATH_OK;
}

std::string PortName(int nPort) {
    return "COM" + NumberText(nPort);
}

// Ports count from 1 and the kernel's serial devices from 0: COM1 is "/dev/ttyS0".
std::string DefaultPortDevice(int nPort) {
    return "/dev/ttyS" + NumberText(nPort - 1);
}

// An empty device is replaced by the default, so strDevice is never empty here. Empty input names
// are kept as they are, which lets DescribeConfigProblems find them.
PortConfig ReadPortConfig(const CIniFile& store, int nPort) {
    const std::string strSection = PortName(nPort);
    PortConfig port;
    port.bDeclared = ConfigNumber(store.GetString(strSection, strSection, "0")) != 0;
    port.strName = store.GetString(strSection, strSection + "-Name", "");
    for (int i = 0; i < INPUT_COUNT; ++i)
        port.strInputNames[i] = store.GetString(strSection, InputKey(nPort, i + 1), "");
    port.strDevice = store.GetString(strSection, strSection + "-Device", "");
    if (port.strDevice.empty())
        port.strDevice = DefaultPortDevice(nPort);
    return port;
}

void WritePortConfigs(CIniFile& store, const PortConfig (&ports)[CFG_PORT_COUNT]) {
    // n is the port number and ports[0] belongs to COM1, hence the n - 1 in each loop.
    for (int n = 1; n <= CFG_PORT_COUNT; ++n)
        store.SetString(PortName(n), PortName(n), NumberText(ports[n - 1].bDeclared));
    for (int n = 1; n <= CFG_PORT_COUNT; ++n)
        store.SetString(PortName(n), PortName(n) + "-Name", ports[n - 1].strName);
    for (int n = 1; n <= CFG_PORT_COUNT; ++n) {
        const PortConfig& port = ports[n - 1];
        for (int i = 0; i < INPUT_COUNT; ++i)
            store.SetString(PortName(n), InputKey(n, i + 1), port.strInputNames[i]);
        store.SetString(PortName(n), PortName(n) + "-Device", port.strDevice);
    }
}

// Leaves bDeclared and strName at the defaults of the structure.
PortConfig FirstRunPortConfig(int nPort) {
    PortConfig port;
    for (int i = 0; i < INPUT_COUNT; ++i)
        port.strInputNames[i] = DefaultInputName(i);
    port.strDevice = DefaultPortDevice(nPort);
    return port;
}

namespace {

// "1", "1 and 3", "1, 3 and 16".
std::string ListText(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

} // namespace

std::vector<std::string> DescribeConfigProblems(const CIniFile& store) {
    std::vector<std::string> problems;
    const GeneralSettings settings = ReadGeneralSettings(store);
    if (settings.strDataPath.empty()) {
        problems.push_back("\"Path\" in section GLOBAL is empty: no data folder, so no data "
                           "file and no raport.log can be written");
    }
    // Read again as text so that the message can quote what the file holds: "abc" has already
    // become 0 in nLogPeriod.
    const std::string strPeriod = store.GetString(CFG_SECTION_GLOBAL, CFG_KEY_LOG_PERIOD, "");
    if (settings.bPcLogging && settings.nLogPeriod < 1) {
        problems.push_back(
            "PC-side recording off: LogPeriod \"" + strPeriod +
            "\" is not a number of seconds above 0 (the Options dialog takes 10 to 99999999)");
    }
    // Past the dialog's range two records lie years apart: recording on in name only.
    if (settings.bPcLogging && settings.nLogPeriod > CFG_LOG_PERIOD_MAX) {
        problems.push_back("PC-side recording as good as off: LogPeriod \"" + strPeriod +
                           "\" is more seconds than the Options dialog takes (10 to 99999999), "
                           "years between two records");
    }

    bool bAnyDeclared = false;
    // Never reported together with the message that no port is declared, since only declared ports
    // add to this list.
    std::vector<std::string> portProblems;
    for (int nPort = 1; nPort <= CFG_PORT_COUNT; ++nPort) {
        const PortConfig port = ReadPortConfig(store, nPort);
        if (!port.bDeclared)
            continue;
        bAnyDeclared = true;
        std::vector<std::string> numbers;
        std::vector<std::string> names;
        for (int i = 0; i < INPUT_COUNT; ++i) {
            if (!port.strInputNames[i].empty())
                continue;
            numbers.push_back(NumberText(i + 1));
            names.push_back(DefaultInputName(i));
        }
        if (numbers.empty())
            continue;
        const bool bOne = numbers.size() == 1;
        portProblems.push_back(PortName(nPort) + " \"" + port.strName +
                               "\": " + (bOne ? "input " : "inputs ") + ListText(numbers) +
                               (bOne ? " has an empty name; its data files use the default name "
                                     : " have empty names; their data files use the default "
                                       "names ") +
                               ListText(names));
    }
    if (!bAnyDeclared) {
        problems.push_back("no port is declared (COM1 to COM8 are all 0 or missing): there is "
                           "no concentrator to record from");
    }
    problems.insert(problems.end(), portProblems.begin(), portProblems.end());
    return problems;
}

// Returns an empty text when the file was not read as UTF-8, so there is nothing to tell.
// Otherwise SavesAsUtf8 decides whether the note announces that the file stays UTF-8 or that the
// next save converts it.
std::string ConfigEncodingNote(const CIniFile& store) {
    if (!store.WasReadAsUtf8())
        return {};
    const std::string strFile = "Plik konfiguracji " + store.GetPath() + " jest w UTF-8";
    if (store.SavesAsUtf8()) {
        return strFile + " i zawiera znaki spoza strony kodowej 1250: odczytano go jako UTF-8 "
                         "i tak zostanie zapisany";
    }
    return strFile + ": odczytano go jako UTF-8, a przy zapisie zostanie zapisany w stronie "
                     "kodowej 1250";
}

// Makes the last level only, so a missing parent folder makes it fail, as does a plain file of
// that name. The mode is narrowed by the umask, unlike the fixed private mode of the configuration
// folders.
bool EnsureDataFolder(const std::string& strPath) {
    if (IsFolder(strPath))
        return true;
    return mkdir(strPath.c_str(), 0777) == 0;
}
