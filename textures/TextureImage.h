#pragma once

#include <QByteArray>
#include <QImage>

// Decodes the top level of a whole Texture Native chunk into an ARGB32 image.
QImage textureToImage(const QByteArray& block);
