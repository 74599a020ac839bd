#include "textures/TextureNative.h"

#include "renderware/Require.h"
#include "renderware/ChunkFraming.h"

namespace {

// Pixel format and required depth of the uncompressed Direct3D 9 format codes.
bool lookUpD3d9Format(std::uint32_t code, std::uint32_t& pixelFormat, int& depth)
{
    switch (code) {
    case 21: pixelFormat = 0x0500; depth = 32; return true;
    case 22: pixelFormat = 0x0600; depth = 32; return true;
    case 23: pixelFormat = 0x0200; depth = 16; return true;
    case 24: pixelFormat = 0x0A00; depth = 16; return true;
    case 25: pixelFormat = 0x0100; depth = 16; return true;
    case 26: pixelFormat = 0x0300; depth = 16; return true;
    case 50: pixelFormat = 0x0400; depth = 8; return true;
    default: return false;
    }
}

} // namespace

TextureNativeInfo inspectTextureNative(const QByteArray& block,
                                       const std::function<void(const TextureNativeInfo&)>& settleLayout)
{
    TextureNativeInfo info;
    ByteCursor chunk(block);
    ByteCursor body(expectChunk(chunk, ChunkId::TextureNative));
    info.structBytes = expectChunk(body, ChunkId::Struct);
    info.extensionBytes = body.take(body.remaining());

    ByteCursor s(info.structBytes);
    info.platform = s.readU32();
    require(info.platform == 8 || info.platform == 9, QStringLiteral("Expected a PC texture"));
    s.skip(68); // filter and addressing, name, mask name
    const std::uint32_t rasterFormat = s.readU32();
    const std::uint32_t alphaOrFormat = s.readU32();
    info.width = s.readU16();
    info.height = s.readU16();
    int depth = s.readU8();
    info.levelCount = s.readU8();
    const std::uint8_t rasterType = s.readU8();
    const std::uint8_t last = s.readU8();

    require(info.width != 0 && info.width <= 8192 && info.height != 0 && info.height <= 8192 &&
                info.levelCount != 0 && rasterType == 4,
            QStringLiteral("Invalid dimensions, mip count or raster type"));

    if (info.platform == 9) {
        require(!(last & 2), QStringLiteral("Cube maps are unsupported"));
        info.hasAlpha = last & 1;
        if ((alphaOrFormat & 0xFFFFFF) == DxtFourCcBase) {
            const int digit = int(alphaOrFormat >> 24);
            require(digit > '0', QStringLiteral("Invalid DXT format"));
            info.compression = digit - '0';
        }
    } else {
        info.hasAlpha = alphaOrFormat != 0;
        info.compression = last;
    }

    info.paletteKind = rasterFormat & PaletteMask;
    require(info.paletteKind != PaletteMask && !(info.paletteKind && info.compression),
            QStringLiteral("Invalid palette"));

    if (info.compression) {
        require(info.compression == 1 || info.compression == 3 || info.compression == 5,
                QStringLiteral("Only DXT1, DXT3 and DXT5 are supported"));
        info.pixelFormat = info.compression == 1 ? (info.hasAlpha ? 0x0100 : 0x0200) : 0x0300;
        depth = 16;
    } else if (info.paletteKind) {
        require(depth == 8 && (info.platform == 8 || alphaOrFormat == D3dPalette8),
                QStringLiteral("Unsupported indexed format"));
        s.skip(info.paletteKind == Palette8 ? 1024 : 128);
        info.pixelFormat = info.hasAlpha ? 0x0500 : 0x0600;
    } else if (info.platform == 9) {
        int required = 0;
        require(lookUpD3d9Format(alphaOrFormat, info.pixelFormat, required),
                QStringLiteral("Unsupported D3D9 format %1").arg(alphaOrFormat));
        require(depth == required, QStringLiteral("Unexpected pixel depth"));
    } else {
        info.pixelFormat = rasterFormat & PixelFormatMask;
    }
    require(depth == 8 || depth == 16 || depth == 32, QStringLiteral("Unsupported pixel depth"));
    info.depth = std::uint8_t(depth);

    if (settleLayout)
        settleLayout(info);

    std::int64_t w = info.width;
    std::int64_t h = info.height;
    for (int level = 0; level < info.levelCount; ++level) {
        const std::int64_t size = s.readU32();
        if (info.compression) {
            const std::int64_t blocks = ((w + 3) / 4) * ((h + 3) / 4);
            require(size == blocks * (info.compression == 1 ? 8 : 16), QStringLiteral("Invalid DXT mip size"));
        } else {
            const std::int64_t row = w * (depth / 8);
            require(size == row * h || size == ((row + 3) / 4 * 4) * h, QStringLiteral("Invalid mip size"));
        }
        s.skip(size);
        require(!(w == 1 && h == 1 && level + 1 < info.levelCount), QStringLiteral("Too many mip levels"));
        w = std::max<std::int64_t>(1, w / 2);
        h = std::max<std::int64_t>(1, h / 2);
    }
    require(s.atEnd(), QStringLiteral("Unexpected trailing raster data"));
    return info;
}
