#pragma once

#include "renderware/BlockList.h"

#include <QImage>

// Makes an uncompressed 32-bit single-level native from an image, for the dictionary `list`:
// a new texture when index is -1, else a replacement keeping block `index`'s header fields
// and plugins.
AssetBlock importImage(const BlockList& list, const QString& name, const QImage& image, int index);
