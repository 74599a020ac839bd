#pragma once

#include <QString>
#include <QtGlobal>

// Where a clip stands after a tick: its time, and whether it ran into its end without looping.
struct ClipAdvance {
    double time = 0.0;
    bool ended = false;
};

// Clip time after elapsedMs milliseconds of play at speed (1 is the clip's own pace): wrapping
// at duration while looping, else held at duration with ended set. A duration of 0 or less
// leaves time where it is.
ClipAdvance advanceClip(double time, qint64 elapsedMs, double duration, double speed, bool loop);

// Seconds as whole slider milliseconds, capped at 2000000 s so the value fits the slider.
int clipMilliseconds(double seconds);

// "1.25 / 3.40 s" for 1250 ms of 3400 ms.
QString playbackTimeText(qint64 positionMs, qint64 durationMs);
