/*
 * Playback arithmetic without state: the caller keeps the clip time and passes it back in on each
 * tick.
 */
#include "app/Playback.h"

#include <algorithm>
#include <cmath>

ClipAdvance advanceClip(double time, qint64 elapsedMs, double duration, double speed, bool loop)
{
    if (!(duration > 0.0))
        return {time, false};
    const double advanced = time + double(elapsedMs) * 0.001 * speed;
    // With 3.3 s reached, 200 ms more and a 3.4 s clip, looping gives 0.1 s; otherwise it stops at
    // 3.4 s.
    if (loop)
        return {std::fmod(advanced, duration), false};
    if (advanced >= duration)
        return {duration, true};
    return {advanced, false};
}

int clipMilliseconds(double seconds)
{
    // Capped before the conversion: 2000000000 still fits a 32-bit int.
    return int(std::min(2000000.0, seconds) * 1000.0);
}

QString playbackTimeText(qint64 positionMs, qint64 durationMs)
{
    return QStringLiteral("%1 / %2 s")
        .arg(double(positionMs) / 1000.0, 0, 'f', 2)
        .arg(double(durationMs) / 1000.0, 0, 'f', 2);
}
