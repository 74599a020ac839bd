#pragma once

#include "textures/TextureNative.h"

#include <QString>

// What the window's texture page and `kelvane txd list` say of one texture, worded once here
// so that the two always agree.
struct TextureFacts {
    QString format;   // "DXT1", "PAL8", "8888", …; an unknown raster format as "0x0600"
    QString levels;   // "1 level", "9 levels"
    QString alpha;    // "alpha" or "opaque"
    QString platform; // "D3D8" or "D3D9"
};

TextureFacts textureFacts(const TextureNativeInfo& info);
