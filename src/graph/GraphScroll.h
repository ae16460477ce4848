#pragma once
// Paging a graph's window through its file with the horizontal scroll bar and the keys.
//
// Threads: the user-interface thread, like the view that holds the state.

#include "graph/GraphSettings.h"

#include <cstdint>

// The scroll bar of the paged modes, recomputed after every layout from the file's range
// (rangeStart, rangeEnd), the window start and the layout's time step and span.
struct GraphScroll {
    std::int64_t scrollOrigin = 0; // the range start
    std::int64_t maxStart = 0;     // the latest allowed window start
    std::int64_t nMax = 0;         // scroll range 0..nMax; 0 when the time step is 0
    std::int64_t nPos = 0;
};

// The scroll messages, in the order of the horizontal scroll requests.
enum GraphScrollRequest : int {
    GSR_LINE_LEFT,
    GSR_LINE_RIGHT,
    GSR_PAGE_LEFT,
    GSR_PAGE_RIGHT,
    GSR_THUMB_TRACK,
    GSR_TOP,
    GSR_BOTTOM,
    GSR_OTHER,
};

GraphScroll GraphScrollFor(const GraphTimeState& state, std::int64_t timeStep, std::int64_t span);

// Moves the window start for a request (nThumb is the thumb position of GSR_THUMB_TRACK),
// never before the range start nor after the latest start; updates the position. True when
// the window moved (the view then repaints).
bool GraphScrollBy(GraphTimeState& state, GraphScroll& scroll, GraphScrollRequest request,
                   std::int64_t nThumb, std::int64_t timeStep, std::int64_t span);
