/*
 * Lists serial devices by reading folder entries only; no device is opened. It joins the entries
 * of serial/by-id with three groups of kernel names, each sorted by itself. An adapter can
 * therefore appear twice, under its stable name and its kernel name.
 */
#include "app/SerialDevices.h"

#include <algorithm>
#include <dirent.h>

namespace {

// The names in folder strFolder that begin with strPrefix (all but "." and ".." when empty).
std::vector<std::string> NamesIn(const std::string& strFolder, const std::string& strPrefix) {
    std::vector<std::string> names;
    DIR* pDir = opendir(strFolder.c_str());
    if (!pDir)
        return names;
    while (const dirent* pEntry = readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if (strName == "." || strName == "..")
            continue;
        // A name shorter than the prefix does not match, and an empty prefix matches every name.
        if (strName.compare(0, strPrefix.size(), strPrefix) == 0)
            names.push_back(strName);
    }
    closedir(pDir);
    return names;
}

// Orders names of one prefix by the number that follows it, names without one last.
bool NaturalLess(const std::string& a, const std::string& b, std::size_t nPrefix) {
    // Gives -1 for a tail that is empty, not all digits or longer than nine digits; nine always
    // fit a long, so stol cannot overflow.
    const auto Number = [nPrefix](const std::string& s) {
        const std::string strTail = s.substr(nPrefix);
        const bool bDigits = !strTail.empty() && strTail.size() <= 9 &&
                             std::all_of(strTail.begin(), strTail.end(),
                                         [](char c) { return c >= '0' && c <= '9'; });
        return bDigits ? std::stol(strTail) : -1L;
    };
    const long na = Number(a);
    const long nb = Number(b);
    if ((na < 0) != (nb < 0))
        return na >= 0;
    if (na != nb)
        return na < nb;
    // Equal numbers, as in ttyS1 and ttyS01, and names without a number fall back to text order.
    return a < b;
}

} // namespace

std::vector<std::string> ListSerialDevices(const std::string& strDevFolder) {
    std::vector<std::string> devices;

    const std::string strById = strDevFolder + "/serial/by-id";
    std::vector<std::string> names = NamesIn(strById, "");
    std::sort(names.begin(), names.end());
    for (const std::string& strName : names)
        devices.push_back(strById + "/" + strName);

    for (const std::string strPrefix : {"ttyUSB", "ttyACM", "ttyS"}) {
        names = NamesIn(strDevFolder, strPrefix);
        std::sort(names.begin(), names.end(),
                  [&strPrefix](const std::string& a, const std::string& b) {
                      return NaturalLess(a, b, strPrefix.size());
                  });
        for (const std::string& strName : names)
            devices.push_back(strDevFolder + "/" + strName);
    }
    return devices;
}
