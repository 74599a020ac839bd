#pragma once

#include <QString>

// Clip time counted in the games' frames, 30 a second. Frame 0 is the clip's start and frame
// count its end, so a clip of 40 frames' length runs from frame 0 to frame 40; a length that is
// not a whole number of frames ends on a short last frame (1.25 s: frames 0 to 38, the 38th
// 1/60 s long). Times within a thousandth of a frame of a frame's start count as that frame, so
// float seconds stepped frame by frame never read one frame short.
inline constexpr double FramesPerSecond = 30.0;

// The frames a clip of duration seconds spans; 0 for none.
int clipFrameCount(double duration);
// The frame on show at time: the last one started by then, the end at or past duration.
int clipFrameAt(double time, double duration);
// Where frame (clamped to 0..count) starts; the end of the clip for the last.
double clipFrameTime(int frame, double duration);
// One frame back or forward (step -1 or 1) from time, held within the clip: from between two
// frames, back goes to the earlier one.
double steppedFrameTime(double time, double duration, int step);

// "frame 12 / 40 • 0.40 s": the frame on show, the clip's count and the time.
QString frameCounterText(double time, double duration);
