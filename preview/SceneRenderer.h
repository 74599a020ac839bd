#pragma once

#include <QSize>

class QPainter;
class View;

// Paints view's scene into an area of size from view's camera with the painter's algorithm:
// flat-shaded triangles sorted back to front, then the reference as an orange wireframe and
// the bone overlay.
void renderScene(QPainter& painter, const QSize& size, const View& view);
