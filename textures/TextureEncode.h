#pragma once

#include "renderware/BlockList.h"
#include "textures/TextureConversion.h"

#include <QImage>

enum class TextureFormat { Auto, Dxt1, Dxt3, Dxt5, C8888, C888 };

// What `Auto` means for this image: DXT1 when every pixel is opaque, DXT5 otherwise.
TextureFormat resolveFormat(TextureFormat format, const QImage& image);

// One texture native for the target's platform made from an image of at most 4096 x 4096:
// level 0 alone, or with mipmaps every level down to 1 x 1. DXT levels are compressed by
// libsquish at its best quality with a perceptual colour metric. The native declares its
// layout exactly as conversion to that platform would, so it converts both ways unchanged.
AssetBlock encodeTexture(const QString& name, const QImage& image, TargetPlatform target, TextureFormat format,
                         bool mipmaps);
