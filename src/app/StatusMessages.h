#pragma once
// The texts shown for the statuses of the device link, when a concentrator is opened at
// start-up and after a device operation, and for a configuration that could not be saved.

#include "link/LinkStatus.h"

#include <string>

// The message for opening the concentrator on strPortName ("COM3"); empty for none.
std::string OpenStatusMessage(LinkStatus status, const std::string& strPortName);
// The message after a device operation; empty for none.
std::string LinkStatusMessage(LinkStatus status);
// The message when orvexcfg.ini at strPath could not be written: the path and the system's
// description of the errno value, on two lines (CR LF between them) for a message box.
std::string ConfigSaveMessage(const std::string& strPath, int nError);
// The message when orvexcfg.ini at strPath could not be opened (read, or made on a first start), in
// the same form.
std::string ConfigOpenMessage(const std::string& strPath, int nError);
