#pragma once

#include "animations/AnimationClip.h"

#include <cstring>

// Bit for bit, so that a NaN read from the input compares equal to itself.
inline bool sameFloats(const float* a, const float* b, std::size_t count)
{
    return std::memcmp(a, b, count * sizeof(float)) == 0;
}

inline bool sameClips(const AnimationClip& a, const AnimationClip& b)
{
    if (a.tracks.size() != b.tracks.size() || !sameFloats(&a.duration, &b.duration, 1)
        || a.skippedEndpointKeys != b.skippedEndpointKeys)
        return false;
    for (qsizetype t = 0; t < a.tracks.size(); ++t) {
        const AnimationTrack& x = a.tracks[t];
        const AnimationTrack& y = b.tracks[t];
        if (x.name != y.name || x.boneId != y.boneId || x.hasTranslation != y.hasTranslation
            || x.keys.size() != y.keys.size())
            return false;
        for (qsizetype k = 0; k < x.keys.size(); ++k) {
            const Keyframe& p = x.keys[k];
            const Keyframe& q = y.keys[k];
            const float pv[] = {p.time, p.rotation.x(), p.rotation.y(), p.rotation.z(), p.rotation.scalar(),
                                p.translation.x(), p.translation.y(), p.translation.z()};
            const float qv[] = {q.time, q.rotation.x(), q.rotation.y(), q.rotation.z(), q.rotation.scalar(),
                                q.translation.x(), q.translation.y(), q.translation.z()};
            if (!sameFloats(pv, qv, 8))
                return false;
        }
    }
    return true;
}
