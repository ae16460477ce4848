#pragma once
// What orvexd checks and says at start, in Polish like the rest of its lines: the reasons it
// cannot record at all (it then ends with status 1, so that a service shows as failed), the
// one line that says what it records, and what it records less of than it seems asked to.

#include "config/Config.h"
#include "config/IniFile.h"

#include <string>

// Why the configuration gives nothing to record, in one line naming strConfig: no port
// declared, or an empty "Path". Empty when it gives something.
std::string ConfigCannotRecord(const CIniFile& store, const std::string& strConfig);

// Creates the data folder when it is missing (the folder itself, not those above it).
// Empty when it is there, otherwise one line with the path and the system's reason.
std::string CreateDataFolder(const std::string& strPath);

// "Konfiguracja FILE; dane w FOLDER; porty: COM1 "name" (device), ...; zapis PC co 60 s".
std::string StartLine(const CIniFile& store, const std::string& strConfig);

// A recording period that leaves PC-side recording off in fact; empty for a usable one or
// when recording is off.
std::string RecordingPeriodWarning(const CIniFile& store);
// The inputs whose empty names are replaced by the default ones, on one line for all ports;
// empty when every input has a name.
std::string EmptyInputNamesLine(const CIniFile& store);
