#pragma once

#include "models/Scene.h"
#include "scene/SceneTextures.h"

#include <QColor>
#include <QMatrix4x4>
#include <QSize>
#include <QVector3D>

class QPainter;

// An orthographic camera looking along +Y of its own space, Z up on screen.
struct SceneCamera {
    float yaw = FrontViewYaw;     // degrees about the vertical axis
    float pitch = FrontViewPitch; // degrees about the screen's horizontal axis
    float zoom = 1.0f;
    float radius = 1.0f; // a radius of 1 at zoom 1 fills 96 % of the shorter side
    // The model-space point drawn at the centre; when the scene follows its root, the root is,
    // moved by target's offset from the framed box's centre (the pan).
    QVector3D target;
};

// What is drawn besides the meshes and the reference.
struct SceneOptions {
    bool bones = false; // orange lines with white joints, on top
    bool floor = false; // a grid under the lowest point of the meshes, drawn before them
    QColor background = QColor(0x14, 0x1b, 0x26);
    // When set, triangles are textured and take their materials' colours; otherwise they are
    // drawn in the untextured flat shades.
    const SceneTextures* textures = nullptr;
};

// The camera's turn: pitch, then yaw, then the scene's body axes (unless it follows its root).
QMatrix4x4 cameraRotation(const Scene& scene, const SceneCamera& camera);
// Model units to pixels.
float cameraScale(const SceneCamera& camera, const QSize& size);

// Paints scene into an area of size with the painter's algorithm: the background, the floor,
// flat-shaded triangles sorted back to front, then the reference as an orange wireframe and
// the bones.
void renderScene(QPainter& painter, const QSize& size, const Scene& scene, const SceneCamera& camera,
                 const SceneOptions& options = {});
