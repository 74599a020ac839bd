#pragma once

#include <QString>
#include <QtGlobal>

// Clip time after elapsedMs milliseconds of play, wrapping at duration so playback loops.
// A duration of 0 or less leaves time where it is.
double advanceClip(double time, qint64 elapsedMs, double duration);

// Seconds as whole slider milliseconds, capped at 2000000 s so the value fits the slider.
int clipMilliseconds(double seconds);

// "1.25 / 3.40 s" for 1250 ms of 3400 ms.
QString playbackTimeText(qint64 positionMs, qint64 durationMs);
