#pragma once

#include "scene/Scene.h"

#include <QMatrix4x4>
#include <QSize>

class QPainter;

// The camera's turn (pitch, then yaw, then its orientation) and its model units to pixels.
QMatrix4x4 cameraRotation(const SceneCamera& camera);
float cameraScale(const SceneCamera& camera, const QSize& size);

// Paints scene into an area of size with the painter's algorithm: the background, the floor,
// flat-shaded triangles sorted back to front, then the reference as an orange wireframe and
// the bones.
void renderScene(QPainter& painter, const QSize& size, const Scene& scene);
