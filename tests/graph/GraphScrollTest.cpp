// Paging a graph's window: the scroll range, each request, and the two ends of the file.

#include "graph/GraphScroll.h"

#include "graph/GraphLayout.h"

#include <gtest/gtest.h>

namespace {

// A file from 1000 to 10000 s shown 3000 s at a time with a step of 600 s: the window may
// start from 1000 to 7000, positions 0 to 10.
TEST(GraphScroll, RequestsMoveTheWindowWithinTheFile) {
    GraphTimeState state;
    state.mode = TIME_FROM_PAGED;
    state.rangeStart = 1000;
    state.rangeEnd = 10000;
    state.windowStart = 1000;
    GraphScroll scroll = GraphScrollFor(state, 600, 3000);
    EXPECT_EQ(scroll.scrollOrigin, 1000);
    EXPECT_EQ(scroll.maxStart, 7000);
    EXPECT_EQ(scroll.nMax, 10);
    EXPECT_EQ(scroll.nPos, 0);

    struct Step {
        GraphScrollRequest request;
        std::int64_t nThumb;
        bool bMoved;
        std::int64_t windowStart, nPos;
    };
    const Step steps[] = {
        {GSR_LINE_LEFT, 0, false, 1000, 0}, // already at the start
        {GSR_PAGE_RIGHT, 0, true, 4000, 5},
        {GSR_BOTTOM, 0, true, 7000, 10}, // the last full window
        {GSR_PAGE_RIGHT, 0, false, 7000, 10},
        {GSR_LINE_RIGHT, 0, false, 7000, 10},
        {GSR_LINE_LEFT, 0, true, 6400, 9},
        {GSR_THUMB_TRACK, 3, true, 2800, 3},
        {GSR_PAGE_LEFT, 0, true, 1000, 0}, // a page left stops at the start
        {GSR_PAGE_RIGHT, 0, true, 4000, 5},
        {GSR_TOP, 0, true, 1000, 0},
        {GSR_OTHER, 0, false, 1000, 0},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(GraphScrollBy(state, scroll, s.request, s.nThumb, 600, 3000), s.bMoved)
            << s.request;
        EXPECT_EQ(state.windowStart, s.windowStart) << s.request;
        EXPECT_EQ(scroll.nPos, s.nPos) << s.request;
    }
}

TEST(GraphScroll, NothingToScrollInModeZeroOrInAShortFile) {
    GraphTimeState state;
    state.rangeStart = 1000;
    state.rangeEnd = 2000;
    EXPECT_EQ(GraphScrollFor(state, 600, 3000).nMax, 0);

    state.mode = TIME_TO_PAGED;
    state.windowStart = 1000;
    GraphScroll scroll = GraphScrollFor(state, 600, 3000);
    EXPECT_EQ(scroll.maxStart, 1000);
    EXPECT_EQ(scroll.nMax, 0);
    EXPECT_FALSE(GraphScrollBy(state, scroll, GSR_PAGE_RIGHT, 0, 600, 3000));
    // A time step of 0 (a zero unit) leaves the bar empty and never divides by it.
    EXPECT_EQ(GraphScrollFor(state, 0, 0).nMax, 0);
    EXPECT_FALSE(GraphScrollBy(state, scroll, GSR_LINE_RIGHT, 0, 0, 0));

    std::int64_t from = -1, to = -1;
    GraphDrawWindow(state, from, to);
    EXPECT_EQ(from, 1000);
    EXPECT_EQ(to, 0);
    state.mode = TIME_FROM_TO;
    GraphDrawWindow(state, from, to);
    EXPECT_EQ(from, 1000);
    EXPECT_EQ(to, 2000);
}

// Confirming the dialog in mode 2: the layout gives the span, the window is moved to end at
// the chosen instant, and the drawing's window then ends there.
TEST(GraphScroll, PagedToModeEndsAtTheChosenInstant) {
    GraphSettings settings;
    GraphTimeState state;
    state.rangeStart = 100000;
    state.rangeEnd = 200000;
    GraphDialogValues values = GraphDialogFromSettings(settings, TIME_TO_PAGED, 100000, 150000);
    ApplyGraphDialog(values, settings, state);
    const GraphTextExtents extents{200, 300, 300, 700, 300, 700, 300, 1000, 300, 1000, 300};
    const GraphLayout first =
        ComputeGraphLayout(14000, 10000, extents, settings, state.windowFrom, state.windowTo);
    GraphAlignPagedEnd(state, first.span);
    EXPECT_EQ(first.span, 6000); // ten label widths of ten minutes
    EXPECT_EQ(state.windowStart, 144000);
    const GraphScroll scroll = GraphScrollFor(state, first.timeStep, first.span);
    EXPECT_EQ(scroll.nMax, (200000 - 6000 - 100000) / 600);
    EXPECT_EQ(scroll.nPos, 44000 / 600);

    std::int64_t from = 0, to = 0;
    GraphDrawWindow(state, from, to);
    const GraphLayout drawn = ComputeGraphLayout(14000, 10000, extents, settings, from, to);
    EXPECT_EQ(drawn.from, 144000);
    EXPECT_EQ(drawn.to, 150000);
}

} // namespace
