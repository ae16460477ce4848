#pragma once
// The keys of orvexcfg.ini and the routines that start-up, the dialogs and the recorder
// share to find the file, read and write its settings and check the data folder.
//
// Section "GLOBAL" holds the general settings; sections "COM1" to "COM8" each declare
// whether a concentrator is attached to that port, its name, the names of its sixteen
// inputs and the serial device behind the port. Numbers are written with "%d" and read the
// way the C library reads a decimal number (leading digits; anything else reads as 0).
//
// Threads: the user-interface thread (the store takes no lock).

#include "protocol/Readings.h"

#include <string>
#include <string_view>
#include <vector>

class CIniFile;

inline constexpr const char* CFG_FILE_NAME = "orvexcfg.ini";

inline constexpr const char* CFG_SECTION_GLOBAL = "GLOBAL";
inline constexpr const char* CFG_KEY_VALID = "Valid";
inline constexpr const char* CFG_KEY_PATH = "Path";
inline constexpr const char* CFG_KEY_LOG = "Log";
inline constexpr const char* CFG_KEY_KAMSO = "Kamso";
inline constexpr const char* CFG_KEY_LOG_PERIOD = "LogPeriod";
inline constexpr const char* CFG_KEY_GRAPH = "GraphCfg3";
// Desktop notifications on (1, also when missing) or off (0); written by the Options command.
inline constexpr const char* CFG_KEY_NOTIFY = "Notify";
inline constexpr const char* CFG_VALID_MARK = "Ok";

inline constexpr int CFG_PORT_COUNT = 8;
inline constexpr int CFG_LOG_PERIOD_DEFAULT = 60;
// The range the Options dialog accepts; a hand-edited file may hold anything.
inline constexpr int CFG_LOG_PERIOD_MIN = 10;
inline constexpr int CFG_LOG_PERIOD_MAX = 99999999;

// The general settings of section "GLOBAL" (except "Valid" and "GraphCfg3").
struct GeneralSettings {
    std::string strDataPath;
    bool bPcLogging = false;
    bool bHidePromo = false;
    int nLogPeriod = CFG_LOG_PERIOD_DEFAULT; // seconds, kept as read
    bool bNotify = true;                     // desktop notifications
};

// One port section. Ports are numbered 1 to 8.
struct PortConfig {
    bool bDeclared = false;
    std::string strName;
    std::string strInputNames[INPUT_COUNT];
    std::string strDevice; // the serial device behind the port, never empty once read
};

// Where orvexcfg.ini lives: in strExeFolder when that folder is writable and not an installed
// program's (under /usr or /opt), else in $XDG_CONFIG_HOME/orvex (a relative or empty value
// is ignored) or $HOME/.config/orvex, which are created when missing if bCreateFolder is
// set. Empty when neither folder can be named.
std::string LocateConfigFile(const std::string& strExeFolder, const char* pszXdgConfigHome,
                             const char* pszHome, bool bCreateFolder = true);
// The same for the running program and its environment.
std::string LocateConfigFile(bool bCreateFolder = true);

// Opens the configuration store: saved at destruction when changed, keys compared without
// letter case, no backup copies; created when missing if bCreate is set (a program that only
// reads the configuration leaves a missing file missing).
bool OpenConfigStore(CIniFile& store, const std::string& strPath, bool bCreate = true);

// The C library's reading of a decimal number, kept within the range of int.
int ConfigNumber(std::string_view strText);

// "Valid" not empty: the first configuration has been made.
bool IsConfigValid(const CIniFile& store);
void MarkConfigValid(CIniFile& store);

GeneralSettings ReadGeneralSettings(const CIniFile& store);
// Sets "Path", "Log", "Kamso" and "LogPeriod", in that order.
void WriteGeneralSettings(CIniFile& store, const GeneralSettings& settings);
// Sets "Notify". A file without it has notifications on, and the first configuration writes
// it only when they are switched off, so that its file otherwise stays as it always was.
void WriteNotifySetting(CIniFile& store, bool bNotify);
// What the first-configuration sequence proposes: the folder "orvex" in the home folder,
// recording off every 60 s, the promotion window shown. No folder (an empty text) when the
// configuration file could not store that one (a home folder such as /home/søren).
GeneralSettings FirstRunSettings(const char* pszHome);

// $HOME, or the home folder of the user's account when it is not set; empty when neither is
// known.
std::string HomeFolder();
// A data folder as typed: a leading "~" (alone or before "/") becomes HomeFolder(), and
// "~name" the home folder of that user; anything else, an unknown user included, is kept.
std::string ExpandHomeFolder(std::string_view strPath);

// What keeps a data folder out of orvexcfg.ini: a control character (a line end would split
// the entry), or a character that code page 1250 cannot hold (it would come back as "?").
enum DataPathFault {
    DATA_PATH_OK,
    DATA_PATH_CONTROL_CHARS,
    DATA_PATH_CODE_PAGE,
};
DataPathFault CheckDataPath(std::string_view strPath);

std::string PortName(int nPort);
// The device when "COM%d-Device" is missing or empty: /dev/ttyS0 for port 1, and so on.
std::string DefaultPortDevice(int nPort);
PortConfig ReadPortConfig(const CIniFile& store, int nPort);
// Sets the eight declaration flags (0 or 1), then the eight names, then port by port the
// sixteen input names and the device, for every port whether declared or not.
void WritePortConfigs(CIniFile& store, const PortConfig (&ports)[CFG_PORT_COUNT]);
// A port as the configuration dialog proposes it for a configuration never saved:
// undeclared, no name, inputs We01 to We16, the default device.
PortConfig FirstRunPortConfig(int nPort);

// What a hand-edited configuration holds that leaves the recording doing less than it seems
// to ask for, one line of plain English each, for the operator of the headless recorder: an
// empty data folder, PC-side recording on with a period that is not a number above 0 or
// lies above the Options dialog's range, no port declared, and declared ports with inputs
// whose names are empty.
std::vector<std::string> DescribeConfigProblems(const CIniFile& store);

// For a configuration read as UTF-8: one note (for raport.log and the recorder's standard
// error) that says so and in which code page the file will be written back. Empty for a
// file read as code page 1250.
std::string ConfigEncodingNote(const CIniFile& store);

// Makes sure the data folder exists: creates that one folder (not its parents) when it is
// missing. False when the path names no folder and none can be created.
bool EnsureDataFolder(const std::string& strPath);
