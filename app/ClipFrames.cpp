#include "app/ClipFrames.h"

#include <algorithm>
#include <cmath>

namespace {

// A thousandth of a frame: what a float clip time may miss a frame's start by.
constexpr double FrameSlack = 1e-3;

} // namespace

int clipFrameCount(double duration)
{
    if (!(duration > 0.0))
        return 0;
    return int(std::ceil(duration * FramesPerSecond - FrameSlack));
}

int clipFrameAt(double time, double duration)
{
    const int count = clipFrameCount(duration);
    if (time >= duration - FrameSlack / FramesPerSecond)
        return count;
    return std::clamp(int(std::floor(time * FramesPerSecond + FrameSlack)), 0, count);
}

double clipFrameTime(int frame, double duration)
{
    const int count = clipFrameCount(duration);
    if (frame >= count)
        return std::max(0.0, duration);
    return std::max(0, frame) / FramesPerSecond;
}

double steppedFrameTime(double time, double duration, int step)
{
    const int frame = clipFrameAt(time, duration);
    const bool onFrame = std::abs(time - clipFrameTime(frame, duration)) * FramesPerSecond < FrameSlack;
    // From between two frames the earlier one is a step back already.
    const int target = step < 0 && !onFrame ? frame : frame + step;
    return clipFrameTime(target, duration);
}

QString frameCounterText(double time, double duration)
{
    return QStringLiteral("frame %1 / %2 • %3 s")
        .arg(clipFrameAt(time, duration))
        .arg(clipFrameCount(duration))
        .arg(std::max(0.0, time), 0, 'f', 2);
}
