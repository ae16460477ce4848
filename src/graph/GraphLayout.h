#pragma once
// The arithmetic of a graph's drawing, without any drawing: where the axes, the plot and the
// labels go, which ticks and labels there are, and how values and times map to positions.
// Every length is in 0.01 mm with the origin at the bottom-left corner of the drawing area
// and y growing upwards; a view measures its texts with its own font and hands the extents
// in, so the same layout serves the screen, the preview and the printed page.
//
// Threads: any; the functions keep no state.

#include "graph/GraphSettings.h"

#include <cstdint>
#include <string>
#include <vector>

// Text extents measured with the graph font (0.01 mm).
struct GraphTextExtents {
    int d = 0;   // width of "8"
    int hd = 0;  // height of "8"
    int hh = 0;  // height of "100"
    int wRh = 0; // width of "100.0" (humidity labels)
    int hRh = 0;
    int wT = 0; // width of "100.0" (temperature labels)
    int hT = 0;
    int wP = 0; // width of "P [hPa]"
    int hP = 0;
    int wTime = 0; // width of " 88:88:88" (time labels)
    int hTime = 0;
};

// One value axis at the left of the plot. Meaningful only when shown.
struct GraphAxisBlock {
    bool bShown = false;
    int nStart = 0;     // the label box starts here (also the title box)
    int nLabelEnd = 0;  // and ends here; labels are right-aligned to it
    int nTickStart = 0; // the tick runs from here to the axis
    int nAxis = 0;      // the axis line
    std::int32_t nMin = 0;
    std::int32_t nMax = 0;
    std::int32_t nStep = 0; // tenths of the unit; 0 when there is room for one level only
};

struct GraphLayout {
    // The drawing area (left and bottom are 0).
    int nLeft = 0, nTop = 0, nRight = 0, nBottom = 0;
    int g = 0; // the gap of every margin
    GraphAxisBlock axes[GQ_COUNT];
    int x0 = 0, xr = 0, yb = 0, yt = 0; // the plot rectangle
    int W = 0, H = 0;                   // its width and height, never negative
    int ny = 0, nx = 0;                 // room for value levels and time labels
    // The time window (seconds since 1970 UTC) with open ends filled in, its span and the
    // time step (seconds; 0 when there is room for one label only).
    std::int64_t from = 0, to = 0;
    std::int64_t span = 0;
    std::int64_t timeStep = 0;
};

// The layout of a drawing area of the given right and top edges. from and to are the window:
// both set in the from-to mode; in the paged modes one of them is 0 (open) and the window is
// one unit per time-label width long.
GraphLayout ComputeGraphLayout(int nRight, int nTop, const GraphTextExtents& extents,
                               const GraphSettings& settings, std::int64_t from, std::int64_t to);

// a * b / c rounded to the nearest whole number (halves away from zero), held to the
// 64-bit range (a quarter of it); 0 when c is 0. Computed in 128 bits.
std::int64_t MulDivRoundWide(std::int64_t a, std::int64_t b, std::int64_t c);

// The same, at the speed a drawing of millions of points needs: the usual case (lengths of a
// page, times of 32-bit files) in doubles, which is exact there: the product stays below
// 2^53, and a quotient below 2^20 is nearer to its correctly rounded double than to any half
// (it lies at least 1/2c from one), so it rounds to the same whole number.
inline std::int64_t MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c) {
    constexpr std::int64_t LENGTH = std::int64_t{1} << 21;
    constexpr std::int64_t TIME = std::int64_t{1} << 32;
    constexpr double QUOTIENT = 1 << 20;
    if (a > -LENGTH && a < LENGTH && b > -TIME && b < TIME && c != 0 && c > -TIME && c < TIME) {
        const double q = static_cast<double>(a * b) / static_cast<double>(c);
        if (q > -QUOTIENT && q < QUOTIENT)
            return static_cast<std::int64_t>(q < 0 ? q - 0.5 : q + 0.5);
    }
    return MulDivRoundWide(a, b, c);
}

// Positions far outside the plot are held to the int range (they are cut off anyway).
inline int GraphClampToInt(std::int64_t v) {
    return static_cast<int>(v < INT32_MIN / 2   ? INT32_MIN / 2
                            : v > INT32_MAX / 2 ? INT32_MAX / 2
                                                : v);
}

// The y of value v on axis q, v counted in nParts parts of the axis's tenth (a pressure of
// 1013.25 hPa is 1013250 parts of 100), and the x of time t. An axis without extent (equal
// limits) maps everything to yb, a window without extent to x0.
int GraphValueY(const GraphLayout& layout, GraphQuantity q, std::int64_t v,
                std::int64_t nParts = 1);
inline int GraphTimeX(const GraphLayout& layout, std::int64_t t) {
    return GraphClampToInt(layout.x0 + MulDivRound(layout.W, t - layout.from, layout.span));
}

// One tick of an axis: its value (tenths, or seconds since 1970), its position (y for a value
// axis, x for the time axis) and its label ("\n" separates the two lines of a time label).
struct GraphTick {
    std::int64_t value;
    int nPos;
    bool bGrid; // strictly inside the plot: a dotted grid line goes across it
    std::string strLabel;
};

// The ticks of a shown value axis, bottom to top; none when H is 0 or the limits are equal
// (then the axis has no scale).
std::vector<GraphTick> GraphValueTicks(const GraphLayout& layout, GraphQuantity q);
// The ticks of the time axis, left to right; none unless the file holds more than one record,
// W is positive and the window has extent.
std::vector<GraphTick> GraphTimeTicks(const GraphLayout& layout, int nRecordCount);

// "rh [%]", "t [°C]" or "P [hPa]".
const char* GraphAxisTitle(GraphQuantity q);
// A value label: one decimal for humidity and temperature ("-0.5"); for pressure whole
// hectopascals ("1019") on an axis whose ticks all fall on whole ones (step and first tick
// multiples of ten tenths), otherwise one decimal ("1018.5"), so that no two labels read alike.
std::string GraphValueLabel(GraphQuantity q, std::int64_t c, std::int64_t step);
// A time label in local time, with seconds when the step is below a minute.
std::string GraphTimeLabel(std::int64_t t, std::int64_t timeStep);
// The caption above the plot: "title  (od from do to)" in local time.
std::string GraphCaption(const std::string& strTitle, std::int64_t from, std::int64_t to);
