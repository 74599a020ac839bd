#pragma once

#include "animations/AnimationClip.h"
#include "models/Geometry.h"
#include "models/Model.h"

#include <QList>
#include <QMatrix4x4>
#include <QQuaternion>
#include <QVector3D>

// One world (model-space) matrix per frame of a model, in frame order.
using Pose = QList<QMatrix4x4>;

// A frame's HAnim node id read as the humanoid joint it names. The 2x arm and the 5x leg lie on
// one side of the body, the 3x arm and the 4x leg on the other.
namespace BoneTag {
inline constexpr int Root = 0;
inline constexpr int Pelvis = 1;
inline constexpr int Spine = 2;
inline constexpr int Neck = 4;
inline constexpr int RightShoulder = 22;
inline constexpr int RightElbow = 23;
inline constexpr int RightHand = 24;
inline constexpr int LeftShoulder = 32;
inline constexpr int LeftElbow = 33;
inline constexpr int LeftHand = 34;
inline constexpr int LeftHip = 41;
inline constexpr int LeftKnee = 42;
inline constexpr int LeftFoot = 43;
inline constexpr int RightHip = 51;
inline constexpr int RightKnee = 52;
inline constexpr int RightFoot = 53;
} // namespace BoneTag

// The joints every humanoid tool demands of a character.
inline constexpr int StandardHumanoidTags[] = {
    BoneTag::Pelvis,       BoneTag::Neck,    BoneTag::RightShoulder, BoneTag::RightHand, BoneTag::LeftShoulder,
    BoneTag::LeftHand,     BoneTag::LeftHip, BoneTag::LeftFoot,      BoneTag::RightHip,  BoneTag::RightFoot,
};

// Index of the first frame whose boneId is tag; -1 when none is.
int findFrameByTag(const Model& model, int tag);

// One track sampled at time (seconds, not wrapped) by lower-bound bisection over its keys in
// stored order: the rotation slerped by the shorter arc, the translation blended linearly (zero
// for tracks without translation).
struct TrackSample {
    QQuaternion rotation;
    QVector3D translation;
};
TrackSample sampleTrack(const AnimationTrack& track, float time);

// For each frame the index of the clip track that drives it in evaluatePose, -1 when none does.
QList<int> frameTracks(const Model& model, const AnimationClip& clip);

// The clip sampled at time (seconds, not wrapped): matched frames get local = T * R from their
// track, the others keep their stored local matrix; composed down the hierarchy. A track
// matched by name finds only skeleton frames on a skinned model, any frame on a rigid one. matchCount,
// when given, receives the number of frames that found a track.
Pose evaluatePose(const Model& model, const AnimationClip& clip, float time, int* matchCount = nullptr);

// Every frame's stored local matrix composed down the hierarchy (an empty clip's pose).
Pose bindPose(const Model& model);

// The geometry's vertices deformed by pose (a pose of model): linear blend skinning with the
// weights as stored (never normalised) for skinned geometry, pose[frameIndex] otherwise.
QList<QVector3D> posedPositions(const Model& model, const Geometry& geometry, const Pose& pose);
// The geometry's first morph target through placement, skin or not.
QList<QVector3D> placedPositions(const Geometry& geometry, const QMatrix4x4& placement);
