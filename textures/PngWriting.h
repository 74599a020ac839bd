#pragma once

#include <QByteArray>
#include <QImage>

// The image as an 8-bit RGBA PNG, the way the program writes every PNG (exported textures and
// thumbnails): zlib's fastest level, and per image whichever row filtering compresses a sample
// of its rows better. Decoded, it gives the image's pixels (unpremultiplied). Throws
// "PNG export failed" when the encoder fails.
QByteArray pngBytes(const QImage& image);
