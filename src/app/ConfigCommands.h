#pragma once
// The application commands that open the configuration and options dialogs, and the
// first-configuration sequence of a fresh installation. The configuration store keeps what
// they set in memory; it reaches orvexcfg.ini when the program ends.
//
// Threads: user-interface thread.

class CAppCore;
class CIniFile;
class QWidget;

// "&Konfiguracja ..." (command 32784): shows the port sections of config in the
// configuration dialog; on OK sets all of them again (the eight declaration flags, the eight
// names, then port by port the input names and the device) and tells the user that the
// changes count from the next start. True when the dialog ended with OK.
bool RunConfigurationCommand(CIniFile& config, QWidget* pParent);

// "&Opcje ..." (command 32794): shows the general settings of core in the options dialog; on
// OK takes the four values into core at once, sets "Path", "Log", "Kamso" and "LogPeriod",
// and creates the data folder when it is missing ("Nie można utworzyć zadanego katalogu"
// when that fails). True when the dialog ended with OK.
bool RunOptionsCommand(CAppCore& core, QWidget* pParent);

// The first-configuration sequence, for a start-up that finds "Valid" empty: the options
// dialog proposing the folder "orvex" in the user's home folder, recording off every 60 s
// and the promotion window shown; then the configuration dialog with no port declared and
// inputs We01 to We16; then "Valid" = "Ok". Neither dialog can be cancelled, and what each
// holds when it ends is taken, however it ended.
void RunFirstConfiguration(CAppCore& core, QWidget* pParent);

// Its two halves. The options: values into core, the data folder created (with the message
// when that fails), then "Path", "Log", "Kamso" and "LogPeriod" set.
void RunFirstOptions(CAppCore& core, QWidget* pParent);
// The ports: every port section set as the configuration command does, without its message.
void RunFirstPortConfiguration(CIniFile& config, QWidget* pParent);
