/*
 * Runs the start-up checks of the recorder and builds the one-line texts it reports. Apart from
 * CreateDataFolder, which may make a directory, the functions just read the configuration store
 * and keep no state, so each call reads the settings afresh. Ports are walked from 1 to
 * CFG_PORT_COUNT, and undeclared ones are left out of the start line and of the list of unnamed
 * inputs. An empty string means there is nothing to report, so a caller tests the result with
 * empty().
 */
#include "recorder/RecorderStart.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// This is the strerror_r that returns a pointer, and the text need not lie in description, so the
// returned pointer is what gets copied into the string.
std::string SystemErrorText(int nError) {
    char description[256];
    return strerror_r(nError, description, sizeof description);
}

bool AnyPortDeclared(const CIniFile& store) {
    for (int nPort = 1; nPort <= CFG_PORT_COUNT; ++nPort) {
        if (ReadPortConfig(store, nPort).bDeclared)
            return true;
    }
    return false;
}

// "3, 16" or "wszystkie".
std::string EmptyInputList(const PortConfig& port) {
    std::string list;
    int nEmpty = 0;
    for (int i = 0; i < INPUT_COUNT; ++i) {
        if (!port.strInputNames[i].empty())
            continue;
        // Inputs are numbered from 1 in the text: empty names at indexes 2 and 15 give "3, 16".
        list += (list.empty() ? "" : ", ") + std::to_string(i + 1);
        ++nEmpty;
    }
    return nEmpty == INPUT_COUNT ? std::string("wszystkie") : list;
}

} // namespace

std::string ConfigCannotRecord(const CIniFile& store, const std::string& strConfig) {
    if (!AnyPortDeclared(store)) {
        return "Brak zadeklarowanego portu w " + strConfig +
               " (COM1 do COM8 równe 0 lub ich brak): nie ma z czego rejestrować";
    }
    if (ReadGeneralSettings(store).strDataPath.empty()) {
        return "Pusty klucz Path w sekcji GLOBAL pliku " + strConfig +
               ": brak katalogu danych, więc nie można zapisać plików danych ani raport.log";
    }
    return {};
}

std::string CreateDataFolder(const std::string& strPath) {
    struct stat st {};
    // stat follows symbolic links, so a link to an existing directory passes too.
    if (stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return {};
    // The process's umask narrows 0777. A plain file of the same name also gets here, and mkdir
    // then fails with EEXIST, which becomes the reason in the message.
    if (mkdir(strPath.c_str(), 0777) == 0)
        return {};
    // Saved at once, because building the message calls library code that may change errno.
    const int nError = errno;
    return "Nie można utworzyć zadanego katalogu " + strPath + ": " + SystemErrorText(nError);
}

std::string StartLine(const CIniFile& store, const std::string& strConfig) {
    const GeneralSettings settings = ReadGeneralSettings(store);
    std::string ports;
    for (int nPort = 1; nPort <= CFG_PORT_COUNT; ++nPort) {
        const PortConfig port = ReadPortConfig(store, nPort);
        if (!port.bDeclared)
            continue;
        ports += (ports.empty() ? "" : ", ") + PortName(nPort) + " \"" + port.strName + "\" (" +
                 port.strDevice + ")";
    }
    std::string recording = "zapis PC wyłączony";
    // A period of 0 or less counts as off even with bPcLogging set; RecordingPeriodWarning then
    // explains that case with the same limit.
    if (settings.bPcLogging && settings.nLogPeriod > 0)
        recording = "zapis PC co " + std::to_string(settings.nLogPeriod) + " s";
    return "Konfiguracja " + strConfig + "; dane w " + settings.strDataPath + "; porty: " + ports +
           "; " + recording;
}

std::string RecordingPeriodWarning(const CIniFile& store) {
    const GeneralSettings settings = ReadGeneralSettings(store);
    // Read again as raw text, so the warning can quote the key as it is written in the file and
    // not the number made from it.
    const std::string strPeriod = store.GetString(CFG_SECTION_GLOBAL, CFG_KEY_LOG_PERIOD, "");
    if (settings.bPcLogging && settings.nLogPeriod < 1) {
        return "Zapis PC wyłączony: LogPeriod \"" + strPeriod +
               "\" w sekcji GLOBAL nie jest liczbą sekund większą od 0 (okno Opcje przyjmuje 10 "
               "do 99999999)";
    }
    // Past the dialog's range two records lie years apart: recording on in name only.
    if (settings.bPcLogging && settings.nLogPeriod > CFG_LOG_PERIOD_MAX) {
        return "Zapis PC praktycznie wyłączony: LogPeriod \"" + strPeriod +
               "\" w sekcji GLOBAL to więcej sekund, niż przyjmuje okno Opcje (10 do 99999999); "
               "między dwoma rekordami miną lata";
    }
    return {};
}

std::string EmptyInputNamesLine(const CIniFile& store) {
    std::string empty;
    for (int nPort = 1; nPort <= CFG_PORT_COUNT; ++nPort) {
        const PortConfig port = ReadPortConfig(store, nPort);
        if (!port.bDeclared)
            continue;
        // A port whose inputs all have names gives an empty list and is left out. With two gaps on
        // port 1 and no names at all on port 2, the line ends in "COM1 3, 16; COM2 wszystkie".
        const std::string list = EmptyInputList(port);
        if (!list.empty())
            empty += (empty.empty() ? "" : "; ") + PortName(nPort) + " " + list;
    }
    if (empty.empty())
        return {};
    return "Wejścia bez nazwy (ich pliki danych mają nazwy domyślne WeNN): " + empty;
}
