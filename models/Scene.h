#pragma once

#include "models/Geometry.h"

#include <QList>
#include <QMatrix4x4>
#include <QPair>
#include <QVector3D>

// One mesh as drawn: its vertices already posed, in model space.
struct SceneMesh {
    QList<QVector3D> positions;
    QList<Triangle> triangles;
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
    // A clip that moves the root drags the character away from the fitted centre; the view
    // then rides along with rootPosition instead of turning about bodyAxes.
    bool followsRoot = false;
    QVector3D rootPosition;
    // The box a fitted camera frames: the aligned model and the reference, or the bind pose;
    // never the animated frame.
    QVector3D framedLow;
    QVector3D framedHigh;
};
