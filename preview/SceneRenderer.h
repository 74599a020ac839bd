#pragma once

#include <QSize>

class QPainter;
class View;

// Paints view's model into an area of size with the painter's algorithm: flat-shaded
// triangles sorted back to front, then the reference as an orange wireframe and the bone
// overlay. Everything is recomputed from view's state on each call.
void renderScene(QPainter& painter, const QSize& size, const View& view);
