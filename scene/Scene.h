#pragma once

#include "models/Geometry.h"

#include <QColor>
#include <QList>
#include <QMatrix4x4>
#include <QVector3D>

// What one picture shows, in model space: the renderer draws exactly this and reads nothing
// else, so the window, the command-line tool and the thumbnailer draw alike.

// Posed vertex positions with the triangles that join them.
struct SceneMesh {
    QList<QVector3D> positions;
    QList<Triangle> triangles;
};

// A bone from its parent's joint to its own; the joint at `to` gets the circle.
struct SceneBone {
    QVector3D from;
    QVector3D to;
};

// The front view's angles: a little from the model's right and from above.
inline constexpr float FrontViewYaw = 20.0f;
inline constexpr float FrontViewPitch = -10.0f;

// An orthographic camera looking along +Y of its own space, Z up on screen.
struct SceneCamera {
    float yaw = FrontViewYaw;     // degrees about the vertical axis
    float pitch = FrontViewPitch; // degrees about the screen's horizontal axis
    float zoom = 1.0f;
    float radius = 1.0f;  // a radius of 1 at zoom 1 fills 96 % of the shorter side
    QVector3D anchor;     // the model-space point drawn at the picture's centre
    QMatrix4x4 orientation; // a rotation turning the model's own axes onto the camera's, before yaw and pitch
};

struct Scene {
    QList<SceneMesh> meshes;    // filled, shaded and sorted back to front
    QList<SceneMesh> reference; // an orange wireframe over the meshes, unsorted
    QList<SceneBone> bones;     // orange lines with white joints, on top
    SceneCamera camera;
    bool floor = false; // a grid under the lowest point of the meshes, drawn before them
    QColor background = QColor(0x14, 0x1b, 0x26);
};
