#include "app/ClipFrames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Clip times and lengths are floats in the program.
double seconds(double frames)
{
    return double(float(frames / 30.0));
}

TEST(ClipFrames, TheCounterReadsFramesAtThirtyASecond)
{
    struct Case {
        double time;
        double duration;
        const char* text;
    };
    const Case cases[] = {
        {0.0, seconds(40), "frame 0 / 40 • 0.00 s"},
        {seconds(12), seconds(40), "frame 12 / 40 • 0.40 s"},
        // Just short of a frame's start in float still reads as that frame.
        {double(std::nextafter(float(12 / 30.0), 0.0f)), seconds(40), "frame 12 / 40 • 0.40 s"},
        {0.41, seconds(40), "frame 12 / 40 • 0.41 s"}, // between frames: the one started
        {seconds(39), seconds(40), "frame 39 / 40 • 1.30 s"},
        {seconds(40), seconds(40), "frame 40 / 40 • 1.33 s"}, // the end is the last frame
        // 1.25 s is 37.5 frames: the last, short frame ends the clip.
        {seconds(37), 1.25, "frame 37 / 38 • 1.23 s"},
        {1.24, 1.25, "frame 37 / 38 • 1.24 s"},
        {1.25, 1.25, "frame 38 / 38 • 1.25 s"},
        {0.01, 0.01, "frame 1 / 1 • 0.01 s"},
        {0.0, 0.0, "frame 0 / 0 • 0.00 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " of " << c.duration);
        EXPECT_EQ(frameCounterText(c.time, c.duration).toStdString(), c.text);
    }
}

TEST(ClipFrames, StepsGoFromFrameToFrameAndStayWithinTheClip)
{
    struct Case {
        double time;
        double duration;
        int step;
        double expected;
    };
    const Case cases[] = {
        {0.0, seconds(40), 1, 1 / 30.0},
        {0.0, seconds(40), -1, 0.0}, // held at the start
        {seconds(12), seconds(40), 1, 13 / 30.0},
        {seconds(12), seconds(40), -1, 11 / 30.0},
        {0.41, seconds(40), -1, 12 / 30.0}, // from between frames, back is the frame started
        {0.41, seconds(40), 1, 13 / 30.0},
        {seconds(39), seconds(40), 1, seconds(40)},
        {seconds(40), seconds(40), 1, seconds(40)}, // held at the end
        {seconds(40), seconds(40), -1, 39 / 30.0},
        {seconds(37), 1.25, 1, 1.25}, // onto the short last frame
        {1.25, 1.25, -1, 37 / 30.0},
        {0.0, 0.0, 1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " of " << c.duration << " by " << c.step);
        EXPECT_NEAR(steppedFrameTime(c.time, c.duration, c.step), c.expected, 1e-7);
    }
}

} // namespace
