/*
 * Converts graph settings between three forms: the working struct in tenths and seconds, the 80
 * stored characters, and the dialog's whole units. Stored and dialog limits both pass through
 * SetAxisRanges, so a reversed pair is replaced in one place. The time functions share
 * GraphTimeState: in mode 2, ApplyGraphDialog leaves the window start at the end instant, and
 * GraphAlignPagedEnd must subtract the span before GraphDrawWindow reads it.
 */
#include "graph/GraphSettings.h"

#include "config/Config.h"
#include "config/IniFile.h"
#include "data/DatTable.h"

#include <algorithm>

// Here and in the three getters below, anything other than humidity and temperature is taken as
// pressure.
bool GraphSettings::IsShown(GraphQuantity q) const {
    return (q == GQ_HUMIDITY ? showRh : q == GQ_TEMPERATURE ? showT : showP) != 0;
}

std::int32_t GraphSettings::Min(GraphQuantity q) const {
    return q == GQ_HUMIDITY ? rhMin : q == GQ_TEMPERATURE ? tMin : pMin;
}

std::int32_t GraphSettings::Max(GraphQuantity q) const {
    return q == GQ_HUMIDITY ? rhMax : q == GQ_TEMPERATURE ? tMax : pMax;
}

std::uint32_t GraphSettings::Color(GraphQuantity q) const {
    return q == GQ_HUMIDITY ? rhColor : q == GQ_TEMPERATURE ? tColor : pColor;
}

void PutNibbles(std::string& strOut, std::uint32_t value, int nBytes) {
    // The shift starts at the highest half-byte: for one byte it is 4, then 0, so 0x1F is written
    // as "1?".
    for (int shift = nBytes * 8 - 4; shift >= 0; shift -= 4)
        strOut += static_cast<char>(0x30 + ((value >> shift) & 0x0F));
}

// Characters are not checked here, so the caller must have done it. "1?" gives 1 * 16 + 15 = 31.
std::uint32_t GetNibbles(const char* pszIn, int nBytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < nBytes * 2; ++i)
        value = value * 16 + static_cast<std::uint32_t>(pszIn[i] - 0x30);
    return value;
}

// The order and widths must match DecodeGraphSettings: seven numbers of 8 characters, three flags
// of 2 and three colours of 6 make 56 + 6 + 18 = 80.
std::string EncodeGraphSettings(const GraphSettings& s) {
    std::string strValue;
    strValue.reserve(GRAPH_CFG_LENGTH);
    for (const std::int32_t n : {s.rhMin, s.rhMax, s.tMin, s.tMax, s.pMin, s.pMax, s.unit})
        PutNibbles(strValue, static_cast<std::uint32_t>(n), 4);
    for (const std::int32_t b : {s.showRh, s.showT, s.showP})
        PutNibbles(strValue, static_cast<std::uint32_t>(b), 1);
    for (const std::uint32_t c : {s.rhColor, s.tColor, s.pColor})
        PutNibbles(strValue, c, 3);
    return strValue;
}

bool DecodeGraphSettings(const std::string& strValue, GraphSettings& settings) {
    // Longer values are accepted because SaveGraphSettings may add a ";" after the 80 characters.
    // Both checks come before the first write, which keeps settings untouched on failure.
    if (strValue.size() < GRAPH_CFG_LENGTH)
        return false;
    for (std::size_t i = 0; i < GRAPH_CFG_LENGTH; ++i)
        if (strValue[i] < '0' || strValue[i] > '?')
            return false;
    const char* p = strValue.c_str();
    std::int32_t limits[7];
    for (int i = 0; i < 7; ++i, p += 8)
        limits[i] = static_cast<std::int32_t>(GetNibbles(p, 4));
    // After the loop p stands at character 56, so the flags lie at 56, 58 and 60 and the colours
    // at 62, 68 and 74.
    settings.showRh = static_cast<std::int32_t>(GetNibbles(p, 1));
    settings.showT = static_cast<std::int32_t>(GetNibbles(p + 2, 1));
    settings.showP = static_cast<std::int32_t>(GetNibbles(p + 4, 1));
    settings.rhColor = GetNibbles(p + 6, 3);
    settings.tColor = GetNibbles(p + 12, 3);
    settings.pColor = GetNibbles(p + 18, 3);
    SetAxisRanges(settings, limits[0], limits[1], limits[2], limits[3], limits[4], limits[5],
                  limits[6]);
    return true;
}

void LoadGraphSettings(CIniFile& store, GraphSettings& settings) {
    const std::string strValue = store.GetString(CFG_SECTION_GLOBAL, CFG_KEY_GRAPH, "");
    if (!DecodeGraphSettings(strValue, settings)) {
        settings = GraphSettings();
        SaveGraphSettings(store, settings);
    }
}

void SaveGraphSettings(CIniFile& store, const GraphSettings& settings) {
    std::string strValue = EncodeGraphSettings(settings);
    // ";" is one of the sixteen characters, but reading a value drops everything from its
    // last ";" on; a trailing ";" makes that drop nothing, so such settings survive.
    if (strValue.find(';') != std::string::npos)
        strValue += ';';
    store.SetString(CFG_SECTION_GLOBAL, CFG_KEY_GRAPH, strValue);
}

void SetAxisRanges(GraphSettings& settings, std::int32_t rhMin, std::int32_t rhMax,
                   std::int32_t tMin, std::int32_t tMax, std::int32_t pMin, std::int32_t pMax,
                   std::int32_t unit) {
    const auto pair = [](std::int32_t lo, std::int32_t hi, std::int32_t loDefault,
                         std::int32_t hiDefault, std::int32_t& min, std::int32_t& max) {
        // One reversed pair loses both its limits: temperatures of 300 and 200 become -500 and
        // 1000, while the other pairs are kept.
        const bool bValid = lo <= hi;
        min = bValid ? lo : loDefault;
        max = bValid ? hi : hiDefault;
    };
    pair(rhMin, rhMax, 0, 1000, settings.rhMin, settings.rhMax);
    pair(tMin, tMax, -500, 1000, settings.tMin, settings.tMax);
    pair(pMin, pMax, -10000, 10000, settings.pMin, settings.pMax);
    settings.unit = unit;
}

void GraphFileRange(const CDatTable& table, std::int64_t now, std::int64_t& start,
                    std::int64_t& end) {
    start = now;
    end = now;
    const int nCount = table.GetCount();
    if (nCount == 0)
        return;
    // The table is in time order: the largest time is the last, and the smallest above 0 is
    // found by halving, however many records the file holds.
    end = table.GetRecord(nCount - 1).time;
    // Searching for 1 skips records whose time is 0 or less. If the record found is not earlier
    // than now, start keeps the value set above.
    const int nLow = table.LowerBound(1);
    if (nLow < nCount && table.GetRecord(nLow).time < now)
        start = table.GetRecord(nLow).time;
}

GraphDialogValues GraphDialogFromSettings(const GraphSettings& s, int mode, std::int64_t rangeStart,
                                          std::int64_t rangeEnd) {
    // Division truncates towards zero, as the dialog shows whole units.
    return GraphDialogValues{s.rhMin / 10, s.rhMax / 10, s.tMin / 10, s.tMax / 10,
                             s.pMin / 10,  s.pMax / 10,  s.unit / 60, s.showRh != 0,
                             s.showT != 0, s.showP != 0, s.rhColor,   s.tColor,
                             s.pColor,     mode,         rangeStart,  rangeEnd};
}

void ApplyGraphDialog(const GraphDialogValues& v, GraphSettings& settings, GraphTimeState& state) {
    // A paged mode leaves rangeStart and rangeEnd alone, since there they hold the file's range
    // that the scroll bar works from. The unused window end is set to 0, which means open.
    state.mode = v.mode;
    if (v.mode == TIME_FROM_PAGED) {
        state.windowFrom = v.from;
        state.windowTo = 0;
        state.windowStart = v.from;
    } else if (v.mode == TIME_TO_PAGED) {
        state.windowFrom = 0;
        state.windowTo = v.to;
        state.windowStart = v.to;
    } else {
        state.rangeStart = v.from;
        state.rangeEnd = v.to;
        state.windowFrom = v.from;
        state.windowTo = v.to;
    }
    settings.showRh = v.showRh ? 1 : 0;
    settings.showT = v.showT ? 1 : 0;
    settings.showP = v.showP ? 1 : 0;
    settings.rhColor = v.rhColor;
    settings.tColor = v.tColor;
    settings.pColor = v.pColor;
    // Whole units return to tenths and minutes to seconds, so 55 becomes 550 and 10 minutes become
    // 600. Tenths cut off when the dialog was filled do not come back.
    SetAxisRanges(settings, v.rhMin * 10, v.rhMax * 10, v.tMin * 10, v.tMax * 10, v.pMin * 10,
                  v.pMax * 10, v.unitMinutes * 60);
}

// The span has to come from the layout, so this step follows it. With windowTo at 10000 and a span
// of 3600 the window starts at 6400; other modes are left as they are.
void GraphAlignPagedEnd(GraphTimeState& state, std::int64_t span) {
    if (state.mode == TIME_TO_PAGED)
        state.windowStart = state.windowTo - span;
}

void GraphDrawWindow(const GraphTimeState& state, std::int64_t& from, std::int64_t& to) {
    const bool bPaged = state.mode != TIME_FROM_TO;
    // The paged modes take windowStart and not windowFrom, because scrolling moves only
    // windowStart.
    from = bPaged ? state.windowStart : state.rangeStart;
    to = bPaged ? 0 : state.rangeEnd;
}
