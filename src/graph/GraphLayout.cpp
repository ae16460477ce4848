#include "graph/GraphLayout.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace {

// Value steps in tenths of the unit, and time steps in seconds.
constexpr std::int32_t HUMIDITY_STEPS[] = {1, 2, 5, 10, 20, 50, 100};
constexpr std::int32_t VALUE_STEPS[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
constexpr std::int64_t TIME_STEPS[] = {
    1,      2,      3,      4,      5,      6,       10,      20,      30,
    60,     120,    180,    240,    300,    360,     600,     1200,    1800,
    2400,   3000,   3600,   7200,   14400,  21600,   28800,   43200,   86400,
    172800, 259200, 345600, 432000, 864000, 1728000, 4320000, 8640000, 43200000};

// The smallest entry above the least step that keeps the labels within their room, or the
// whole range when no entry is that large; 0 when there is room for one label only.
template <typename T, std::size_t N>
std::int64_t ChooseStep(const T (&table)[N], std::int64_t range, int nRoom) {
    if (nRoom <= 1)
        return 0;
    const std::int64_t least = range / (nRoom - 1);
    for (const T entry : table)
        if (entry > least)
            return entry;
    return range;
}

// Lays out one axis block from the running position; returns the new running position.
int PlaceAxis(GraphAxisBlock& axis, bool bShown, int x, int g, int nLabelWidth) {
    axis.bShown = bShown;
    axis.nStart = bShown ? x + g : x;
    axis.nLabelEnd = axis.nStart + nLabelWidth;
    axis.nTickStart = axis.nLabelEnd + g;
    axis.nAxis = axis.nLabelEnd + 2 * g;
    return bShown ? axis.nAxis : axis.nStart;
}

// The smallest multiple of step that is not below v (step positive).
std::int64_t CeilMultiple(std::int64_t v, std::int64_t step) {
    std::int64_t q = v / step;
    if (q * step < v)
        ++q;
    return q * step;
}

// The ticks from first on, step by step, while their position is not beyond nHigh; a step of
// 0 gives the first tick only. Ticks strictly between nLow and nHigh get a grid line.
template <typename Position, typename Label>
std::vector<GraphTick> TickSequence(std::int64_t first, std::int64_t step, int nLow, int nHigh,
                                    Position position, Label label) {
    std::vector<GraphTick> ticks;
    for (std::int64_t c = first;; c += step) {
        const int nPos = position(c);
        if (nPos > nHigh)
            break;
        ticks.push_back({c, nPos, nPos > nLow && nPos < nHigh, label(c)});
        if (step <= 0)
            break;
    }
    return ticks;
}

bool LocalTime(std::int64_t t, std::tm& local) {
    const std::time_t value = static_cast<std::time_t>(t);
    return localtime_r(&value, &local) != nullptr;
}

} // namespace

std::int64_t MulDivRoundWide(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (c == 0)
        return 0;
    // In 128 bits, so that a hand-edited unit or limit cannot overflow the product; the
    // quotient is held to the 64-bit range.
    __extension__ using Wide = __int128;
    Wide n = static_cast<Wide>(a) * b;
    const bool bNegative = (n < 0) != (c < 0);
    n = n < 0 ? -n : n;
    const Wide d = c < 0 ? -static_cast<Wide>(c) : c;
    Wide q = (n + d / 2) / d;
    const Wide limit = INT64_MAX / 4; // room left to add a position
    q = q > limit ? limit : q;
    return static_cast<std::int64_t>(bNegative ? -q : q);
}

GraphLayout ComputeGraphLayout(int nRight, int nTop, const GraphTextExtents& e,
                               const GraphSettings& settings, std::int64_t from, std::int64_t to) {
    GraphLayout l;
    l.nRight = nRight;
    l.nTop = nTop;
    l.g = e.d / 2;
    const int g = l.g;

    const int labelWidths[GQ_COUNT] = {e.wRh, e.wT, e.wP};
    int x = l.nLeft + g;
    for (int q = 0; q < GQ_COUNT; ++q) {
        const auto quantity = static_cast<GraphQuantity>(q);
        x = PlaceAxis(l.axes[q], settings.IsShown(quantity), x, g, labelWidths[q]);
        l.axes[q].nMin = settings.Min(quantity);
        l.axes[q].nMax = settings.Max(quantity);
    }
    l.x0 = std::max(x, l.nLeft + g + e.wTime / 2);
    l.xr = l.nRight - e.wTime / 2 - g;
    l.W = std::max(l.xr - l.x0, 0);

    l.yb = e.hd / 2 + 2 * e.hTime + 2 * g;
    l.yt = l.nTop - (3 * e.hd) / 2 - e.hd / 2;
    l.H = std::max(l.yt - l.yb, 0);
    l.ny = e.hd > 0 ? l.H / e.hd + 1 : 1;
    l.nx = e.wTime > 0 ? l.W / e.wTime + 1 : 1;

    for (int q = 0; q < GQ_COUNT; ++q) {
        GraphAxisBlock& axis = l.axes[q];
        const std::int64_t range = std::int64_t{axis.nMax} - axis.nMin;
        axis.nStep =
            static_cast<std::int32_t>(q == GQ_HUMIDITY ? ChooseStep(HUMIDITY_STEPS, range, l.ny)
                                                       : ChooseStep(VALUE_STEPS, range, l.ny));
    }

    if (from != 0 && to != 0) {
        l.from = from;
        l.to = to;
        l.span = to - from;
        l.timeStep = ChooseStep(TIME_STEPS, l.span, l.nx);
    } else {
        l.timeStep = settings.unit;
        l.span = e.wTime > 0 ? MulDivRound(settings.unit, l.W, e.wTime) : 0;
        l.from = from != 0 ? from : to - l.span;
        l.to = to != 0 ? to : from + l.span;
    }
    return l;
}

int GraphValueY(const GraphLayout& l, GraphQuantity q, std::int64_t v, std::int64_t nParts) {
    const GraphAxisBlock& axis = l.axes[q];
    return GraphClampToInt(l.yb + MulDivRound(l.H, v - axis.nMin * nParts,
                                              (std::int64_t{axis.nMax} - axis.nMin) * nParts));
}

std::vector<GraphTick> GraphValueTicks(const GraphLayout& l, GraphQuantity q) {
    const GraphAxisBlock& axis = l.axes[q];
    // Without extent the mapping has no scale: the axis is drawn without ticks.
    if (l.H <= 0 || axis.nMax <= axis.nMin)
        return {};
    const std::int64_t step = axis.nStep;
    const std::int64_t c = l.ny <= 1 ? MulDivRound(std::int64_t{axis.nMin} + axis.nMax, 1, 2)
                                     : CeilMultiple(axis.nMin, step);
    return TickSequence(
        c, step, l.yb, l.yt, [&](std::int64_t v) { return GraphValueY(l, q, v); },
        [q, step](std::int64_t v) { return GraphValueLabel(q, v, step); });
}

std::vector<GraphTick> GraphTimeTicks(const GraphLayout& l, int nRecordCount) {
    if (nRecordCount <= 1 || l.from > l.to || l.W <= 0 || l.span <= 0)
        return {};
    const std::int64_t step = l.timeStep;
    const std::int64_t c = step > 0 ? CeilMultiple(l.from, step) : l.from;
    return TickSequence(
        c, step, l.x0, l.xr, [&l](std::int64_t t) { return GraphTimeX(l, t); },
        [step](std::int64_t t) { return GraphTimeLabel(t, step); });
}

const char* GraphAxisTitle(GraphQuantity q) {
    return q == GQ_HUMIDITY ? "rh [%]" : q == GQ_TEMPERATURE ? "t [°C]" : "P [hPa]";
}

std::string GraphValueLabel(GraphQuantity q, std::int64_t c, std::int64_t step) {
    char szText[32];
    if (q == GQ_PRESSURE && c % 10 == 0 && step % 10 == 0) {
        std::snprintf(szText, sizeof szText, "%d", static_cast<int>(c / 10));
    } else {
        const std::int64_t a = c < 0 ? -c : c;
        std::snprintf(szText, sizeof szText, "%s%d.%d", c < 0 ? "-" : "", static_cast<int>(a / 10),
                      static_cast<int>(a % 10));
    }
    return szText;
}

std::string GraphTimeLabel(std::int64_t t, std::int64_t timeStep) {
    std::tm m{};
    if (!LocalTime(t, m))
        return {};
    char szText[40];
    if (timeStep < 60)
        std::snprintf(szText, sizeof szText, "%02d:%02d:%02d\n%02d.%02d", m.tm_hour, m.tm_min,
                      m.tm_sec, m.tm_mday, m.tm_mon + 1);
    else
        std::snprintf(szText, sizeof szText, "%02d:%02d\n%02d.%02d", m.tm_hour, m.tm_min, m.tm_mday,
                      m.tm_mon + 1);
    return szText;
}

std::string GraphCaption(const std::string& strTitle, std::int64_t from, std::int64_t to) {
    const auto date = [](std::int64_t t) {
        std::tm m{};
        char szText[48] = "";
        if (LocalTime(t, m))
            std::snprintf(szText, sizeof szText, "%04d.%02d.%02d %02d:%02d:%02d", m.tm_year + 1900,
                          m.tm_mon + 1, m.tm_mday, m.tm_hour, m.tm_min, m.tm_sec);
        return std::string(szText);
    };
    return strTitle + "  (od " + date(from) + " do " + date(to) + ")";
}
