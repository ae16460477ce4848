#pragma once
// The settings of a graph window: axis limits, time unit, which curves are shown and their
// colours, and their one stored form, the value "GraphCfg3" of section "GLOBAL", shared by
// all graph windows. Also the steps of the settings dialog that are plain arithmetic, so the
// window only has to show the dialog.
//
// Threads: the user-interface thread (the configuration store has no lock).

#include <cstdint>
#include <string>

class CDatTable;
class CIniFile;

// How the time window is chosen (held by the view, never stored).
enum TimeMode : int {
    TIME_FROM_TO = 0,    // the chosen from and to instants on one page
    TIME_FROM_PAGED = 1, // starts at the from instant, paged by the user
    TIME_TO_PAGED = 2,   // ends at the to instant, paged by the user
};

// The three quantities, in the order their axes are laid out and drawn.
enum GraphQuantity : int {
    GQ_HUMIDITY = 0,
    GQ_TEMPERATURE = 1,
    GQ_PRESSURE = 2,
    GQ_COUNT = 3,
};

struct GraphSettings {
    // Limits in tenths of %, of a degree and of a hectopascal.
    std::int32_t rhMin = 0;
    std::int32_t rhMax = 1000;
    std::int32_t tMin = -500;
    std::int32_t tMax = 1000;
    std::int32_t pMin = 9000;
    std::int32_t pMax = 11000;
    // Seconds of one time-label width in the paged modes.
    std::int32_t unit = 600;
    std::int32_t showRh = 1;
    std::int32_t showT = 1;
    std::int32_t showP = 1;
    // Colour references 0x00BBGGRR.
    std::uint32_t rhColor = 0xFF0000;
    std::uint32_t tColor = 0x0000FF;
    std::uint32_t pColor = 0x00FF00;

    bool operator==(const GraphSettings&) const = default;

    bool IsShown(GraphQuantity q) const;
    std::int32_t Min(GraphQuantity q) const;
    std::int32_t Max(GraphQuantity q) const;
    std::uint32_t Color(GraphQuantity q) const;
};

// Length of the stored value.
inline constexpr std::size_t GRAPH_CFG_LENGTH = 80;

// Writes the lowest nBytes bytes of value, most significant first, two characters a byte
// (high half first), each half h as the character 0x30 + h ("0" to "9", ":" to "?").
void PutNibbles(std::string& strOut, std::uint32_t value, int nBytes);
// Reads 2 * nBytes characters from pszIn as value * 16 + (character - 0x30) each; a 4-byte
// field restores a negative number exactly.
std::uint32_t GetNibbles(const char* pszIn, int nBytes);

// The 80 characters of the settings.
std::string EncodeGraphSettings(const GraphSettings& settings);
// Decodes the stored value into settings (limits taken through SetAxisRanges). False, with
// settings untouched, for a value shorter than 80 characters or holding a character outside
// "0" to "?" in its first 80, which is treated as missing.
bool DecodeGraphSettings(const std::string& strValue, GraphSettings& settings);

// Reads "GraphCfg3"; when it is missing or unusable, settings become the defaults and are
// written back at once.
void LoadGraphSettings(CIniFile& store, GraphSettings& settings);
void SaveGraphSettings(CIniFile& store, const GraphSettings& settings);

// Stores the limits and the unit; a pair whose lower limit is above its upper one is replaced
// by humidity 0 and 1000, temperature -500 and 1000, pressure -10000 and 10000. Equal limits
// are accepted. (The view keeps its time window itself.)
void SetAxisRanges(GraphSettings& settings, std::int32_t rhMin, std::int32_t rhMax,
                   std::int32_t tMin, std::int32_t tMax, std::int32_t pMin, std::int32_t pMax,
                   std::int32_t unit);

// What the settings dialog shows and returns: limits in whole units, the unit in whole
// minutes, the instants as seconds since 1970 UTC.
struct GraphDialogValues {
    int rhMin, rhMax, tMin, tMax, pMin, pMax;
    int unitMinutes;
    bool showRh, showT, showP;
    std::uint32_t rhColor, tColor, pColor;
    int mode;
    std::int64_t from, to;
};

// The time state of a graph view that the dialog reads and sets.
struct GraphTimeState {
    int mode = TIME_FROM_TO;
    // Mode 0: the chosen instants; paged modes: the file's time range.
    std::int64_t rangeStart = 0;
    std::int64_t rangeEnd = 0;
    // Paged modes: where the window starts.
    std::int64_t windowStart = 0;
    // The window handed to the layout; 0 means open.
    std::int64_t windowFrom = 0;
    std::int64_t windowTo = 0;
};

// The file's time range over all records: with none, both ends are now; otherwise the start
// is the smallest time above 0 and below now (now when there is none) and the end the
// largest time.
void GraphFileRange(const CDatTable& table, std::int64_t now, std::int64_t& start,
                    std::int64_t& end);

// The dialog's initial values: limits and unit truncated to whole units, the mode of the
// view, both instants preset to the file's range.
GraphDialogValues GraphDialogFromSettings(const GraphSettings& settings, int mode,
                                          std::int64_t rangeStart, std::int64_t rangeEnd);

// Takes the confirmed dialog into the settings and the view's time state (the mode, the
// window and, in mode 0, the range). The caller then saves the settings, lays out and, in
// mode 2, sets the window start to windowTo minus the span (GraphAlignPagedEnd).
void ApplyGraphDialog(const GraphDialogValues& values, GraphSettings& settings,
                      GraphTimeState& state);

// In mode 2 the window ends at the chosen instant: its start becomes to minus the span.
void GraphAlignPagedEnd(GraphTimeState& state, std::int64_t span);

// The window a drawing shows: mode 0 the chosen instants, the paged modes from the window
// start with an open end (the layout makes it one unit per time-label width long).
void GraphDrawWindow(const GraphTimeState& state, std::int64_t& from, std::int64_t& to);
