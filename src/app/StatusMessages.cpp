/*
 * Turns link status codes and errno values into the Polish texts shown to the user. For a port
 * that would not open, the error is classified as missing, busy or denied, and the advice is built
 * from facts gathered about the device: its group and permissions, the user's membership, and the
 * process that holds it. Gathering (LookUpPortAccess) is kept apart from wording (PortOpenAdvice),
 * which takes the facts as arguments. An empty text means that there is nothing to show, and
 * callers rely on that.
 */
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

// Begins with a space because it is appended straight after the full stop of an advice.
constexpr char MSG_RETRIED[] = " Program ponawia próby otwarcia portu.";

std::string SystemErrorText(int nError) {
    char description[256];
    // The GNU form returns the text, which need not lie in the buffer, so the returned pointer is
    // used.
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
    // A group that does not exist gives result 0 with a null entry, so both are checked. The name
    // points into the buffer and is copied into the returned string before the buffer goes. Empty
    // tells the caller to show the number.
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &pEntry) != 0 || !pEntry)
        return {};
    return pEntry->gr_name;
}

std::string UserName(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* pEntry = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &pEntry) != 0 || !pEntry)
        return std::to_string(uid);
    return pEntry->pw_name;
}

// "rw-rw----", as ls shows the permissions.
std::string PermissionsText(mode_t mode) {
    std::string strText;
    // The bits run in the order that ls prints them, and the length so far picks the letter: at
    // length 4, 4 % 3 is 1, which gives "w". Mode 0660 thus becomes "rw-rw----".
    for (const mode_t bit :
         {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP, S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH})
        strText += (mode & bit) ? "rwx"[strText.size() % 3] : '-';
    return strText;
}

// Who holds the port and how to free it, when the system tells who.
std::string BusyAdvice(const std::string& strDevice, const DeviceHolder& holder) {
    const std::string strPort = "Port " + strDevice;
    // Without a process number there is nobody to name, so the advice stays general.
    if (holder.nPid <= 0)
        return strPort + " jest zajęty przez inny program: zamknij ten program.";
    const std::string strPid = std::to_string(holder.nPid);
    // Tested before the program's name: when the recorder itself holds the device, the orvexd
    // branch would advise stopping the very program that reports.
    if (holder.bThisProcess)
        return strPort + " jest już otwarty przez ten program (proces " + strPid +
               ") dla innego portu: wskaż w konfiguracji inne urządzenie.";
    if (holder.strProgram == "orvexd") {
        const std::string strHeld =
            strPort + " jest zajęty przez rejestrator orvexd (proces " + strPid + ")";
        // How the recorder was started decides how to stop it. Without a service the switch is
        // left for the kill advice below.
        switch (holder.service) {
        case DeviceHolder::SYSTEM_SERVICE:
            return strHeld + ", usługę systemu: zatrzymaj ją poleceniem \"sudo systemctl stop "
                             "orvexd\" (i \"sudo systemctl disable orvexd\", by nie wracała po "
                             "ponownym uruchomieniu komputera).";
        case DeviceHolder::USER_SERVICE:
            return strHeld + ", usługę użytkownika: zatrzymaj ją poleceniem \"systemctl --user "
                             "stop orvexd\".";
        case DeviceHolder::NO_SERVICE:
            break;
        }
        return strHeld + ": zakończ go poleceniem \"kill " + strPid + "\".";
    }
    // The process is known but its name is not, so "?" stands in and the number identifies it.
    const std::string strProgram = holder.strProgram.empty() ? "?" : holder.strProgram;
    return strPort + " jest zajęty przez program " + strProgram + " (proces " + strPid +
           "): zamknij ten program.";
}

// No group that a user should join may read and write the device: only an administrator
// can change that, best with a rule that udev applies each time the device appears.
std::string NoGroupAdvice(const std::string& strDevice, const PortAccess& access) {
    // The number "0" counts as root too, since LookUpPortAccess puts the number there when the
    // group has no name.
    const std::string strWhy =
        access.strGroup == "root" || access.strGroup == "0"
            ? "grupa root jest grupą administratora, do której nie dodaje się użytkowników"
            : "grupa " + access.strGroup + " nie może go czytać i pisać";
    // The udev rule needs a kernel name, not a link's name; ttyUSB0 serves as an example when none
    // was found.
    const std::string strKernelName =
        access.strKernelName.empty() ? std::string("ttyUSB0") : access.strKernelName;
    return "Brak dostępu do " + strDevice + " (właściciel " + access.strOwner + ", grupa " +
           access.strGroup + ", prawa " + access.strPermissions + "): " + strWhy +
           ". Prawa urządzenia musi zmienić administrator systemu, np. regułą udev w pliku "
           "/etc/udev/rules.d/99-orvex.rules: SUBSYSTEM==\"tty\", KERNEL==\"" +
           strKernelName +
           "\", GROUP=\"dialout\", MODE=\"0660\" i poleceniem \"sudo udevadm trigger\"; "
           "użytkownik " +
           access.strUser + " musi należeć do grupy dialout.";
}

} // namespace

// Collects what the denied advice needs. It does not fail as a whole: what cannot be found out
// keeps its initial value or becomes a number in text form.
PortAccess LookUpPortAccess(const std::string& strDevice) {
    PortAccess access;
    std::vector<char> buffer(16384);
    passwd user{};
    passwd* pUser = nullptr;
    // The effective user is the one looked up, as that is the identity the system checks when a
    // device is opened.
    if (getpwuid_r(geteuid(), &user, buffer.data(), buffer.size(), &pUser) == 0 && pUser)
        access.strUser = pUser->pw_name;
    else
        access.strUser = std::to_string(geteuid());

    // The device itself when it is there; a serial device's usual group otherwise.
    struct stat st {};
    gid_t gid = 0;
    if (stat(strDevice.c_str(), &st) == 0) {
        gid = st.st_gid;
        access.strGroup = GroupName(gid);
        if (access.strGroup.empty())
            access.strGroup = std::to_string(gid);
        // The group helps only if it may both read and write and is not root's. Mode 0660 with
        // dialout counts, 0640 does not, and 0660 with gid 0 does not either.
        access.bGroupGrants = gid != 0 && (st.st_mode & S_IRGRP) && (st.st_mode & S_IWGRP);
        access.strOwner = UserName(st.st_uid);
        access.strPermissions = PermissionsText(st.st_mode);
        const std::string strResolved = ResolvedDevice(strDevice);
        // Keeps what follows the last slash, so /dev/ttyUSB0 gives ttyUSB0. Without a slash, rfind
        // gives npos, and adding 1 wraps to 0, which keeps the whole name.
        access.strKernelName = strResolved.substr(strResolved.rfind('/') + 1);
    } else {
        access.strGroup = "dialout";
        group entry{};
        group* pEntry = nullptr;
        std::vector<char> groupBuffer(16384);
        // Without a dialout group there is no gid to look for, so the membership stays as
        // initialised.
        if (getgrnam_r("dialout", &entry, groupBuffer.data(), groupBuffer.size(), &pEntry) != 0 ||
            !pEntry)
            return access;
        gid = pEntry->gr_gid;
    }

    // This process's groups are those of the login; the group file may list more since.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    const int nGroups = getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(static_cast<std::size_t>(std::max(nGroups, 0)));
    // The effective group is compared separately, because getgroups is not bound to include it.
    if (getegid() == gid || std::find(groups.begin(), groups.end(), gid) != groups.end()) {
        access.membership = PortAccess::MEMBER;
    } else if (pUser) {
        // Not a member by the process's own groups, so the group database is asked. A match there
        // means that the user was added after this login. 64 is only a first guess.
        int nListed = 64;
        std::vector<gid_t> listed(static_cast<std::size_t>(nListed));
        // When the list is too short, getgrouplist returns -1 and puts the needed count in
        // nListed: with 80 groups the list grows from 64 to 80 and the second call fills it.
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

// Each branch ends with the retry sentence, so this text suits only a port that the program keeps
// trying to open.
std::string PortOpenAdvice(int nError, const std::string& strPortName, const std::string& strDevice,
                           const PortAccess& access, const DeviceHolder& holder) {
    switch (ClassifyPortError(nError, true)) {
    case PORT_MISSING:
        return "Nie ma urządzenia " + strDevice + ": przejściówka jest odłączona albo " +
               strPortName + "-Device w orvexcfg.ini wskazuje złe urządzenie." + MSG_RETRIED;
    case PORT_BUSY:
        return BusyAdvice(strDevice, holder) + MSG_RETRIED;
    case PORT_DENIED:
        // Comes before the membership question: joining a group that may not read and write the
        // device would not help.
        if (!access.bGroupGrants)
            return NoGroupAdvice(strDevice, access) + MSG_RETRIED;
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
        // The group may read and write and the user is in it, so neither usual remedy applies and
        // the user is sent to look at the permissions.
        case PortAccess::MEMBER:
            return "Brak dostępu do " + strDevice + ", choć użytkownik " + access.strUser +
                   " należy do grupy " + access.strGroup + ": sprawdź prawa urządzenia (ls -l " +
                   strDevice + ")." + MSG_RETRIED;
        }
        break;
    default:
        break;
    }
    // Reached by errors outside the three classes, so the system's own description has to explain
    // them.
    return "Nie można otworzyć " + strDevice + ": " + SystemErrorText(nError) + "." + MSG_RETRIED;
}

std::string SharedDeviceMessage(const std::string& strPortName, const std::string& strDevice,
                                const std::string& strResolved, const std::string& strOtherPort) {
    // The resolved path is added only when it differs, as with a by-id link: two ports may name
    // one device by different paths, and the link alone would not show why they clash.
    const std::string strWhich =
        strResolved == strDevice ? strDevice : strDevice + " (" + strResolved + ")";
    return "Brak dostępu do portu szeregowego " + strPortName + "\r\nUrządzenie " + strWhich +
           " jest już urządzeniem portu " + strOtherPort + ", więc port " + strPortName +
           " nie jest otwierany. Wskaż w konfiguracji inne urządzenie (" + strPortName +
           "-Device w orvexcfg.ini).";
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
    // The status carries the errno value in extra. The holder is searched for only when that value
    // means busy; otherwise an empty DeviceHolder is passed, which the other branches do not use.
    case LS_PORT_ERROR:
        return "Brak dostępu do portu szeregowego " + strPortName + "\r\n" +
               PortOpenAdvice(status.extra, strPortName, strDevice, LookUpPortAccess(strDevice),
                              ClassifyPortError(status.extra, true) == PORT_BUSY
                                  ? FindDeviceHolder(strDevice)
                                  : DeviceHolder{});
    // LS_OK ends here, and so do codes without a text of their own; ReportOpenStatus then shows
    // nothing.
    default:
        return {};
    }
}

// Short texts for a link already in use, without advice. Success, a cancelled operation and a
// closed link are silent, while an unknown code still gets a text, unlike in OpenStatusMessage.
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
