#pragma once

#include "textures/TextureNativeLayout.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

// One validated PC texture native, with its layout normalised across Direct3D 8 and 9.
struct TextureNativeInfo {
    std::uint32_t platform = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t depth = 0;      // 16 for every compressed texture
    std::uint8_t levelCount = 0;
    int compression = 0;         // 0, or 1, 3, 5 for DXT1, DXT3, DXT5
    bool hasAlpha = false;
    std::uint32_t pixelFormat = 0;
    std::uint32_t paletteKind = 0;
    QByteArray structBytes;      // the whole native struct body
    QByteArray extensionBytes;   // what follows the struct in the native's body
};

// Validates one whole Texture Native chunk. settleLayout, when given, runs once the layout is
// known and before any level is read, so a conversion refuses a layout before level errors.
TextureNativeInfo inspectTextureNative(const QByteArray& block,
                                       const std::function<void(const TextureNativeInfo&)>& settleLayout = {});

// The platform field of a whole Texture Native chunk whose struct has been checked.
std::uint32_t nativePlatform(const QByteArray& block);
