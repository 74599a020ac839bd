#pragma once

#include "animations/AnimationClip.h"

#include <QVector4D>

#include <cmath>
#include <cstring>

// How far a key read back may lie from the key it came from. None at all (the default) asks for
// the same bits and the same duration and skipped keys: a copy, not a conversion.
struct KeyTolerance {
    float time = 0.0f;        // seconds, plus a thousandth of the value
    float rotation = 0.0f;    // length of the difference of the two quaternions
    float translation = 0.0f; // plus a thousandth of the value

    bool none() const { return time == 0.0f && rotation == 0.0f && translation == 0.0f; }
};

// Bit for bit, so that a NaN read from the input compares equal to itself.
inline bool sameFloats(const float* a, const float* b, std::size_t count)
{
    return std::memcmp(a, b, count * sizeof(float)) == 0;
}

inline bool nearFloat(float a, float b, float tolerance)
{
    return std::abs(a - b) <= tolerance * (1.0f + std::abs(b) * 1e-3f);
}

inline bool sameKeys(const Keyframe& p, const Keyframe& q, const KeyTolerance& tolerance)
{
    if (tolerance.none()) {
        const float pv[] = {p.time, p.rotation.x(), p.rotation.y(), p.rotation.z(), p.rotation.scalar(),
                            p.translation.x(), p.translation.y(), p.translation.z()};
        const float qv[] = {q.time, q.rotation.x(), q.rotation.y(), q.rotation.z(), q.rotation.scalar(),
                            q.translation.x(), q.translation.y(), q.translation.z()};
        return sameFloats(pv, qv, 8);
    }
    const QVector4D pr(p.rotation.x(), p.rotation.y(), p.rotation.z(), p.rotation.scalar());
    const QVector4D qr(q.rotation.x(), q.rotation.y(), q.rotation.z(), q.rotation.scalar());
    if ((pr - qr).length() > tolerance.rotation || !nearFloat(p.time, q.time, tolerance.time))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!nearFloat(p.translation[i], q.translation[i], tolerance.translation))
            return false;
    return true;
}

inline bool sameClips(const AnimationClip& a, const AnimationClip& b, const KeyTolerance& tolerance = {})
{
    if (a.tracks.size() != b.tracks.size())
        return false;
    // A conversion keeps the keys; what the reader worked out of them may differ.
    if (tolerance.none() && (!sameFloats(&a.duration, &b.duration, 1) || a.skippedEndpointKeys != b.skippedEndpointKeys))
        return false;
    for (qsizetype t = 0; t < a.tracks.size(); ++t) {
        const AnimationTrack& x = a.tracks[t];
        const AnimationTrack& y = b.tracks[t];
        if (x.name != y.name || x.boneId != y.boneId || x.hasTranslation != y.hasTranslation
            || x.keys.size() != y.keys.size())
            return false;
        for (qsizetype k = 0; k < x.keys.size(); ++k)
            if (!sameKeys(x.keys[k], y.keys[k], tolerance))
                return false;
    }
    return true;
}
