#pragma once

// The fixed part of a native struct as stored, read in one place for the inspector and the
// raster decoder; each judges the fields with its own messages. Plain C++ without Qt.

#include "renderware/LittleEndian.h"
#include "textures/TextureNativeLayout.h"

#include <cstdint>

struct NativeHeader {
    std::uint32_t platform = 0;
    std::uint32_t rasterFormat = 0;
    std::uint32_t alphaOrFormat = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    int levelCount = 0;
    int rasterType = 0;
    std::uint8_t flags = 0; // CompressionOrFlags

    bool cubeMap() const { return platform == PlatformD3d9 && (flags & D3d9FlagCubeMap); }
    bool hasAlpha() const { return platform == PlatformD3d9 ? (flags & D3d9FlagAlpha) != 0 : alphaOrFormat != 0; }
    // The DXT number (may be out of range for a bad native), 0 when uncompressed.
    int compression() const
    {
        if (platform != PlatformD3d9)
            return flags;
        return isDxtFourCc(alphaOrFormat) ? dxtNumber(alphaOrFormat) : 0;
    }
};

// bytes holds at least NativeFixedBytes.
inline NativeHeader readNativeHeader(const std::uint8_t* bytes)
{
    NativeHeader h;
    h.platform = loadU32(bytes + NativeField::Platform.offset);
    h.rasterFormat = loadU32(bytes + NativeField::RasterFormat.offset);
    h.alphaOrFormat = loadU32(bytes + NativeField::AlphaOrFormat.offset);
    h.width = loadU16(bytes + NativeField::Width.offset);
    h.height = loadU16(bytes + NativeField::Height.offset);
    h.depth = bytes[NativeField::Depth.offset];
    h.levelCount = bytes[NativeField::LevelCount.offset];
    h.rasterType = bytes[NativeField::RasterType.offset];
    h.flags = bytes[NativeField::CompressionOrFlags.offset];
    return h;
}
