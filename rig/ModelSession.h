#pragma once

#include "animations/AnimationClip.h"
#include "models/Model.h"
#include "models/Pose.h"
#include "models/Scene.h"

#include <QList>

#include <optional>

// The alignment controls: Auto, Arms and Legs (degrees) and Match height.
struct AlignmentSettings {
    float armsAngle = 0.0f;
    float legsAngle = 0.0f;
    bool automatic = true;
    bool matchHeight = false;
};

// What the model preview shows, kept apart from any widget so that the window, its exports
// and the command-line tool pose a model the same way: the variants of one DFF and the one
// shown, the clip and its time, the orange reference and its alignment. currentPose is
// worked out once per change. Every change that can fail is checked as it is made and throws
// the user's message with the session as it was, so nothing that draws or exports the pose
// ever meets an alignment error.
class ModelSession {
public:
    // The clumps of one DFF, showing the first; the reference goes, the clip stays.
    void setVariants(const QList<Model>& variants);
    const QList<Model>& variants() const { return shownVariants; }
    // Shows variant index (ignored when out of range) and drops the reference.
    void showVariant(int index);
    int shownVariant() const { return shown; }
    // The variant shown; an empty model without one.
    const Model& model() const;

    // A clip to play on the model, from its start.
    void setClip(const AnimationClip& clip);
    const AnimationClip& clip() const { return shownClip; }
    void setTime(float seconds);
    float time() const { return playbackTime; }
    // Whether the clip carries the model away: its first track, by tag or by name the root,
    // moves on a model with root and pelvis tags. The view then rides along with the root.
    bool movesRoot() const;
    // Root motion on (the default): the root goes where the clip takes it. Off: a clip that
    // moves the root walks on the spot, its root held across the floor (world X and Y) where
    // the clip starts it, still rising and falling with the steps.
    void setRootMotion(bool on);
    bool rootMotion() const { return withRootMotion; }

    // Loads reference with the alignment settings back at their defaults. Both models need
    // skin bones and the reference a mesh ("Choose two skinned humanoid models"), and the
    // alignment must succeed; otherwise nothing changes.
    void setReference(const Model& reference);
    void clearReference();
    bool hasReference() const { return !referenceModel.geometries.isEmpty(); }
    const Model& reference() const { return referenceModel; }
    // New alignment settings; with a reference loaded they must align, or nothing changes.
    void setAlignment(const AlignmentSettings& settings);
    const AlignmentSettings& alignment() const { return settings; }

    // Per atomic of the shown model, whether it is drawn: the default selection for every
    // variant shown (damage and low-detail parts hidden), then as the user sets it.
    const QList<bool>& shownParts() const { return parts; }
    // Ignored for an index out of range.
    void setPartShown(qsizetype atomic, bool drawn);

    // The pose on screen: aligned to the reference when one is loaded, else the clip sampled
    // at the time.
    const Pose& currentPose() const;
    // What the preview draws of it.
    Scene scene() const;

private:
    Pose alignedPose(const AlignmentSettings& with) const;
    // The clip sampled at the time, its root kept on the spot when root motion is off.
    Pose clipPose() const;
    void changed();

    QList<Model> shownVariants;
    int shown = -1;
    AnimationClip shownClip;
    float playbackTime = 0.0f;
    bool withRootMotion = true;
    Model referenceModel;
    AlignmentSettings settings;
    QList<bool> parts;
    mutable std::optional<Pose> pose;
    // The framed box changes with the model and the reference, not with the time.
    mutable std::optional<QPair<QVector3D, QVector3D>> framed;
    mutable std::optional<float> front; // the front view's yaw, with the framed box
};
