#pragma once
// Zooming a graph into part of its time: a from-to window chosen by dragging across the plot
// or scaled around an instant, kept within the file's range, and paged through the file at
// its own length as the paged modes page theirs.
//
// Threads: any; the functions keep no state.

#include "graph/GraphLayout.h"
#include "graph/GraphSettings.h"

#include <cstdint>

// A zoomed window, seconds since 1970 UTC, from before to.
struct GraphZoomWindow {
    std::int64_t from = 0;
    std::int64_t to = 0;
    bool operator==(const GraphZoomWindow&) const = default;
};

// A zoomed window is never shorter than this (seconds): the time axis still has labels.
inline constexpr std::int64_t GRAPH_MIN_ZOOM_SPAN = 10;

// The instant at x (0.01 mm) of a layout, held to its window.
std::int64_t GraphTimeAt(const GraphLayout& layout, int x);

// The window between two instants in either order, widened around its middle to the shortest
// span.
GraphZoomWindow GraphZoomBetween(std::int64_t t1, std::int64_t t2);

// The window scaled by factor (below 1 zooms in) so that the instant center stays where it is
// on the plot; no longer than the file's range (rangeStart to rangeEnd) together with the
// window itself, and moved inside it when it would reach past an end.
GraphZoomWindow GraphZoomAround(const GraphZoomWindow& window, std::int64_t center, double factor,
                                std::int64_t rangeStart, std::int64_t rangeEnd);

// The paging state of a zoomed window: the window start paged over the file's range together
// with the window, at the window's length (GraphScrollFor and GraphScrollBy take it).
GraphTimeState GraphZoomPaging(const GraphZoomWindow& window, std::int64_t rangeStart,
                               std::int64_t rangeEnd);
