#include "app/Playback.h"

#include <gtest/gtest.h>

namespace {

TEST(Playback, AdvanceScalesByTheSpeedAndLoopsOrStopsAtTheClipEnd)
{
    struct Case {
        double time;
        qint64 elapsedMs;
        double duration;
        double speed;
        bool loop;
        double expected;
        bool ended;
    };
    const Case cases[] = {
        {1.49, 33, 1.5, 1.0, true, 0.023, false},  // wraps past the end
        {0.0, 500, 2.0, 1.0, true, 0.5, false},
        {1.0, 3000, 1.0, 1.0, true, 0.0, false},   // several whole loops
        {0.25, 40, 0.0, 1.0, true, 0.25, false},   // no clip: never advances
        {0.25, 40, -1.0, 1.0, true, 0.25, false},
        {0.0, 400, 2.0, 0.25, true, 0.1, false},   // the speeds scale the time played
        {0.0, 400, 2.0, 0.5, true, 0.2, false},
        {0.0, 400, 2.0, 2.0, true, 0.8, false},
        {1.4, 200, 1.5, 2.0, true, 0.3, false},    // and wrap at the end too
        {1.49, 33, 1.5, 1.0, false, 1.5, true},    // not looping: held at the end
        {1.0, 500, 1.5, 1.0, false, 1.5, true},    // reaching it exactly ends it
        {1.0, 200, 1.5, 2.0, false, 1.4, false},
        {0.25, 40, 0.0, 1.0, false, 0.25, false},  // no clip never ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " + " << c.elapsedMs << " ms at " << c.speed << (c.loop ? " looping" : ""));
        const ClipAdvance advanced = advanceClip(c.time, c.elapsedMs, c.duration, c.speed, c.loop);
        EXPECT_NEAR(advanced.time, c.expected, 1e-9);
        EXPECT_EQ(advanced.ended, c.ended);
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
