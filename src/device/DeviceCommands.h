#pragma once
// The live window's device operations as commands of the program: clock synchronisation
// (32786), logging mode (32787), alarm settings (32788), reading the logging memory (32789)
// and erasing it (32790). Each acts on the concentrator of the active live window's selected
// tab.
//
// Threads: user-interface thread.

class CConcentrator;
class CConcentratorList;
class CMainFrame;

// The concentrator of the selected tab of the active live window; none when no live window
// is active or its tab names no concentrator.
CConcentrator* DeviceTarget(const CMainFrame& frame, const CConcentratorList& concentrators);

// Gives the main frame the five commands' handlers and their enabling: each is enabled while
// there is a target, except erasing, which is always enabled and does nothing without one.
void RegisterDeviceCommands(CMainFrame& frame, CConcentratorList& concentrators);
