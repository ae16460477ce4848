#pragma once
// The texts shown for the statuses of the device link: when a concentrator is opened at
// start-up, and after a device operation.

#include "link/LinkStatus.h"

#include <string>

// The message for opening the concentrator on strPortName ("COM3"); empty for none.
std::string OpenStatusMessage(LinkStatus status, const std::string& strPortName);
// The message after a device operation; empty for none.
std::string LinkStatusMessage(LinkStatus status);
