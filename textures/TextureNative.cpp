#include "textures/TextureNative.h"

#include "renderware/Require.h"
#include "renderware/ChunkFraming.h"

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
    require(info.platform == PlatformD3d8 || info.platform == PlatformD3d9, QStringLiteral("Expected a PC texture"));
    s.skip(NativeField::RasterFormat.offset - NativeField::FilterAddressing.offset);
    const std::uint32_t rasterFormat = s.readU32();
    const std::uint32_t alphaOrFormat = s.readU32();
    info.width = s.readU16();
    info.height = s.readU16();
    int depth = s.readU8();
    info.levelCount = s.readU8();
    const std::uint8_t rasterType = s.readU8();
    const std::uint8_t last = s.readU8();

    require(info.width != 0 && info.width <= NativeMaxDimension && info.height != 0 &&
                info.height <= NativeMaxDimension && info.levelCount != 0 && rasterType == NativeRasterTypeTexture,
            QStringLiteral("Invalid dimensions, mip count or raster type"));

    if (info.platform == PlatformD3d9) {
        require(!(last & D3d9FlagCubeMap), QStringLiteral("Cube maps are unsupported"));
        info.hasAlpha = last & D3d9FlagAlpha;
        if (isDxtFourCc(alphaOrFormat)) {
            info.compression = dxtNumber(alphaOrFormat);
            require(info.compression > 0, QStringLiteral("Invalid DXT format"));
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
        info.pixelFormat = info.compression == 1 ? (info.hasAlpha ? RasterC1555 : RasterC565) : RasterC4444;
        depth = 16;
    } else if (info.paletteKind) {
        require(depth == 8 && (info.platform == PlatformD3d8 || alphaOrFormat == D3dPalette8),
                QStringLiteral("Unsupported indexed format"));
        s.skip(paletteEntryCount(rasterFormat) * 4);
        info.pixelFormat = info.hasAlpha ? RasterC8888 : RasterC888;
    } else if (info.platform == PlatformD3d9) {
        const D3d9Format* format = d3d9FormatByCode(alphaOrFormat);
        if (!format)
            fail(QStringLiteral("Unsupported D3D9 format %1").arg(alphaOrFormat));
        info.pixelFormat = format->pixelFormat;
        require(depth == format->depth, QStringLiteral("Unexpected pixel depth"));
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

std::uint32_t nativePlatform(const QByteArray& block)
{
    ByteCursor cursor(block);
    cursor.skip(2 * ChunkHeaderBytes + std::int64_t(NativeField::Platform.offset));
    return cursor.readU32();
}
