#include "models/Pose.h"

#include <QQuaternion>

#include <algorithm>

namespace {

// Qt folds case one UTF-16 unit at a time, so names of different lengths never compare equal;
// the length test first keeps the per-frame scan of the tracks cheap.
bool sameName(const QString& a, const QString& b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// Clips whose first two tracks are Root (id 1) and Pelvis (id 2) name their bones the way a
// model with a root-tagged frame does, so they are matched by name there.
bool matchesByName(const Model& model, const AnimationClip& clip)
{
    if (clip.tracks.size() < 2)
        return false;
    const AnimationTrack& first = clip.tracks[0];
    const AnimationTrack& second = clip.tracks[1];
    if (first.boneId != 1 || second.boneId != 2 || !sameName(first.name, QStringLiteral("Root"))
        || !sameName(second.name, QStringLiteral("Pelvis")))
        return false;
    return findFrameByTag(model, BoneTag::Root) >= 0;
}

// Frames a track may find by its name. On a skinned model only the skeleton's frames are
// bones: the clump's own root frame often bears the root bone's name, and turning both turns
// the body twice. A rigid model animates its frames themselves.
QList<bool> nameableFrames(const Model& model)
{
    const bool skinned = std::any_of(model.geometries.cbegin(), model.geometries.cend(),
                                     [](const Geometry& g) { return !g.skinVertices.isEmpty(); });
    QList<bool> nameable(model.frames.size(), !skinned);
    if (skinned) {
        for (const std::int32_t frame : model.boneFrames)
            nameable[frame] = true;
    }
    return nameable;
}

bool trackFitsByName(const Frame& frame, const AnimationTrack& track)
{
    if (frame.boneId < 0)
        return false;
    if (sameName(track.name, frame.name))
        return true;
    // Finger frames take the plural track of their hand.
    return frame.name.endsWith(QLatin1String("Finger")) && track.name.size() == frame.name.size() + 1
        && track.name.startsWith(frame.name) && track.name.endsWith(QLatin1Char('s'));
}

bool trackFitsById(const Frame& frame, bool nameable, const AnimationTrack& track)
{
    if (track.boneId >= 0)
        return track.boneId == frame.boneId;
    return nameable && !frame.name.isEmpty() && sameName(track.name, frame.name);
}

// nameable: whether the frame may be found by a track's name.
const AnimationTrack* trackFor(const Frame& frame, bool nameable, const AnimationClip& clip, bool byName)
{
    for (const AnimationTrack& track : clip.tracks) {
        if (byName ? nameable && trackFitsByName(frame, track) : trackFitsById(frame, nameable, track))
            return &track;
    }
    return nullptr;
}

} // namespace

// Lower-bound bisection over the keys in stored order; defined whatever order the times are in.
TrackSample sampleTrack(const AnimationTrack& track, float time)
{
    const QList<Keyframe>& keys = track.keys;
    qsizetype first = 0;
    qsizetype count = keys.size();
    while (count > 0) {
        const qsizetype step = count / 2;
        if (time > keys[first + step].time) {
            first += step + 1;
            count -= step + 1;
        } else {
            count = step;
        }
    }
    const qsizetype last = std::min(first, keys.size() - 1);
    const Keyframe& b = keys[last];
    const Keyframe& a = keys[last > 0 ? last - 1 : last];
    const float u = b.time > a.time ? std::clamp((time - a.time) / (b.time - a.time), 0.0f, 1.0f) : 0.0f;
    return {QQuaternion::slerp(a.rotation, b.rotation, u), (1.0f - u) * a.translation + u * b.translation};
}

QList<int> frameTracks(const Model& model, const AnimationClip& clip)
{
    const bool byName = matchesByName(model, clip);
    const QList<bool> nameable = nameableFrames(model);
    QList<int> tracks(model.frames.size(), -1);
    if (clip.tracks.isEmpty())
        return tracks;
    for (qsizetype i = 0; i < model.frames.size(); ++i)
        if (const AnimationTrack* track = trackFor(model.frames[i], nameable[i], clip, byName))
            tracks[i] = int(track - clip.tracks.constData());
    return tracks;
}

int findFrameByTag(const Model& model, int tag)
{
    for (qsizetype i = 0; i < model.frames.size(); ++i)
        if (model.frames[i].boneId == tag)
            return int(i);
    return -1;
}

Pose evaluatePose(const Model& model, const AnimationClip& clip, float time, int* matchCount)
{
    const bool byName = matchesByName(model, clip);
    const QList<bool> nameable = nameableFrames(model);
    if (matchCount)
        *matchCount = 0;
    Pose pose;
    pose.reserve(model.frames.size());
    for (qsizetype i = 0; i < model.frames.size(); ++i) {
        const Frame& frame = model.frames[i];
        QMatrix4x4 local = frame.matrix;
        if (const AnimationTrack* track = clip.tracks.isEmpty() ? nullptr : trackFor(frame, nameable[i], clip, byName)) {
            const TrackSample sample = sampleTrack(*track, time);
            local.setToIdentity();
            local.translate(track->hasTranslation ? sample.translation : frame.matrix.column(3).toVector3D());
            local.rotate(sample.rotation);
            if (matchCount)
                ++*matchCount;
        }
        pose.append(frame.parent < 0 ? local : pose.at(frame.parent) * local);
    }
    return pose;
}

Pose bindPose(const Model& model)
{
    return evaluatePose(model, AnimationClip(), 0.0f);
}

QList<QVector3D> placedPositions(const Geometry& geometry, const QMatrix4x4& placement)
{
    QList<QVector3D> out(geometry.positions.size());
    std::transform(geometry.positions.cbegin(), geometry.positions.cend(), out.begin(),
                   [&](const QVector3D& p) { return placement.map(p); });
    return out;
}

QList<QVector3D> posedPositions(const Model& model, const Geometry& geometry, const Pose& pose)
{
    if (geometry.skinVertices.isEmpty())
        return placedPositions(geometry, pose[geometry.frameIndex]);
    const qsizetype count = geometry.positions.size();
    const QVector3D* in = geometry.positions.constData();
    QList<QVector3D> out(count);
    QVector3D* posed = out.data();

    // Poses and inverse bind matrices are affine, so a point maps through the top three rows.
    // The blend is spelt out on the column-major floats through plain pointers because it runs
    // on every repaint.
    QList<QMatrix4x4> skinning(geometry.inverseBindMatrices.size());
    for (qsizetype j = 0; j < skinning.size(); ++j)
        skinning[j] = pose[model.boneFrames[j]] * geometry.inverseBindMatrices[j];
    const QMatrix4x4* matrices = skinning.constData();
    const SkinVertex* skin = geometry.skinVertices.constData();
    for (qsizetype i = 0; i < count; ++i) {
        const float x = in[i].x(), y = in[i].y(), z = in[i].z();
        float sx = 0.0f, sy = 0.0f, sz = 0.0f;
        for (int k = 0; k < 4; ++k) {
            const float w = skin[i].weights[k];
            if (w == 0.0f)
                continue;
            const float* m = matrices[skin[i].bones[k]].constData();
            sx += w * (m[0] * x + m[4] * y + m[8] * z + m[12]);
            sy += w * (m[1] * x + m[5] * y + m[9] * z + m[13]);
            sz += w * (m[2] * x + m[6] * y + m[10] * z + m[14]);
        }
        posed[i] = QVector3D(sx, sy, sz);
    }
    return out;
}
