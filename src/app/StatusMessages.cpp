#include "app/StatusMessages.h"

#include "link/SerialPort.h"

#include <algorithm>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char MSG_RETRIED[] = " Program ponawia próby otwarcia portu.";

std::string SystemErrorText(int nError) {
    char description[256];
    return strerror_r(nError, description, sizeof description);
}

// A first line, a colon, and the system's description of the errno value on a second line.
std::string WithErrorLine(const std::string& strFirstLine, int nError) {
    return strFirstLine + ":\r\n" + SystemErrorText(nError);
}

std::string GroupName(gid_t gid) {
    std::vector<char> buffer(16384);
    group entry{};
    group* pEntry = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &pEntry) != 0 || !pEntry)
        return {};
    return pEntry->gr_name;
}

} // namespace

PortAccess LookUpPortAccess(const std::string& strDevice) {
    PortAccess access;
    std::vector<char> buffer(16384);
    passwd user{};
    passwd* pUser = nullptr;
    if (getpwuid_r(geteuid(), &user, buffer.data(), buffer.size(), &pUser) == 0 && pUser)
        access.strUser = pUser->pw_name;
    else
        access.strUser = std::to_string(geteuid());

    // The device itself when it is there; a serial device's usual group otherwise.
    struct stat st {};
    gid_t gid = 0;
    if (stat(strDevice.c_str(), &st) == 0 && !(access.strGroup = GroupName(st.st_gid)).empty()) {
        gid = st.st_gid;
    } else {
        access.strGroup = "dialout";
        group entry{};
        group* pEntry = nullptr;
        std::vector<char> groupBuffer(16384);
        if (getgrnam_r("dialout", &entry, groupBuffer.data(), groupBuffer.size(), &pEntry) != 0 ||
            !pEntry)
            return access;
        gid = pEntry->gr_gid;
    }

    // This process's groups are those of the login; the group file may list more since.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    const int nGroups = getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(static_cast<std::size_t>(std::max(nGroups, 0)));
    if (getegid() == gid || std::find(groups.begin(), groups.end(), gid) != groups.end()) {
        access.membership = PortAccess::MEMBER;
    } else if (pUser) {
        int nListed = 64;
        std::vector<gid_t> listed(static_cast<std::size_t>(nListed));
        if (getgrouplist(access.strUser.c_str(), pUser->pw_gid, listed.data(), &nListed) < 0) {
            listed.resize(static_cast<std::size_t>(nListed));
            getgrouplist(access.strUser.c_str(), pUser->pw_gid, listed.data(), &nListed);
        }
        listed.resize(static_cast<std::size_t>(std::max(nListed, 0)));
        if (std::find(listed.begin(), listed.end(), gid) != listed.end())
            access.membership = PortAccess::MEMBER_SINCE_LOGIN;
    }
    return access;
}

std::string PortOpenAdvice(int nError, const std::string& strPortName, const std::string& strDevice,
                           const PortAccess& access) {
    switch (ClassifyPortError(nError, true)) {
    case PORT_MISSING:
        return "Nie ma urządzenia " + strDevice + ": przejściówka jest odłączona albo " +
               strPortName + "-Device w orvexcfg.ini wskazuje złe urządzenie." + MSG_RETRIED;
    case PORT_BUSY:
        return "Port " + strDevice + " jest zajęty przez inny program: zamknij ten program." +
               MSG_RETRIED;
    case PORT_DENIED:
        switch (access.membership) {
        case PortAccess::NOT_MEMBER:
            return "Brak dostępu do " + strDevice + ": użytkownik " + access.strUser +
                   " nie należy do grupy " + access.strGroup +
                   ", właściciela urządzenia. Dodaj go poleceniem \"sudo usermod -aG " +
                   access.strGroup + " " + access.strUser + "\" i zaloguj się ponownie." +
                   MSG_RETRIED;
        case PortAccess::MEMBER_SINCE_LOGIN:
            return "Brak dostępu do " + strDevice + ": użytkownik " + access.strUser +
                   " należy do grupy " + access.strGroup +
                   " dopiero od ostatniego logowania. Zaloguj się ponownie." + MSG_RETRIED;
        case PortAccess::MEMBER:
            return "Brak dostępu do " + strDevice + ", choć użytkownik " + access.strUser +
                   " należy do grupy " + access.strGroup +
                   ": prawa urządzenia nie pozwalają grupie czytać i pisać (ls -l " + strDevice +
                   ")." + MSG_RETRIED;
        }
        break;
    default:
        break;
    }
    return "Nie można otworzyć " + strDevice + ": " + SystemErrorText(nError) + "." + MSG_RETRIED;
}

std::string OpenStatusMessage(LinkStatus status, const std::string& strPortName,
                              const std::string& strDevice) {
    switch (status.code) {
    case LS_NO_MEMORY:
        return "Brak pamięci";
    case LS_SYSTEM:
        return "Błąd systemowy";
    case LS_NO_RESPONSE:
        return "Brak łączności z urządzeniem";
    case LS_CANCELLED:
        return "Operacja przerwana przez użytkownika";
    case LS_DATA_ERROR:
        return "Błąd transmisji danych";
    case LS_PORT_ERROR:
        return "Brak dostępu do portu szeregowego " + strPortName + "\r\n" +
               PortOpenAdvice(status.extra, strPortName, strDevice, LookUpPortAccess(strDevice));
    default:
        return {};
    }
}

std::string LinkStatusMessage(LinkStatus status) {
    switch (status.code) {
    case LS_OK:
    case LS_CANCELLED:
    case LS_CLOSED:
        return {};
    case LS_INTERNAL:
        return "Błąd wewnętrzny";
    case LS_NO_MEMORY:
        return "Brak wolnej pamięci";
    case LS_SYSTEM:
        return "Błąd systemowy";
    case LS_NO_RESPONSE:
        return "Brak komunikacji";
    case LS_PROGRESS:
        return "Operacja trwa";
    case LS_DATA_ERROR:
        return "Błąd danych";
    case LS_PORT_ERROR:
        return "Błąd dostępu do portu szeregowego";
    case LS_NO_DEVICE:
        return "Brak dołączonego urządzenia";
    default:
        return "Status nieznany";
    }
}

std::string ConfigSaveMessage(const std::string& strPath, int nError) {
    return WithErrorLine("Nie można zapisać pliku konfiguracji " + strPath, nError);
}

std::string ConfigOpenMessage(const std::string& strPath, int nError) {
    return WithErrorLine("Nie można otworzyć pliku konfiguracji " + strPath, nError);
}
