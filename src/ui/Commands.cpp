/*
 * Holds the one table that ties a command number to its menu text, prompt and shortcut, with two
 * ways to read it: CommandTable for going through all entries and FindCommand for a single number.
 * The table is constant and built at compile time, so both hand out views into it without copying.
 * An "&" in a menu text marks the access key, and text after a tab is only displayed as a
 * shortcut; a real shortcut goes in the fourth field, which stays null when left out.
 */
#include "ui/Commands.h"

#include <algorithm>
#include <iterator>

namespace {

// Prompts given by number in the string table are quoted as they stand; the standard
// commands' prompts are the program's own.
constexpr CommandInfo COMMANDS[] = {
    {ID_CONFIGURATION, "&Konfiguracja ...", "Konfiguracja Orvex"},
    {ID_OPTIONS, "&Opcje ...", "Opcje"},
    {ID_MQTT, "&Publikowanie MQTT...", "Wysyłanie danych do serwera MQTT"},
    {ID_SYNC_CLOCK, "Synchronizacja zegara ...", "Synchronizacja zegara w Orvex z zegarem PC"},
    {ID_LOG_MODE, "Tryb rejestracji ...", "Tryb rejestracji danych"},
    {ID_ALARM_SETTINGS, "Nastawy alarmowe ...", "Nastawy alarmowe"},
    {ID_ERASE_MEMORY, "Kasowanie pamięci rejestracji ...", "Kasowanie pamięci rejestracji"},
    {ID_READ_MEMORY, "Odczyt pamięci rejestracji ...", "Odczyt pamięci rejestracji"},
    {ID_NEW_LIVE_WINDOW, "&Orvex", "Nowe okno wyników pomiarów"},
    {ID_NEW_GRAPH, "&Wykres", "Nowy wykres"},
    {ID_NEW_REPORT, "&Raport", "Nowy raport"},
    {ID_FILE_CLOSE, "&Zamknij okno", "Zamknięcie aktywnego okna"},
    {ID_SAVE_REPORT, "Zapis &raportu do pliku", "Zapis do pliku"},
    {ID_FILE_PRINT, "&Drukuj...", "Drukuj", "Ctrl+P"},
    {ID_FILE_PRINT_PREVIEW, "&Podgląd wydruku", "Podgląd wydruku"},
    {ID_FILE_PRINT_SETUP, "&Ustawienia wydruku...", "Ustawienia drukarki"},
    {ID_APP_EXIT, "&Wyjście", "Zakończenie pracy programu"},
    {ID_WINDOW_CASCADE, "&Kaskada", "Ułożenie okien kaskadowo"},
    {ID_WINDOW_TILE_HORZ, "&Sąsiadująco", "Ułożenie okien obok siebie"},
    {ID_GRAPH_SETTINGS, "", "Ustawienia wykresu"},
    // The graph view takes these keys itself (as shortcuts they would take Backspace and Home
    // from every edit field); the menu only names them.
    {ID_GRAPH_ZOOM_IN, "Po&większ\tCtrl++", "Powiększenie wykresu wokół kursora"},
    {ID_GRAPH_ZOOM_OUT, "Po&mniejsz\tCtrl+-", "Pomniejszenie wykresu wokół kursora"},
    {ID_GRAPH_ZOOM_BACK, "Poprzednie &okno wykresu\tBackspace",
     "Powrót do okna wykresu sprzed ostatniego powiększenia"},
    {ID_GRAPH_ZOOM_ALL, "&Cały plik\tHome", "Cały plik na wykresie"},
    {ID_GRAPH_STATISTICS, "&Statystyka...", "Statystyka tego, co pokazuje wykres"},
    {ID_GRAPH_ADD_FILES, "Dod&aj pliki do wykresu...", "Dodanie plików danych do wykresu",
     "Ctrl+Shift+O"},
    {ID_GRAPH_EXPORT_PNG, "&Eksport wykresu do PNG...", "Zapis wykresu do pliku PNG"},
    {ID_GRAPH_EXPORT_SVG, "Eksport wykresu do &SVG...", "Zapis wykresu do pliku SVG"},
    {ID_GRAPH_COPY, "Kop&iuj wykres", "Kopiowanie wykresu do schowka", "Ctrl+C"},
    {ID_SHOW_LOG, "", "log"},
    {ID_APP_ABOUT, "", "Informacja o programie"},
    {ID_SHOW_PROMO, "", "Promocja"},
    {ID_FILE_NEW, "", "Nowe okno", "Ctrl+N"},
    {ID_FILE_OPEN, "", "Otwarcie pliku danych", "Ctrl+O"},
    {ID_FILE_SAVE, "", "Zapis do pliku", "Ctrl+S"},
    {ID_HELP, "", "Pomoc programu", "F1"},
    {ID_CONTEXT_HELP, "", "Pomoc programu", "Shift+F1"},
    {ID_HELP_FINDER, "", "Pomoc programu"},
    {ID_DEFAULT_HELP, "", "Pomoc programu"},
};

} // namespace

// The span points into the constant table and stays valid for the whole run of the program.
// Entries come in the order they are written above, which is not the order of their numbers.
std::span<const CommandInfo> CommandTable() {
    return COMMANDS;
}

// A plain search from the start, as the table is not sorted by number; if a number were entered
// twice, the first entry would win. ID_FILE_PRINT finds the entry with "Ctrl+P", while a menu
// number such as IDR_GRAPH has no entry and gives null.
const CommandInfo* FindCommand(int nId) {
    const auto it = std::find_if(std::begin(COMMANDS), std::end(COMMANDS),
                                 [nId](const CommandInfo& info) { return info.nId == nId; });
    // The result points at the table's own entry, so the caller must check it for null but never
    // free it.
    return it == std::end(COMMANDS) ? nullptr : &*it;
}
