/*
 * Expresses the window's place in the file as a scroll position counted in time steps, and turns
 * scroll requests into moves of the window start. GraphScrollFor has to run first, as
 * GraphScrollBy limits each move by the origin and latest start it stored.
 */
#include "graph/GraphScroll.h"

#include "graph/GraphLayout.h"

#include <algorithm>

GraphScroll GraphScrollFor(const GraphTimeState& state, std::int64_t timeStep, std::int64_t span) {
    GraphScroll scroll;
    scroll.scrollOrigin = state.rangeStart;
    // When the span is longer than the range, the latest start falls back to the range start and
    // nothing can scroll.
    scroll.maxStart = std::max(state.rangeEnd - span, state.rangeStart);
    if (timeStep > 0 && state.mode != TIME_FROM_TO) {
        scroll.nMax = (scroll.maxStart - scroll.scrollOrigin) / timeStep;
        scroll.nPos = (state.windowStart - scroll.scrollOrigin) / timeStep;
    }
    return scroll;
}

bool GraphScrollBy(GraphTimeState& state, GraphScroll& scroll, GraphScrollRequest request,
                   std::int64_t nThumb, std::int64_t timeStep, std::int64_t span) {
    std::int64_t d = 0;
    switch (request) {
    case GSR_LINE_LEFT:
        d = -timeStep;
        break;
    case GSR_LINE_RIGHT:
        d = timeStep;
        break;
    case GSR_PAGE_LEFT:
        d = std::min(-timeStep, -span);
        break;
    case GSR_PAGE_RIGHT:
        d = std::max(timeStep, span);
        break;
    case GSR_THUMB_TRACK:
        d = nThumb * timeStep + scroll.scrollOrigin - state.windowStart;
        break;
    case GSR_TOP:
        d = scroll.scrollOrigin - state.windowStart;
        break;
    case GSR_BOTTOM:
        d = scroll.maxStart - state.windowStart;
        break;
    case GSR_OTHER:
        break;
    }
    // Every request is cut to the allowed starts here, so the cases above need no limits of their
    // own.
    d = std::max(scroll.scrollOrigin - state.windowStart,
                 std::min(d, scroll.maxStart - state.windowStart));
    if (d == 0)
        return false;
    state.windowStart += d;
    if (timeStep > 0)
        scroll.nPos = MulDivRound(state.windowStart - scroll.scrollOrigin, 1, timeStep);
    return true;
}
