/*
 * Turns the tagged sections of one ANPK clip body into tracks of keyframes. One cursor walks the
 * body, and each section opened on the way is read through a cursor of its own: INFO gives the
 * object count, then each CPAN yields its ANIM header and a key section whose tag picks the key
 * layout. Input that breaks a limit or an expected size fails the whole clip.
 */
#include "animations/AnimationClip.h"

#include "animations/IfpLayout.h"
#include "renderware/Require.h"
#include "renderware/ChunkFraming.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Exporters often leave garbage in a track's first or last key; such keys are dropped
// rather than failing the clip. Raw floats are looked at, so NaN counts as invalid.
bool validEndpoint(const ByteCursor& keys, bool hasTranslation)
{
    ByteCursor key = keys; // looks ahead without moving keys
    double lengthSquared = 0.0;
    for (int i = 0; i < 4; ++i) {
        const double c = key.readFloat();
        lengthSquared += c * c;
    }
    // Written as a negated range test because comparisons with NaN are false: a NaN sum ends up
    // rejected.
    if (!(lengthSquared > MinRotationLengthSquared && lengthSquared < MaxRotationLengthSquared))
        return false;
    if (hasTranslation) {
        for (int i = 4; i < 7; ++i) {
            if (!isUsableFloat(key.readFloat()))
                return false;
        }
    }
    return true;
}

// Stored rotations are conjugates of the ones used for posing.
QQuaternion unitConjugate(float x, float y, float z, float w)
{
    const double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
    // An all-zero rotation stays zero, as dividing by its length would give NaN.
    if (length == 0.0)
        return QQuaternion(0.0f, 0.0f, 0.0f, 0.0f);
    return QQuaternion(float(w / length), float(-x / length), float(-y / length), float(-z / length));
}

} // namespace

AnimationClip readClip(const QByteArray& body)
{
    ByteCursor clipCursor(body);
    ByteCursor info(expectSection(clipCursor, IfpTag::Info));
    const std::uint32_t objectCount = info.readU32();
    require(objectCount <= Anpk::MaxObjects, InvalidAssetMessage);

    AnimationClip clip;
    for (std::uint32_t object = 0; object < objectCount; ++object) {
        ByteCursor cpan(expectSection(clipCursor, IfpTag::Cpan));
        ByteCursor anim(expectSection(cpan, IfpTag::Anim));
        AnimationTrack track;
        track.name = anim.readFixedString(Anpk::AnimNameBytes);
        const std::uint32_t frameCount = anim.readU32();
        anim.skip(8);
        // Only this length holds a bone id: the longer GTA III body holds tree links there.
        if (anim.data.size() == Anpk::AnimWithBoneIdBytes)
            track.boneId = anim.readI32();
        // An object without frames has no key section to read; its track is dropped, so tracks can
        // be fewer than objectCount.
        if (frameCount == 0)
            continue;

        // mid returns fewer bytes near the end without complaint, so the four are asked for first.
        cpan.need(4);
        const QByteArray tag = cpan.data.mid(cpan.position, 4);
        const Anpk::KeyLayout* layout =
            std::find_if(std::begin(Anpk::KeyLayouts), std::end(Anpk::KeyLayouts),
                         [&](const Anpk::KeyLayout& l) { return tag == *l.tag; });
        require(layout != std::end(Anpk::KeyLayouts), QStringLiteral("Unsupported key type"));
        const int keySize = layout->bytes;
        track.hasTranslation = keySize != Anpk::RotationKeyBytes;
        ByteCursor keys(expectSection(cpan, *layout->tag));
        // The section must hold exactly its keys: 10 KRT0 keys take 320 bytes, no more and no
        // less.
        require(frameCount <= Anpk::MaxFrames && keys.remaining() == std::int64_t(frameCount) * keySize,
                InvalidAssetMessage);

        track.keys.reserve(frameCount);
        for (std::uint32_t k = 0; k < frameCount; ++k) {
            // A lone key is never an endpoint, so it cannot be dropped; a two-key track can lose
            // both and then fails below.
            const bool endpoint = frameCount > 1 && (k == 0 || k == frameCount - 1);
            if (endpoint && !validEndpoint(keys, track.hasTranslation)) {
                keys.skip(keySize);
                ++clip.skippedEndpointKeys;
                continue;
            }
            Keyframe key;
            // Separate statements fix the reading order, which function arguments would leave
            // open.
            const float x = keys.readFiniteFloat();
            const float y = keys.readFiniteFloat();
            const float z = keys.readFiniteFloat();
            const float w = keys.readFiniteFloat();
            key.rotation = unitConjugate(x, y, z, w);
            if (track.hasTranslation) {
                const float tx = keys.readFiniteFloat();
                const float ty = keys.readFiniteFloat();
                const float tz = keys.readFiniteFloat();
                key.translation = QVector3D(tx, ty, tz);
            }
            // Scale lies between translation and time, so it must be passed before the time is
            // read.
            if (layout->tag == &IfpTag::Krts)
                keys.skip(Anpk::ScaleBytes);
            key.time = keys.readFiniteFloat();
            clip.duration = std::max(clip.duration, key.time);
            track.keys.append(key);
        }
        require(!track.keys.isEmpty(), QStringLiteral("No usable keyframes"));
        clip.tracks.append(track);
    }
    return clip;
}
