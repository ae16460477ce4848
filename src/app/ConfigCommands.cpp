/*
 * Runs the modal dialogs and carries their contents into the store and the running core. Each
 * command loads a dialog, executes it, then reads the result back from the same dialog object. The
 * menu commands stop when the dialog is not accepted; the first-run ones ignore how it ended.
 */
#include "app/ConfigCommands.h"

#include "app/AppCore.h"
#include "app/Config.h"
#include "app/ConfigDlg.h"
#include "app/IniFile.h"
#include "app/MessageBox.h"
#include "app/OptionsDlg.h"
#include "app/RecordingSession.h"

namespace {

// String 61447.
constexpr const char* MSG_CONFIG_CHANGED =
    "Konfiguracja została zmieniona.\nWprowadzone zmiany zostaną uwzględnione\nprzy "
    "następnym uruchomieniu programu";

// A failure is only reported: the settings stay as entered, and the caller carries on.
void CheckDataFolder(const std::string& strPath, QWidget* pParent) {
    if (!EnsureDataFolder(strPath))
        ShowError(pParent, QString::fromUtf8(MSG_FOLDER_FAILED));
}

// Gathers all ports before writing, since WritePortConfigs takes the whole array; port n sits at
// index n - 1, so COM1 is ports[0].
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
    // Leaving here keeps the store untouched, because the dialog worked on its own copies.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    WritePorts(config, dlg);
    ShowInformation(pParent, QString::fromUtf8(MSG_CONFIG_CHANGED));
    return true;
}

bool RunOptionsCommand(CAppCore& core, QWidget* pParent) {
    COptionsDlg dlg(pParent);
    dlg.Load(core.GetGeneralSettings());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    const GeneralSettings settings = dlg.Store();
    core.ApplyGeneralSettings(settings);
    WriteGeneralSettings(core.m_config, settings);
    CheckDataFolder(settings.strDataPath, pParent);
    return true;
}

void RunFirstOptions(CAppCore& core, QWidget* pParent) {
    COptionsDlg dlg(pParent);
    dlg.Load(FirstRunSettings(HomeFolder().c_str()));
    dlg.m_bFirstRun = true;
    dlg.exec();
    const GeneralSettings settings = dlg.Store();
    core.ApplyGeneralSettings(settings);
    CheckDataFolder(settings.strDataPath, pParent);
    WriteGeneralSettings(core.m_config, settings);
}

void RunFirstPortConfiguration(CIniFile& config, QWidget* pParent) {
    CConfigDlg dlg(pParent);
    for (int n = 1; n <= CFG_PORT_COUNT; ++n)
        dlg.LoadPort(n, FirstRunPortConfig(n));
    dlg.m_bFirstRun = true;
    dlg.exec();
    WritePorts(config, dlg);
}

// The mark is set last, so a sequence broken off inside either dialog does not leave the
// configuration marked valid.
void RunFirstConfiguration(CAppCore& core, QWidget* pParent) {
    RunFirstOptions(core, pParent);
    RunFirstPortConfiguration(core.m_config, pParent);
    MarkConfigValid(core.m_config);
}
