#pragma once
// The words of the desktop notifications and of the tray icon's tooltip, in the program's
// Polish.
//
// No Qt here: part of orvexcore.

#include "ui/AlertTracker.h"

#include <string>

// The names a notification speaks of: the concentrator's and its port's, and its inputs' as
// its data files name them (an input without a name is "We01" to "We16").
struct ConcentratorNames {
    std::string strName;
    std::string strPort;
    std::string strInputNames[INPUT_COUNT];
};

struct AlertNotice {
    std::string strSummary; // one short line: the concentrator and what happened
    std::string strBody;    // the whole sentence
    bool bUrgent = false;

    bool operator==(const AlertNotice&) const = default;
};

AlertNotice MakeAlertNotice(const AlertEvent& event, const ConcentratorNames& names);

// "alarm", "brak łączności", "ostrzeżenie", "wszystko w porządku".
const char* AlertLevelText(AlertLevel level);
// The state first, then the counts, one a line: for the tray icon's tooltip.
std::string AlertSummaryText(const AlertSummary& summary);
