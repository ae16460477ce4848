// Zooming a graph's window: between two instants, around an instant, and paged at its length.

#include "graph/GraphZoom.h"

#include "graph/GraphScroll.h"

#include <gtest/gtest.h>

namespace {

TEST(GraphZoom, BetweenTwoInstantsInEitherOrderAtLeastTheShortestSpan) {
    EXPECT_EQ(GraphZoomBetween(500, 100), (GraphZoomWindow{100, 500}));
    EXPECT_EQ(GraphZoomBetween(100, 104), (GraphZoomWindow{97, 107}));
    EXPECT_EQ(GraphZoomBetween(100, 100).to - GraphZoomBetween(100, 100).from, GRAPH_MIN_ZOOM_SPAN);
}

// The file spans 0 to 10000 seconds.
TEST(GraphZoom, AroundAnInstantKeepsItsPlaceWithinTheFile) {
    const struct {
        GraphZoomWindow window;
        std::int64_t center;
        double factor;
        GraphZoomWindow expected;
    } cases[] = {
        {{0, 10000}, 5000, 0.5, {2500, 7500}},
        {{0, 10000}, 2000, 0.5, {1000, 6000}}, // 2000 stays at a fifth of the window
        {{2500, 7500}, 5000, 2, {0, 10000}},
        {{2500, 7500}, 5000, 4, {0, 10000}},      // no longer than the file
        {{6000, 9000}, 8000, 2, {4000, 10000}},   // moved back inside the file
        {{100, 110}, 105, 0.5, {100, 110}},       // no shorter than the shortest span
        {{-5000, 20000}, 0, 0.5, {-2500, 10000}}, // a window wider than the file keeps its reach
    };
    for (const auto& c : cases)
        EXPECT_EQ(GraphZoomAround(c.window, c.center, c.factor, 0, 10000), c.expected)
            << c.window.from << " " << c.factor;
}

// A zoomed window pages at its own length, never past the file's ends.
TEST(GraphZoom, PagesAtItsLengthWithinTheFile) {
    const GraphZoomWindow window{2000, 3000};
    GraphTimeState paging = GraphZoomPaging(window, 0, 10000);
    GraphScroll scroll = GraphScrollFor(paging, 100, 1000);
    EXPECT_EQ(scroll.nMax, 90);
    EXPECT_EQ(scroll.nPos, 20);
    ASSERT_TRUE(GraphScrollBy(paging, scroll, GSR_PAGE_RIGHT, 0, 100, 1000));
    EXPECT_EQ(paging.windowStart, 3000);
    ASSERT_TRUE(GraphScrollBy(paging, scroll, GSR_BOTTOM, 0, 100, 1000));
    EXPECT_EQ(paging.windowStart, 9000);
    ASSERT_TRUE(GraphScrollBy(paging, scroll, GSR_TOP, 0, 100, 1000));
    EXPECT_EQ(paging.windowStart, 0);
}

TEST(GraphZoom, InstantAtAPositionOfThePlot) {
    GraphLayout layout;
    layout.x0 = 1000;
    layout.W = 10000;
    layout.from = 5000;
    layout.span = 3600;
    layout.to = 8600;
    EXPECT_EQ(GraphTimeAt(layout, 1000), 5000);
    EXPECT_EQ(GraphTimeAt(layout, 6000), 6800);
    EXPECT_EQ(GraphTimeAt(layout, 11000), 8600);
    EXPECT_EQ(GraphTimeAt(layout, 0), 5000); // held to the window
    EXPECT_EQ(GraphTimeAt(layout, 20000), 8600);
    for (const std::int64_t t : {5000, 5001, 6123, 8600})
        EXPECT_NEAR(static_cast<double>(GraphTimeAt(layout, GraphTimeX(layout, t))),
                    static_cast<double>(t), 1.0);
}

} // namespace
