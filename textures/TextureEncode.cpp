/*
 * Turns an image into a complete texture native for either game. encodeTexture settles the format,
 * builds the levels with mipChain if asked, fills the fixed header by field offset, then appends
 * each level through dxtLevel or pixelLevel and frames the result in chunks. The helpers read
 * pixels as QRgb words, so they must be given ARGB32 images, which both public functions ensure by
 * converting first.
 */
#include "textures/TextureEncode.h"

#include "renderware/ByteWriter.h"
#include "renderware/ChunkFraming.h"
#include "renderware/Require.h"
#include "textures/MipChain.h"
#include "textures/TextureNativeLayout.h"

#include <squish.h>

namespace {

// Linear filtering; with mip levels, linear between levels as well (trilinear).
constexpr std::uint32_t FilterLinear = 0x1102;
constexpr std::uint32_t FilterLinearMipLinear = 0x1106;

bool hasTransparency(const QImage& argb)
{
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return true;
    }
    return false;
}

// 0 stands for uncompressed and is tested as false by encodeTexture. Auto would also land there,
// so it has to be resolved beforehand.
int compressionOf(TextureFormat format)
{
    switch (format) {
    case TextureFormat::Dxt1: return 1;
    case TextureFormat::Dxt3: return 3;
    case TextureFormat::Dxt5: return 5;
    default: return 0;
    }
}

// Compresses block by block (what CompressImage does, without its own thread pool, so
// callers decide how many threads run).
QByteArray dxtLevel(const QImage& argb, int compression)
{
    const int flags = (compression == 1 ? squish::kDxt1 : compression == 3 ? squish::kDxt3 : squish::kDxt5)
                      | squish::kColourIterativeClusterFit;
    // Weights for errors in red, green and blue; green counts most, blue least.
    float perceptual[3] = {0.2126f, 0.7152f, 0.0722f};
    const int blockBytes = int(dxtBlockBytes(compression));
    const int w = argb.width(), h = argb.height();
    // Blocks cut by the right or bottom edge are still stored whole: a 6 x 6 level takes 2 x 2
    // blocks. The size must match the number of blocks the loops visit, since block advances
    // through the buffer unchecked.
    QByteArray out(qsizetype(dxtLevelBytes(std::size_t(w), std::size_t(h), compression)), '\0');
    char* block = out.data();
    for (int by = 0; by < h; by += 4) {
        for (int bx = 0; bx < w; bx += 4, block += blockBytes) {
            squish::u8 rgba[16 * 4] = {};
            // Bit i marks texel i as inside the image. For the second block of a 6 x 4 level only
            // the left two columns exist, giving 0x3333. squish leaves unmarked texels out of the
            // fit, so their zeros do not darken the edge.
            int mask = 0;
            for (int i = 0; i < 16; ++i) {
                const int x = bx + i % 4, y = by + i / 4;
                if (x >= w || y >= h)
                    continue;
                const QRgb p = reinterpret_cast<const QRgb*>(argb.constScanLine(y))[x];
                rgba[i * 4 + 0] = squish::u8(qRed(p));
                rgba[i * 4 + 1] = squish::u8(qGreen(p));
                rgba[i * 4 + 2] = squish::u8(qBlue(p));
                rgba[i * 4 + 3] = squish::u8(qAlpha(p));
                mask |= 1 << i;
            }
            squish::CompressMasked(rgba, mask, block, flags, perceptual);
        }
    }
    return out;
}

// B, G, R, A per pixel as the 32-bit formats store them; 888 keeps its fourth byte opaque.
QByteArray pixelLevel(const QImage& argb, bool keepAlpha)
{
    QByteArray out;
    out.reserve(qsizetype(argb.width()) * argb.height() * 4);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            appendU32(out, keepAlpha ? row[x] : (row[x] | 0xFF000000u));
    }
    return out;
}

} // namespace

TextureFormat resolveFormat(TextureFormat format, const QImage& image)
{
    if (format != TextureFormat::Auto)
        return format;
    return hasTransparency(image.convertToFormat(QImage::Format_ARGB32)) ? TextureFormat::Dxt5 : TextureFormat::Dxt1;
}

AssetBlock encodeTexture(const QString& name, const QImage& image, TargetPlatform target, TextureFormat format,
                         bool mipmaps)
{
    // The limit keeps both sides within their 16-bit fields and the chain at 13 levels or fewer
    // (4096 down to 1), which fits the one-byte level count.
    require(!image.isNull() && image.width() <= 4096 && image.height() <= 4096,
            QStringLiteral("Choose a valid image up to 4096 x 4096"));
    const QImage top = image.convertToFormat(QImage::Format_ARGB32);
    // Auto must be settled before the choices below, which compare against concrete formats.
    format = resolveFormat(format, top);
    const int compression = compressionOf(format);
    // C888 counts as opaque even when the image has transparency, in step with pixelLevel, which
    // forces its fourth byte to 255.
    const bool alpha = format != TextureFormat::C888 && hasTransparency(top);

    std::uint32_t pixelFormat = RasterC8888;
    // A compressed native still declares a pixel format: 1555 for DXT1 with transparent pixels,
    // 565 without, and 4444 for DXT3 and DXT5.
    if (format == TextureFormat::Dxt1)
        pixelFormat = alpha ? RasterC1555 : RasterC565;
    else if (compression)
        pixelFormat = RasterC4444;
    else if (format == TextureFormat::C888)
        pixelFormat = RasterC888;

    const QList<QImage> levels = mipmaps ? mipChain(top) : QList<QImage>{top};
    const GameTextureLayout& game = targetLayout(target);
    std::uint32_t alphaOrFormat = alpha ? 1 : 0;
    std::uint8_t flags = std::uint8_t(compression);
    // Direct3D 8 keeps the alpha flag and DXT number set above. Direct3D 9 moves the format into
    // alphaOrFormat and alpha into a flag bit; only RasterC8888 and RasterC888 reach the table
    // lookup.
    if (game.platform == PlatformD3d9) {
        alphaOrFormat = compression ? dxtFourCc(compression) : d3d9FormatByPixelFormat(pixelFormat)->code;
        flags = (alpha ? D3d9FlagAlpha : 0) | (compression ? D3d9FlagCompressed : 0);
    }

    // Starting at full size with zeros lets fields be stored by offset in any order, and leaves
    // those not set below, such as the mask name, at zero.
    QByteArray s(qsizetype(NativeFixedBytes), '\0');
    storeU32(s, NativeField::Platform.offset, game.platform);
    storeU32(s, NativeField::FilterAddressing.offset, levels.size() > 1 ? FilterLinearMipLinear : FilterLinear);
    s.replace(qsizetype(NativeField::Name.offset), qsizetype(NativeField::Name.width), fixedName(name, int(NativeField::Name.width)));
    storeU32(s, NativeField::RasterFormat.offset, pixelFormat | (levels.size() > 1 ? HasMipLevels : 0));
    storeU32(s, NativeField::AlphaOrFormat.offset, alphaOrFormat);
    storeU16(s, NativeField::Width.offset, std::uint16_t(top.width()));
    storeU16(s, NativeField::Height.offset, std::uint16_t(top.height()));
    // 32 applies to C888 too, since pixelLevel writes four bytes per pixel for it.
    s[qsizetype(NativeField::Depth.offset)] = char(compression ? 16 : 32);
    s[qsizetype(NativeField::LevelCount.offset)] = char(levels.size());
    s[qsizetype(NativeField::RasterType.offset)] = char(NativeRasterTypeTexture);
    s[qsizetype(NativeField::CompressionOrFlags.offset)] = char(flags);
    // Levels follow the fixed part from largest to smallest, each behind its byte count. An 8 x 8
    // C8888 texture with mipmaps has counts 256, 64, 16 and 4.
    for (const QImage& level : levels) {
        const QByteArray data = compression ? dxtLevel(level, compression)
                                            : pixelLevel(level, format == TextureFormat::C8888);
        appendU32(s, std::uint32_t(data.size()));
        s += data;
    }

    const std::uint32_t stamp = game.versionStamp;
    return {name, makeChunk(ChunkId::TextureNative, stamp,
                            makeChunk(ChunkId::Struct, stamp, s) + makeChunk(ChunkId::Extension, stamp, {}))};
}
