#pragma once

#include "models/Geometry.h"
#include "models/Material.h"

#include <QList>
#include <QMatrix4x4>
#include <QPair>
#include <QString>
#include <QVector2D>
#include <QVector3D>

// The front view's angles: a little from the model's right and from above (a positive pitch
// tilts the model's top towards the camera).
inline constexpr float FrontViewYaw = 20.0f;
inline constexpr float FrontViewPitch = 10.0f;

// What a material slot paints with: its colour and, when it has one, its texture's name.
struct SceneMaterial {
    Rgba colour;
    QString texture;
};

// One mesh as drawn: its vertices already posed, in model space.
struct SceneMesh {
    QList<QVector3D> positions;
    QList<Triangle> triangles;
    QList<QVector2D> uvs;             // UV set 0, one per vertex; empty without one
    QList<SceneMaterial> materials;   // per material slot; a triangle's slot may be missing
};

// Everything the model preview draws, worked out beforehand: the preview only projects and
// paints it, so a repaint that changes nothing but the camera poses nothing.
struct Scene {
    QList<SceneMesh> meshes;    // flat shaded
    QList<SceneMesh> reference; // the orange wireframe, empty without a reference
    // Each frame with a parent: its parent's joint and its own, for the bone overlay.
    QList<QPair<QVector3D, QVector3D>> bones;
    // The character's own axes (a rotation), which the camera turns about; identity when unknown.
    QMatrix4x4 bodyAxes;
    // The yaw at which the camera faces the model's front.
    float frontYaw = FrontViewYaw;
    // A clip that moves the root drags the character away from the fitted centre; the view
    // then rides along with rootPosition instead of turning about bodyAxes.
    bool followsRoot = false;
    QVector3D rootPosition;
    // The box a fitted camera frames: the aligned model and the reference, or the bind pose;
    // never the animated frame.
    QVector3D framedLow;
    QVector3D framedHigh;
};
