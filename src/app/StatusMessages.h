#pragma once
// The texts shown for the statuses of the device link, when a concentrator is opened at
// start-up and after a device operation, and for a configuration that could not be saved.

#include "config/SerialDevices.h"
#include "link/LinkStatus.h"

#include <string>

// The message for opening the concentrator on strPortName ("COM3"), whose device is strDevice;
// empty for none. A port that cannot be opened gets a second line (CR LF between the two, for
// a message box) that says why and what to do (PortOpenAdvice).
std::string OpenStatusMessage(LinkStatus status, const std::string& strPortName,
                              const std::string& strDevice);

// What the user's access to a device depends on: who the user is, which group owns the
// device, whether that group may read and write it, and whether the user belongs to it.
struct PortAccess {
    enum Membership { NOT_MEMBER, MEMBER_SINCE_LOGIN, MEMBER };
    std::string strUser;
    std::string strGroup; // "dialout" when it cannot be told
    Membership membership = NOT_MEMBER;
    // Joining strGroup would give access: the group may read and write the device and is not
    // root's (whose members an administrator does not make of a user for a serial port).
    bool bGroupGrants = true;
    // For the message when it does not: the device's owner and permissions ("rw-------"),
    // and its kernel name behind any symbolic link ("ttyUSB0").
    std::string strOwner{};
    std::string strPermissions{};
    std::string strKernelName{};
};
// Looks the facts up for strDevice and this process.
PortAccess LookUpPortAccess(const std::string& strDevice);
// Why opening strDevice of the port strPortName failed with the errno value nError, and what
// to do, in one line: no access (with the group to join and the command that adds the user,
// or, when no group gives access, the rule an administrator adds), a port in use (by holder
// when the system tells who), or no such device.
std::string PortOpenAdvice(int nError, const std::string& strPortName, const std::string& strDevice,
                           const PortAccess& access, const DeviceHolder& holder = {});
// The message for a port whose device is the device of the earlier port strOtherPort: it is
// not opened. strResolved is the device behind strDevice's symbolic links.
std::string SharedDeviceMessage(const std::string& strPortName, const std::string& strDevice,
                                const std::string& strResolved, const std::string& strOtherPort);
// The message after a device operation; empty for none.
std::string LinkStatusMessage(LinkStatus status);
// The message when orvexcfg.ini at strPath could not be written: the path and the system's
// description of the errno value, on two lines (CR LF between them) for a message box.
std::string ConfigSaveMessage(const std::string& strPath, int nError);
// The message when orvexcfg.ini at strPath could not be opened (read, or made on a first start), in
// the same form.
std::string ConfigOpenMessage(const std::string& strPath, int nError);
