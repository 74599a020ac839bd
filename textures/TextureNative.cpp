/*
 * Walks one native chunk from front to back: framing, fixed header, optional palette, then each
 * mip level, with a failed check ending the walk. The header fields are first reduced to one
 * description shared by both platforms, and that description then decides how many bytes each
 * level must hold. A separate short read fetches just the platform and repeats none of these
 * checks.
 */
#include "textures/TextureNative.h"

#include "renderware/Require.h"
#include "renderware/ChunkFraming.h"
#include "textures/NativeHeader.h"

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
    // The platform's 4 bytes are already read, so skipping 84 more puts the cursor at byte 88,
    // where the palette or the first level size begins.
    s.skip(std::int64_t(NativeFixedBytes - NativeField::Platform.width));
    const NativeHeader header = readNativeHeader(reinterpret_cast<const std::uint8_t*>(info.structBytes.constData()));
    const std::uint32_t rasterFormat = header.rasterFormat;
    const std::uint32_t alphaOrFormat = header.alphaOrFormat;
    info.width = std::uint16_t(header.width);
    info.height = std::uint16_t(header.height);
    int depth = header.depth;
    info.levelCount = std::uint8_t(header.levelCount);

    require(info.width != 0 && info.width <= NativeMaxDimension && info.height != 0 &&
                info.height <= NativeMaxDimension && info.levelCount != 0 && header.rasterType == NativeRasterTypeTexture,
            QStringLiteral("Invalid dimensions, mip count or raster type"));

    require(!header.cubeMap(), QStringLiteral("Cube maps are unsupported"));
    info.compression = header.compression();
    // This stops a DXT code that gives no positive number; a positive one other than 1, 3 or 5 is
    // refused further down.
    require(info.platform != PlatformD3d9 || !isDxtFourCc(alphaOrFormat) || info.compression > 0,
            QStringLiteral("Invalid DXT format"));
    info.hasAlpha = header.hasAlpha();

    info.paletteKind = rasterFormat & PaletteMask;
    require(info.paletteKind != PaletteMask && !(info.paletteKind && info.compression),
            QStringLiteral("Invalid palette"));

    if (info.compression) {
        require(info.compression == 1 || info.compression == 3 || info.compression == 5,
                QStringLiteral("Only DXT1, DXT3 and DXT5 are supported"));
        // The stored raster format and depth are not consulted for compressed data; both results
        // follow from the compression and alpha.
        info.pixelFormat = info.compression == 1 ? (info.hasAlpha ? RasterC1555 : RasterC565) : RasterC4444;
        depth = 16;
    } else if (info.paletteKind) {
        require(depth == 8 && (info.platform == PlatformD3d8 || alphaOrFormat == D3dPalette8),
                QStringLiteral("Unsupported indexed format"));
        // Steps over 1024 bytes for 256 entries or 128 for 32; indices take a whole byte in either
        // case.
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
    // Only the Direct3D 8 uncompressed path arrives with a depth not yet checked, and the row size
    // below needs whole bytes per texel.
    require(depth == 8 || depth == 16 || depth == 32, QStringLiteral("Unsupported pixel depth"));
    info.depth = std::uint8_t(depth);

    if (settleLayout)
        settleLayout(info);

    std::int64_t w = info.width;
    std::int64_t h = info.height;
    for (int level = 0; level < info.levelCount; ++level) {
        const std::int64_t size = s.readU32();
        if (info.compression) {
            require(size == std::int64_t(dxtLevelBytes(std::size_t(w), std::size_t(h), info.compression)),
                    QStringLiteral("Invalid DXT mip size"));
        } else {
            const std::int64_t row = w * (depth / 8);
            // Rows may be packed or padded to 4 bytes: 5 texels of 16 bits give 10 or 12, so 3
            // rows take 30 or 36.
            require(size == row * h || size == ((row + 3) / 4 * 4) * h, QStringLiteral("Invalid mip size"));
        }
        s.skip(size);
        // A 4 x 2 texture shrinks to 2 x 1 and 1 x 1, so a fourth level is refused.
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
    // Passes the native's own chunk header and that of its Struct without looking at their ids.
    cursor.skip(2 * ChunkHeaderBytes + std::int64_t(NativeField::Platform.offset));
    return cursor.readU32();
}
