#pragma once
// The serial devices that the configuration dialog offers for a port. The stable names under
// /dev/serial/by-id come first: they follow an adapter from one USB socket to another and
// across reboots, while /dev/ttyUSB0 may become /dev/ttyUSB1. The kernel's own names follow:
// USB adapters (ttyUSB*), modem-class USB devices (ttyACM*) and built-in ports (ttyS*).
//
// Beside the list: the device as the system sees it, and who holds a device that cannot be
// had, for the messages of the configuration dialog and of start-up.
//
// Threads: any; they only read folders and files.

#include <string>
#include <vector>

// Full paths, the by-id names in name order, then each group of kernel names in natural
// order (ttyS2 before ttyS10). strDevFolder stands for /dev (tests use a folder of their
// own). Missing folders give no names.
std::vector<std::string> ListSerialDevices(const std::string& strDevFolder = "/dev");

// The path with its symbolic links resolved (a /dev/serial/by-id name becomes the kernel's
// /dev/ttyUSB0), so that two names of one device compare equal; the path as given when it
// cannot be resolved (a device not plugged in).
std::string ResolvedDevice(const std::string& strDevice);

// The process that holds a device, as far as the system tells: the holder of a lock on it
// (/proc/locks, which names processes of every user), else a process with the device open
// (its /proc/<pid>/fd, readable for processes of the same user).
struct DeviceHolder {
    enum Service { NO_SERVICE, SYSTEM_SERVICE, USER_SERVICE };
    int nPid = 0;           // 0: the system does not tell
    std::string strProgram; // its name (/proc/<pid>/comm)
    bool bThisProcess = false;
    // Run by systemd as the recorder's unit orvexd.service, for the whole system or for a user.
    Service service = NO_SERVICE;
};
// strProc stands for /proc (tests use a folder of their own).
DeviceHolder FindDeviceHolder(const std::string& strDevice, const std::string& strProc = "/proc");
