#include "app/Playback.h"

#include <gtest/gtest.h>

namespace {

TEST(Playback, AdvanceLoopsAtTheClipEnd)
{
    struct Case {
        double time;
        qint64 elapsedMs;
        double duration;
        double expected;
    };
    const Case cases[] = {
        {1.49, 33, 1.5, 0.023},   // wraps past the end
        {0.0, 500, 2.0, 0.5},
        {1.0, 3000, 1.0, 0.0},     // several whole loops
        {0.25, 40, 0.0, 0.25},     // no clip: never advances
        {0.25, 40, -1.0, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_NEAR(advanceClip(c.time, c.elapsedMs, c.duration), c.expected, 1e-9);
    }
}

TEST(Playback, SliderMillisecondsAreTruncatedAndCapped)
{
    EXPECT_EQ(clipMilliseconds(0.0), 0);
    EXPECT_EQ(clipMilliseconds(1.2349), 1234);
    EXPECT_EQ(clipMilliseconds(2000000.0), 2000000000);
    EXPECT_EQ(clipMilliseconds(1e12), 2000000000); // would overflow an int without the cap
}

TEST(Playback, TimeTextShowsSecondsWithTwoDecimals)
{
    EXPECT_EQ(playbackTimeText(1250, 3400), "1.25 / 3.40 s");
    EXPECT_EQ(playbackTimeText(0, 0), "0.00 / 0.00 s");
    EXPECT_EQ(playbackTimeText(1500, 3200), "1.50 / 3.20 s");
}

} // namespace
