#pragma once

#include "scene/Scene.h"

#include <QSize>

class QPainter;

// Paints scene into an area of size with the painter's algorithm: the background, flat-shaded
// triangles sorted back to front, then the reference as an orange wireframe and the bones.
void renderScene(QPainter& painter, const QSize& size, const Scene& scene);
