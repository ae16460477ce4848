#pragma once
// The application commands that open the configuration and options dialogs, and the
// first-configuration sequence of a fresh installation. What a dialog ended with OK sets is
// written to orvexcfg.ini at once (a failed save is told, and tried again at exit).
//
// Threads: user-interface thread.

class CAppCore;
class CIniFile;
class QWidget;

// "&Konfiguracja ..." (command 32784): shows the port sections of config in the
// configuration dialog; on OK sets all of them again (the eight declaration flags, the eight
// names, then port by port the input names and the device), writes orvexcfg.ini and tells
// the user that the changes count from the next start. True when the dialog ended with OK.
bool RunConfigurationCommand(CIniFile& config, QWidget* pParent);

// "&Opcje ..." (command 32794): shows the general settings of core in the options dialog; on
// OK takes the four values into core at once, sets "Path", "Log", "Kamso" and "LogPeriod",
// writes orvexcfg.ini and creates the data folder when it is missing ("Nie można utworzyć zadanego
// katalogu" when that fails). True when the dialog ended with OK.
bool RunOptionsCommand(CAppCore& core, QWidget* pParent);

// "Publikowanie MQTT..." (command 32800): shows section "Mqtt" of config in the publishing
// dialog; on OK sets it again, writes orvexcfg.ini and tells the user that the changes count
// from the next start. True when the dialog ended with OK.
bool RunMqttCommand(CIniFile& config, QWidget* pParent);
// The first-configuration sequence, for a start-up that finds "Valid" empty: the options
// dialog proposing the folder "orvex" in the user's home folder, recording off every 60 s
// and the promotion window shown; then the configuration dialog with no port declared and
// inputs We01 to We16; then "Valid" = "Ok", and orvexcfg.ini is written. Neither dialog can
// be cancelled: each ends with OK, unless the program is being ended (a termination signal
// ends it otherwise). Then the sequence stops, takes nothing of that dialog, leaves "Valid"
// empty and returns false.
bool RunFirstConfiguration(CAppCore& core, QWidget* pParent);

// Its two halves, each false (having taken nothing) when its dialog did not end with OK. The
// options: values into core, the data folder created (with the message when that fails), then
// "Path", "Log", "Kamso" and "LogPeriod" set.
bool RunFirstOptions(CAppCore& core, QWidget* pParent);
// The ports: every port section set as the configuration command does, without its message.
bool RunFirstPortConfiguration(CIniFile& config, QWidget* pParent);
