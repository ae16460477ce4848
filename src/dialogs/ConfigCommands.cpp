/*
 * Opens the settings dialogs and carries what they return into the configuration and, for the
 * options, into the running core. The menu commands follow one path: load the dialog, run it
 * modally, leave without a change unless it was accepted, then write the values and save the file.
 * The first-start functions share the same dialogs but begin from proposed values and leave the
 * saving to RunFirstConfiguration, which does it once, after both halves have succeeded.
 */
#include "dialogs/ConfigCommands.h"

#include "app/AppCore.h"
#include "app/RecordingSession.h"
#include "app/StatusMessages.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "config/MqttConfig.h"
#include "dialogs/ConfigDlg.h"
#include "dialogs/MqttDlg.h"
#include "dialogs/OptionsDlg.h"
#include "widgets/MessageBox.h"

namespace {

// String 61447.
constexpr const char* MSG_CONFIG_CHANGED =
    "Konfiguracja została zmieniona.\nWprowadzone zmiany zostaną uwzględnione\nprzy "
    "następnym uruchomieniu programu";

// A failure is only shown: the callers go on and keep the chosen path in the settings.
void CheckDataFolder(const std::string& strPath, QWidget* pParent) {
    if (!EnsureDataFolder(strPath))
        ShowError(pParent, QString::fromUtf8(MSG_FOLDER_FAILED));
}

// What a dialog set goes to orvexcfg.ini at once, so that a crash or a kill later loses
// nothing. A failed save is told; the changes stay in memory for the save at exit.
void SaveNow(CIniFile& config, QWidget* pParent) {
    if (!config.IsModified())
        return;
    // Save gives no result here, so the error code is asked for right after it; zero means there
    // is nothing to report.
    config.Save(false);
    if (const int nError = config.GetLastError())
        ShowError(pParent, QString::fromStdString(ConfigSaveMessage(config.GetPath(), nError)));
}

// Gathers the ports into one array first, port n at index n - 1, because WritePortConfigs takes
// them all together.
void WritePorts(CIniFile& config, const CConfigDlg& dlg) {
    PortConfig ports[CFG_PORT_COUNT];
    for (int n = 1; n <= CFG_PORT_COUNT; ++n)
        ports[n - 1] = dlg.StorePort(n);
    WritePortConfigs(config, ports);
}

} // namespace

bool RunConfigurationCommand(CIniFile& config, QWidget* pParent) {
    CConfigDlg dlg(pParent);
    for (int n = 1; n <= CFG_PORT_COUNT; ++n)
        dlg.LoadPort(n, ReadPortConfig(config, n));
    if (dlg.exec() != QDialog::Accepted)
        return false;
    WritePorts(config, dlg);
    SaveNow(config, pParent);
    ShowInformation(pParent, QString::fromUtf8(MSG_CONFIG_CHANGED));
    return true;
}

bool RunOptionsCommand(CAppCore& core, QWidget* pParent) {
    COptionsDlg dlg(pParent);
    dlg.Load(core.GetGeneralSettings());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    const GeneralSettings settings = dlg.Store();
    // The core gets the values before the file does, so the options count at once even if the save
    // fails; this is why no message about the next start follows, unlike in the port and MQTT
    // commands.
    core.ApplyGeneralSettings(settings);
    WriteGeneralSettings(core.m_config, settings);
    WriteNotifySetting(core.m_config, settings.bNotify);
    SaveNow(core.m_config, pParent);
    CheckDataFolder(settings.strDataPath, pParent);
    return true;
}

bool RunMqttCommand(CIniFile& config, QWidget* pParent) {
    CMqttDlg dlg(pParent);
    dlg.m_settings = ReadMqttSettings(config);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    WriteMqttSettings(config, dlg.m_settings);
    SaveNow(config, pParent);
    ShowInformation(pParent, QString::fromUtf8(MSG_CONFIG_CHANGED));
    return true;
}

// The first start's dialogs end only with OK; any other end is the program being ended (a
// termination signal), which takes nothing of them.
bool RunFirstOptions(CAppCore& core, QWidget* pParent) {
    COptionsDlg dlg(pParent);
    dlg.Load(FirstRunSettings(HomeFolder().c_str()));
    dlg.m_bFirstRun = true;
    if (dlg.exec() != QDialog::Accepted)
        return false;
    const GeneralSettings settings = dlg.Store();
    core.ApplyGeneralSettings(settings);
    CheckDataFolder(settings.strDataPath, pParent);
    WriteGeneralSettings(core.m_config, settings);
    // The notify setting is written here only when it was switched off; RunOptionsCommand writes
    // it either way.
    if (!settings.bNotify)
        WriteNotifySetting(core.m_config, false);
    return true;
}

bool RunFirstPortConfiguration(CIniFile& config, QWidget* pParent) {
    CConfigDlg dlg(pParent);
    for (int n = 1; n <= CFG_PORT_COUNT; ++n)
        dlg.LoadPort(n, FirstRunPortConfig(n));
    dlg.m_bFirstRun = true;
    if (dlg.exec() != QDialog::Accepted)
        return false;
    WritePorts(config, dlg);
    return true;
}

bool RunFirstConfiguration(CAppCore& core, QWidget* pParent) {
    // The order matters: the port dialog isn't opened if the options were not accepted, and the
    // mark is set only after both. Options accepted before a port dialog that ends otherwise are
    // already in the core and in the configuration in memory, but without the mark.
    if (!RunFirstOptions(core, pParent) || !RunFirstPortConfiguration(core.m_config, pParent))
        return false;
    MarkConfigValid(core.m_config);
    SaveNow(core.m_config, pParent);
    return true;
}
