#pragma once

#include "animations/AnimationClip.h"
#include "models/Model.h"
#include "models/Pose.h"
#include "scene/Scene.h"

#include <QMatrix4x4>
#include <QVector3D>

// From a model in a pose to what a picture of it shows.

// Every geometry of model deformed by pose.
QList<SceneMesh> posedMeshes(const Model& model, const Pose& pose);
// One bone per frame that has a parent, in frame order.
QList<SceneBone> poseBones(const Model& model, const Pose& pose);

// The box around every posed position of meshes, taken into a fit.
struct FittedBox {
    QVector3D low{1e9f, 1e9f, 1e9f};
    QVector3D high{-1e9f, -1e9f, -1e9f};

    void extend(const QList<SceneMesh>& meshes);
    QVector3D centre() const { return (low + high) / 2.0f; }
    // Half the diagonal, at least MinFitRadius.
    float radius() const;
};
inline constexpr float MinFitRadius = 0.01f;

// A clip that moves its root drags the character away from the fitted centre; the camera
// then rides along with the root instead.
bool followsRoot(const Model& model, const AnimationClip& clip);
// Turns upright's body axes (its bind pose's body frame) onto the camera's, so yaw and pitch
// turn a character about its own axes whichever way the file has it face; the identity
// without a body frame.
QMatrix4x4 uprightOrientation(const Model& upright);
// The yaw of upright's front view: the body frame already turns a character to face the
// camera; any other model is turned by its longest horizontal axis, its +Y or +X end (where
// the games' vehicles and objects face) towards the camera.
float frontYaw(const Model& upright);
