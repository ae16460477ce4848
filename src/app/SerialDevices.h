#pragma once
// The serial devices that the configuration dialog offers for a port. The stable names under
// /dev/serial/by-id come first: they follow an adapter from one USB socket to another and
// across reboots, while /dev/ttyUSB0 may become /dev/ttyUSB1. The kernel's own names follow:
// USB adapters (ttyUSB*), modem-class USB devices (ttyACM*) and built-in ports (ttyS*).
//
// Threads: any; it only reads the folder.

#include <string>
#include <vector>

// Full paths, the by-id names in name order, then each group of kernel names in natural
// order (ttyS2 before ttyS10). strDevFolder stands for /dev (tests use a folder of their
// own). Missing folders give no names.
std::vector<std::string> ListSerialDevices(const std::string& strDevFolder = "/dev");
