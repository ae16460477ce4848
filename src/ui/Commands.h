#pragma once
// The program's commands by number, with the texts of their menu entries and their
// status-bar prompts. Every command's QAction has its number as objectName, so tests and
// UI automation find it by number.

#include <span>

// Application commands.
inline constexpr int ID_NEW_LIVE_WINDOW = 32772;
inline constexpr int ID_NEW_GRAPH = 32773;
inline constexpr int ID_NEW_REPORT = 32792;
inline constexpr int ID_CONFIGURATION = 32784;
inline constexpr int ID_OPTIONS = 32794;
inline constexpr int ID_MQTT = 32800;
inline constexpr int ID_SHOW_LOG = 32796;
inline constexpr int ID_SHOW_PROMO = 32797;
// Device operations of the live window.
inline constexpr int ID_SYNC_CLOCK = 32786;
inline constexpr int ID_LOG_MODE = 32787;
inline constexpr int ID_ALARM_SETTINGS = 32788;
inline constexpr int ID_READ_MEMORY = 32789;
inline constexpr int ID_ERASE_MEMORY = 32790;
// Graph and report windows.
inline constexpr int ID_GRAPH_SETTINGS = 32774;
inline constexpr int ID_SAVE_REPORT = 32793;
// The graph's zoom and statistics.
inline constexpr int ID_GRAPH_ZOOM_BACK = 32850;
inline constexpr int ID_GRAPH_ZOOM_ALL = 32851;
inline constexpr int ID_GRAPH_ZOOM_IN = 32852;
inline constexpr int ID_GRAPH_ZOOM_OUT = 32853;
inline constexpr int ID_GRAPH_STATISTICS = 32854;
// Graph windows: files added to the graph, its picture exported and copied.
inline constexpr int ID_GRAPH_ADD_FILES = 32840;
inline constexpr int ID_GRAPH_EXPORT_PNG = 32841;
inline constexpr int ID_GRAPH_EXPORT_SVG = 32842;
inline constexpr int ID_GRAPH_COPY = 32843;
// The commands every program of this kind has, under their usual numbers.
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_CLOSE = 57602;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_PRINT_SETUP = 57606;
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_FILE_PRINT_PREVIEW = 57609;
inline constexpr int ID_WINDOW_CASCADE = 57650;
inline constexpr int ID_WINDOW_TILE_HORZ = 57651;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_HELP_FINDER = 57667;
inline constexpr int ID_CONTEXT_HELP = 57669;
inline constexpr int ID_HELP = 57670;
inline constexpr int ID_DEFAULT_HELP = 57671;

// Menus: none of the documents active, a live window, a graph, a report.
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDR_DATA = 129;
inline constexpr int IDR_GRAPH = 130;
inline constexpr int IDR_REPORT = 131;

struct CommandInfo {
    int nId;
    const char* pszMenuText;       // empty for a command without a menu entry
    const char* pszPrompt;         // the status-bar prompt, also the toolbar's tooltip
    const char* pszKeys = nullptr; // the accelerator, as QKeySequence text ("Shift+F1")
};

// Every command the main frame makes a QAction for.
std::span<const CommandInfo> CommandTable();
const CommandInfo* FindCommand(int nId);
