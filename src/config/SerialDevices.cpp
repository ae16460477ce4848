/*
 * Lists serial devices from folder listings and finds the process that holds a device by reading a
 * proc tree. FindDeviceHolder asks LockHolder first and walks the open files with OpenerOf only
 * when no lock names a process; the pid found then leads to the program name and the service.
 * Whatever cannot be read shows up as an empty list, an empty string or pid 0, so callers get a
 * result without an error to handle.
 */
#include "config/SerialDevices.h"

#include "data/FileIo.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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
        if (strName.compare(0, strPrefix.size(), strPrefix) == 0)
            names.push_back(strName);
    }
    closedir(pDir);
    return names;
}

bool IsNumber(const std::string& strText) {
    // At most nine digits, so the value stays within 999999999 and std::stol and std::stoi on an
    // accepted text cannot throw.
    return !strText.empty() && strText.size() <= 9 &&
           std::all_of(strText.begin(), strText.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Orders names of one prefix by the number that follows it, names without one last.
bool NaturalLess(const std::string& a, const std::string& b, std::size_t nPrefix) {
    // With prefix "ttyS", "ttyS10" gives 10 and "ttySAC0" gives -1. Each name must be at least
    // nPrefix long, or substr throws; the names come from NamesIn with that same prefix.
    const auto Number = [nPrefix](const std::string& s) {
        const std::string strTail = s.substr(nPrefix);
        return IsNumber(strTail) ? std::stol(strTail) : -1L;
    };
    const long na = Number(a);
    const long nb = Number(b);
    if ((na < 0) != (nb < 0))
        return na >= 0;
    if (na != nb)
        return na < nb;
    // Reached by two names without a number, or by equal numbers such as "ttyS1" and "ttyS01";
    // comparing the text keeps the order strict, as std::sort requires.
    return a < b;
}

std::string ReadSmallFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    // Read to the end of the stream, not by file size: files under /proc report a size of 0. A
    // file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One file reached two ways: the same device (for device nodes), else the same inode.
bool SameFile(const struct stat& a, const struct stat& b) {
    if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode))
        return a.st_rdev == b.st_rdev;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The process whose lock /proc/locks lists for the file: lines such as
// "1: FLOCK  ADVISORY  WRITE 4711 00:05:1234 0 EOF", the file as major:minor:inode of its
// file system (hexadecimal device numbers); "->" marks a process waiting for the lock.
// Open-file-description locks carry no process (-1).
int LockHolder(const std::string& strProc, const struct stat& device) {
    std::istringstream locks(ReadSmallFile(strProc + "/locks"));
    for (std::string strLine; std::getline(locks, strLine);) {
        std::istringstream fields(strLine);
        std::string strId, strClass, strKind, strMode, strFile;
        long nPid = 0;
        // A waiting line has "->" as its second field, which would shift all later fields by one,
        // so it is dropped before they are read.
        if (!(fields >> strId >> strClass) || strClass == "->")
            continue;
        if (!(fields >> strKind >> strMode >> nPid >> strFile) || nPid <= 0)
            continue;
        unsigned nMajor = 0, nMinor = 0;
        unsigned long long nInode = 0;
        if (std::sscanf(strFile.c_str(), "%x:%x:%llu", &nMajor, &nMinor, &nInode) != 3)
            continue;
        // The lock table identifies the node's own inode and file system, hence st_dev and not
        // st_rdev. A lock taken through another node of the same device does not match here, but
        // OpenerOf can still find that process through SameFile.
        if (makedev(nMajor, nMinor) == device.st_dev && nInode == device.st_ino && nPid <= INT_MAX)
            return static_cast<int>(nPid);
    }
    return 0;
}

// A process with the file open, found among the open files of the processes this one may
// look into.
int OpenerOf(const std::string& strProc, const struct stat& device) {
    for (const std::string& strPid : NamesIn(strProc, "")) {
        // The proc folder also holds entries that are not processes; only numeric names are pids.
        if (!IsNumber(strPid))
            continue;
        const std::string strFds = strProc + "/" + strPid + "/fd";
        for (const std::string& strFd : NamesIn(strFds, "")) {
            struct stat st {};
            // stat follows the descriptor's link to the open file itself. A process that ends
            // during the walk, or one whose folder is closed to this user, simply yields no match.
            if (stat((strFds + "/" + strFd).c_str(), &st) == 0 && SameFile(st, device))
                return std::stoi(strPid);
        }
    }
    return 0;
}

} // namespace

std::string ResolvedDevice(const std::string& strDevice) {
    return ResolvedPath(strDevice);
}

DeviceHolder FindDeviceHolder(const std::string& strDevice, const std::string& strProc) {
    DeviceHolder holder;
    struct stat device {};
    if (stat(strDevice.c_str(), &device) != 0)
        return holder;
    holder.nPid = LockHolder(strProc, device);
    if (holder.nPid == 0)
        holder.nPid = OpenerOf(strProc, device);
    if (holder.nPid == 0)
        return holder;

    const std::string strProcess = strProc + "/" + std::to_string(holder.nPid);
    holder.strProgram = ReadSmallFile(strProcess + "/comm");
    // The kernel ends comm with a newline, which would otherwise end up in the messages.
    while (!holder.strProgram.empty() &&
           (holder.strProgram.back() == '\n' || holder.strProgram.back() == '\r'))
        holder.strProgram.pop_back();
    // Pids in a substitute folder say nothing about this process and could equal its pid by
    // chance, so only the real /proc counts.
    holder.bThisProcess = strProc == "/proc" && holder.nPid == getpid();
    // "0::/system.slice/orvexd.service", or ".../user@1000.service/app.slice/orvexd.service".
    const std::string strCgroup = ReadSmallFile(strProcess + "/cgroup");
    // A user's unit lies below a "user@<uid>.service" part of the path, so that part decides
    // between the two kinds once the unit name is found.
    if (strCgroup.find("/orvexd.service") != std::string::npos)
        holder.service = strCgroup.find("/user@") != std::string::npos
                             ? DeviceHolder::USER_SERVICE
                             : DeviceHolder::SYSTEM_SERVICE;
    return holder;
}

std::vector<std::string> ListSerialDevices(const std::string& strDevFolder) {
    std::vector<std::string> devices;

    const std::string strById = strDevFolder + "/serial/by-id";
    std::vector<std::string> names = NamesIn(strById, "");
    std::sort(names.begin(), names.end());
    for (const std::string& strName : names)
        devices.push_back(strById + "/" + strName);

    // The order of the prefixes is the order of the groups in the list. An adapter with a by-id
    // name appears again here under its kernel name; duplicates are not removed.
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
