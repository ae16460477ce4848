/*
 * Converts plot positions to instants and computes zoom windows from them by plain arithmetic.
 * GraphTimeAt supplies instants that GraphZoomBetween can join or GraphZoomAround can scale about.
 * GraphZoomPaging then wraps the resulting window for scrolling.
 */
#include "graph/GraphZoom.h"

#include <algorithm>
#include <cmath>

std::int64_t GraphTimeAt(const GraphLayout& layout, int x) {
    // Without width there is nothing to divide by, so every x maps to the window's start.
    if (layout.W <= 0)
        return layout.from;
    const int nOffset = std::clamp(x, layout.x0, layout.x0 + layout.W) - layout.x0;
    return layout.from + MulDivRoundWide(nOffset, layout.span, layout.W);
}

GraphZoomWindow GraphZoomBetween(std::int64_t t1, std::int64_t t2) {
    GraphZoomWindow window{std::min(t1, t2), std::max(t1, t2)};
    if (window.to - window.from < GRAPH_MIN_ZOOM_SPAN) {
        // For 100 and 103 the middle is 101, giving 96 to 106.
        const std::int64_t middle = window.from + (window.to - window.from) / 2;
        window.from = middle - GRAPH_MIN_ZOOM_SPAN / 2;
        window.to = window.from + GRAPH_MIN_ZOOM_SPAN;
    }
    return window;
}

GraphZoomWindow GraphZoomAround(const GraphZoomWindow& window, std::int64_t center, double factor,
                                std::int64_t rangeStart, std::int64_t rangeEnd) {
    const std::int64_t low = std::min(rangeStart, window.from);
    const std::int64_t high = std::max(rangeEnd, window.to);
    const std::int64_t span = std::max<std::int64_t>(window.to - window.from, 1);
    std::int64_t newSpan = std::llround(static_cast<double>(span) * factor);
    newSpan = std::max(newSpan, GRAPH_MIN_ZOOM_SPAN);
    // Returning here also keeps the clamp below valid, since its upper bound high - newSpan then
    // exceeds low.
    if (newSpan >= high - low)
        return {low, std::max(high, low + GRAPH_MIN_ZOOM_SPAN)};
    center = std::clamp(center, window.from, window.to);
    // The centre keeps its share of the window.
    GraphZoomWindow zoomed;
    // Halving 100 to 200 around 120 gives 120 - 20 * 50 / 100 = 110, so 110 to 160.
    zoomed.from = center - MulDivRoundWide(center - window.from, newSpan, span);
    zoomed.from = std::clamp(zoomed.from, low, high - newSpan);
    zoomed.to = zoomed.from + newSpan;
    return zoomed;
}

GraphTimeState GraphZoomPaging(const GraphZoomWindow& window, std::int64_t rangeStart,
                               std::int64_t rangeEnd) {
    GraphTimeState state;
    state.mode = TIME_FROM_PAGED;
    // Widened so that a window reaching outside the files' range still lies within the paged
    // range.
    state.rangeStart = std::min(rangeStart, window.from);
    state.rangeEnd = std::max(rangeEnd, window.to);
    state.windowStart = window.from;
    state.windowFrom = window.from;
    return state;
}
