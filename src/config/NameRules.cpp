#include "config/NameRules.h"

#include "config/CodePage.h"
#include "data/DataFileWriter.h"
#include "protocol/Concentrator.h"

#include <algorithm>
#include <climits>
#include <set>

namespace {

// C0 controls, DEL, and the C1 controls U+0080 to U+009F (UTF-8 C2 80 to C2 9F).
bool HasControlCharacter(std::string_view strText) {
    for (std::size_t i = 0; i < strText.size(); ++i) {
        const auto c = static_cast<unsigned char>(strText[i]);
        if (c < 0x20 || c == 0x7F)
            return true;
        if (c == 0xC2 && i + 1 < strText.size()) {
            const auto next = static_cast<unsigned char>(strText[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return true;
        }
    }
    return false;
}

// The longest start of strText that keeps to nMaxChars characters and nMaxBytes bytes, cut
// between characters, as the concentrator cuts its name.
std::string CutName(std::string_view strText, std::size_t nMaxChars, std::size_t nMaxBytes) {
    std::size_t n = 0;
    for (std::size_t nChars = 0; n < strText.size() && nChars < nMaxChars; ++nChars) {
        std::size_t next = n + 1;
        while (next < strText.size() && (static_cast<unsigned char>(strText[next]) & 0xC0) == 0x80)
            ++next;
        if (next > nMaxBytes)
            break;
        n = next;
    }
    return std::string(strText.substr(0, n));
}

std::string ConcentratorName(std::string_view strName) {
    return CutName(strName, CConcentrator::NAME_MAX_CHARS, CConcentrator::NAME_SIZE - 1);
}

// "<name> (<tag>)", or "<name> (<tag>, n)" for the n-th try from 2 on; for an empty name the
// tag alone, or "<tag> (n)". A concentrator's name is shortened so that the whole keeps to
// its size.
std::string TaggedName(const std::string& strName, const std::string& strTag, int nTry,
                       bool bConcentrator) {
    const std::string strCount = nTry > 1 ? std::to_string(nTry) : std::string();
    if (strName.empty())
        return strCount.empty() ? strTag : strTag + " (" + strCount + ")";
    const std::string strSuffix =
        " (" + strTag + (strCount.empty() ? std::string() : ", " + strCount) + ")";
    if (!bConcentrator)
        return strName + strSuffix;
    const std::string strBase =
        CutName(strName, CConcentrator::NAME_MAX_CHARS - CharCount(strSuffix),
                CConcentrator::NAME_SIZE - 1 - strSuffix.size());
    return strBase + strSuffix;
}

// The first tagged name of strName that fits: fnFree says whether a name may be taken.
template <class Free>
std::string FirstFreeName(const std::string& strName, const std::string& strTag, bool bConcentrator,
                          Free fnFree) {
    for (int nTry = 1;; ++nTry) {
        std::string strCandidate = TaggedName(strName, strTag, nTry, bConcentrator);
        if (fnFree(strCandidate))
            return strCandidate;
    }
}

// The names of the data files of one input, without folder and extension: the file of the
// concentrator's memory and the PC-side one. An input named "T (PC)" shares a name with the
// PC-side file of an input named "T".
std::vector<std::string> FileStems(const std::string& strConcentrator,
                                   const std::string& strInput) {
    const std::string strStem = strConcentrator + " - " + strInput;
    return {strStem, strStem + " (PC)"};
}

} // namespace

std::vector<NameChange> DistinguishDataFileNames(PortConfig (&ports)[CFG_PORT_COUNT]) {
    std::vector<NameChange> changes;

    // The concentrators' names, as the concentrators keep them.
    std::set<std::string> configuredNames;
    for (const PortConfig& port : ports) {
        if (port.bDeclared)
            configuredNames.insert(ConcentratorName(port.strName));
    }
    std::set<std::string> takenNames;
    std::vector<NameChange> nameChanges(CFG_PORT_COUNT, NameChange{0, -1, {}, {}});
    for (int n = 1; n <= CFG_PORT_COUNT; ++n) {
        PortConfig& port = ports[n - 1];
        if (!port.bDeclared)
            continue;
        std::string strName = ConcentratorName(port.strName);
        if (takenNames.count(strName) != 0) {
            strName = FirstFreeName(strName, PortName(n), true, [&](const std::string& s) {
                return takenNames.count(s) == 0 && configuredNames.count(s) == 0;
            });
            nameChanges[n - 1] = {n, -1, port.strName, strName};
            port.strName = strName;
        }
        takenNames.insert(strName);
    }

    // The inputs' file names, across all ports: with distinct concentrator names only the
    // inputs of one port can share a file, unless a name holds " - " or " (PC)".
    std::set<std::string> configuredStems;
    for (const PortConfig& port : ports) {
        if (!port.bDeclared)
            continue;
        for (int i = 0; i < INPUT_COUNT; ++i) {
            for (std::string& strStem : FileStems(ConcentratorName(port.strName),
                                                  DataFileInputName(port.strInputNames[i], i)))
                configuredStems.insert(std::move(strStem));
        }
    }
    std::set<std::string> takenStems;
    const auto Free = [&takenStems](const std::vector<std::string>& stems) {
        return std::none_of(stems.begin(), stems.end(),
                            [&](const std::string& s) { return takenStems.count(s) != 0; });
    };
    for (int n = 1; n <= CFG_PORT_COUNT; ++n) {
        PortConfig& port = ports[n - 1];
        if (!port.bDeclared)
            continue;
        if (nameChanges[n - 1].nPort != 0)
            changes.push_back(nameChanges[n - 1]);
        const std::string strName = ConcentratorName(port.strName);
        for (int i = 0; i < INPUT_COUNT; ++i) {
            std::string strInput = DataFileInputName(port.strInputNames[i], i);
            if (!Free(FileStems(strName, strInput))) {
                const std::string strOld = strInput;
                strInput = FirstFreeName(
                    strOld, "wejście " + std::to_string(i + 1), false, [&](const std::string& s) {
                        const std::vector<std::string> stems = FileStems(strName, s);
                        return Free(stems) &&
                               std::none_of(stems.begin(), stems.end(), [&](const std::string& t) {
                                   return configuredStems.count(t) != 0;
                               });
                    });
                changes.push_back({n, i, strOld, strInput});
                port.strInputNames[i] = strInput;
            }
            for (std::string& strStem : FileStems(strName, strInput))
                takenStems.insert(std::move(strStem));
        }
    }
    return changes;
}

std::string NameChangesWarning(const std::vector<NameChange>& changes) {
    if (changes.empty())
        return {};
    std::string strText = "Powtórzone nazwy w konfiguracji; pliki danych pod nazwami: ";
    for (std::size_t k = 0; k < changes.size(); ++k) {
        const NameChange& change = changes[k];
        if (k > 0)
            strText += "; ";
        strText += PortName(change.nPort);
        if (change.nInput >= 0)
            strText += " wejście " + std::to_string(change.nInput + 1);
        strText += " \"" + change.strNew + "\"";
    }
    return strText;
}

NameFault CheckName(std::string_view strName, std::size_t nMaxChars) {
    if (!IsSafeFileNamePart(strName) || HasControlCharacter(strName))
        return NAME_FILE_CHARS;
    if (strName.find(';') != std::string_view::npos)
        return NAME_SEMICOLON;
    if (!CanEncodeCp1250(strName))
        return NAME_CODE_PAGE;
    if (nMaxChars != 0 && CharCount(strName) > nMaxChars)
        return NAME_TOO_LONG;
    return NAME_OK;
}

std::size_t CharCount(std::string_view strText) {
    std::size_t nCount = 0;
    for (const char c : strText) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++nCount;
    }
    return nCount;
}

bool FitsDataFileName(std::string_view strConcentrator, std::string_view strInput) {
    // DataFileName puts the folder and a "/" before the file's own name.
    const std::string strPath = DataFileName("", strConcentrator, strInput, true, ".dat");
    return strPath.size() - 1 <= NAME_MAX;
}

DeviceFault CheckDevicePath(std::string_view strDevice) {
    if (strDevice.empty())
        return DEVICE_OK;
    if (strDevice.front() != '/')
        return DEVICE_NOT_ABSOLUTE;
    if (HasControlCharacter(strDevice) || strDevice.find(';') != std::string_view::npos ||
        !CanEncodeCp1250(strDevice))
        return DEVICE_CHARS;
    return DEVICE_OK;
}
