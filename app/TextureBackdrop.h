#pragma once

#include <QPixmap>
#include <QSize>

class QImage;

// Textures drawn over a light checkerboard, as image editors do, so transparent and dark
// pixels stay visible on the dark window. The image itself is never changed.

// image scaled to fit within size (aspect ratio kept, smooth) over a checkerboard of its own
// drawn size.
QPixmap fittedOverCheckerboard(const QImage& image, QSize size);

// The list icon: the image fitted into a size × size square and centred in it, the
// checkerboard under the image only, the rest transparent; every icon is the same square.
QPixmap squareIcon(const QImage& image, int size);
