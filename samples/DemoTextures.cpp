/*
 * Draws test pictures, encodes them as DXT, palette or plain pixel levels and wraps each in a
 * texture chunk. dxtNative, pixelNative and paletteNative each prepare a list of encoded levels,
 * largest first, and pass it to native, which writes the header and the level sizes.
 * viceCityDictionary collects the resulting blocks between the framing from
 * emptyViceCityDictionary. The registered callback serialises that list as it is for Vice City or
 * converts it first for San Andreas, and only the Vice City set gets the 24-bit dictionary.
 */
#include "samples/DemoAssets.h"
#include "samples/DemoDictionary.h"

#include "archive/EntryImport.h"
#include "archive/Package.h"
#include "renderware/ByteWriter.h"
#include "renderware/ChunkFraming.h"
#include "textures/TextureConversion.h"
#include "textures/TextureImport.h"

#include <QColor>
#include <QImage>

#include <squish.h>

#include <cmath>
#include <functional>

// A texture dictionary with one texture in every layout the viewer decodes, written as Vice City
// natives and converted for San Andreas. DXT levels are compressed by libsquish.
namespace {

// Selects how picture fills alpha: 255 everywhere, a hard cut to 0 or 255, or a gradual ramp.
enum class Alpha { Opaque, Binary, Smooth };

// Hue bands with a soft ring; alpha fades towards the corners (or is cut at a circle).
QImage picture(int w, int h, int hue, Alpha alpha)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Sampling at pixel centres keeps the picture symmetric at any size. u and v stay
            // within half a unit of zero, so r is about 1 at the middle of an edge and 1.41 in a
            // corner.
            const double u = (x + 0.5) / w - 0.5, v = (y + 0.5) / h - 0.5;
            const double r = std::sqrt(u * u + v * v) * 2.0;
            // The sum lies between 0 and 2, which gives bands 0 to 5, each 40 degrees of hue
            // apart.
            const int band = int((u + v + 1.0) * 3.0);
            // Saturation stays within 170 to 250 and value within 120 to 255, inside the range
            // QColor accepts.
            const QColor c = QColor::fromHsv((hue + band * 40) % 360, 170 + int(80 * std::cos(r * 9.0)) / 2 + 40,
                                             120 + int(135 * (1.0 - std::min(1.0, r * 0.8))));
            int a = 255;
            // Smooth alpha is full up to r = 0.2, about 127 at r = 0.7 and zero from r = 1.2
            // outwards.
            if (alpha == Alpha::Binary)
                a = r < 0.9 ? 255 : 0;
            else if (alpha == Alpha::Smooth)
                a = int(255 * std::clamp(1.2 - r, 0.0, 1.0));
            image.setPixel(x, y, qRgba(c.red(), c.green(), c.blue(), a));
        }
    }
    return image;
}

// Level 0 and, when asked, every smaller level down to 1 x 1.
QList<QImage> levels(const QImage& top, bool chain)
{
    // Each level is scaled from the one before, and a side that reaches 1 stays there while the
    // other goes on halving: 128 x 64 ends in 2 x 1 and 1 x 1, 8 levels in all.
    QList<QImage> out = {top};
    while (chain && (out.last().width() > 1 || out.last().height() > 1)) {
        const QImage& last = out.last();
        out.append(last.scaled(std::max(1, last.width() / 2), std::max(1, last.height() / 2), Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation));
    }
    return out;
}

QByteArray dxtLevel(const QImage& image, int flags)
{
    // squish reads bytes in the order red, green, blue, alpha, which the ARGB32 pictures don't
    // have in memory.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    // Storage is counted in whole 4 x 4 blocks, so even a 1 x 1 level takes a full block: 8 bytes
    // for DXT1, 16 for DXT3 and DXT5.
    QByteArray out(squish::GetStorageRequirements(rgba.width(), rgba.height(), flags), '\0');
    squish::CompressImage(rgba.constBits(), rgba.width(), rgba.height(), rgba.bytesPerLine(), out.data(), flags);
    return out;
}

// Uncompressed level: bytesPerPixel bytes from each pixel, rows padded to 4 bytes when asked.
QByteArray pixelLevel(const QImage& image, int bytesPerPixel, bool padded,
                      const std::function<std::uint32_t(QRgb, int x, int y)>& encode)
{
    QByteArray out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t value = encode(image.pixel(x, y), x, y);
            // The low byte goes first, so a value of 0xRRGGBB is stored as blue, green, red.
            for (int i = 0; i < bytesPerPixel; ++i)
                out.append(char(value >> (8 * i)));
        }
        // A row of 33 two-byte pixels is 66 bytes and gets 2 more; the outer remainder turns a
        // padding of 4 into 0 for rows that already fit.
        if (padded)
            out.append(QByteArray((4 - image.width() * bytesPerPixel % 4) % 4, '\0'));
    }
    return out;
}

// One Vice City (Direct3D 8) native.
AssetBlock native(const QString& name, std::uint32_t rasterFormat, bool alpha, int depth, int compression,
                  QSize size, const QByteArray& palette, const QList<QByteArray>& pixelLevels)
{
    QByteArray s;
    appendU32(s, 8);
    appendU32(s, 0x1102);
    s += fixedName(name, 32);
    s += QByteArray(32, '\0');
    // The 0x8000 bit has to agree with the level count written below, so it is derived from the
    // same list.
    appendU32(s, rasterFormat | (pixelLevels.size() > 1 ? 0x8000u : 0u));
    appendU32(s, alpha ? 1 : 0);
    appendU16(s, std::uint16_t(size.width()));
    appendU16(s, std::uint16_t(size.height()));
    s.append(char(depth));
    s.append(char(pixelLevels.size()));
    s.append(char(4));
    s.append(char(compression));
    // The palette sits between the header and the first level, without a size of its own; the
    // other layouts pass it empty.
    s += palette;
    for (const QByteArray& level : pixelLevels) {
        // Each level is preceded by its size in bytes, row padding included.
        appendU32(s, std::uint32_t(level.size()));
        s += level;
    }
    const std::uint32_t stamp = vcVersionStamp;
    return {name, makeChunk(ChunkId::TextureNative, stamp, makeChunk(ChunkId::Struct, stamp, s) + makeChunk(ChunkId::Extension, stamp, {}))};
}

AssetBlock dxtNative(const QString& name, int compression, Alpha alpha, QSize size, bool chain)
{
    // A compression other than 1 or 3 is encoded as DXT5, while native still writes the number it
    // was given.
    const int flags = compression == 1 ? squish::kDxt1 : compression == 3 ? squish::kDxt3 : squish::kDxt5;
    QList<QByteArray> data;
    for (const QImage& level : levels(picture(size.width(), size.height(), 30 * compression, alpha), chain))
        data.append(dxtLevel(level, flags));
    // DXT1 declares its 1-bit alpha through the pixel format.
    const std::uint32_t format = compression == 1 ? (alpha == Alpha::Opaque ? 0x0200 : 0x0100) : 0x0300;
    return native(name, format, alpha != Alpha::Opaque, 16, compression, size, {}, data);
}

// alpha is what the header declares and shape is what gets painted, so callers keep the two in
// agreement. depth must be a multiple of 8 and match the width of the values encode returns, since
// higher bytes are cut off.
AssetBlock pixelNative(const QString& name, std::uint32_t format, bool alpha, int depth, Alpha shape, QSize size,
                       bool chain, bool padded, int hue, const std::function<std::uint32_t(QRgb, int, int)>& encode)
{
    QList<QByteArray> data;
    for (const QImage& level : levels(picture(size.width(), size.height(), hue, shape), chain))
        data.append(pixelLevel(level, depth / 8, padded, encode));
    return native(name, format, alpha, depth, 0, size, {}, data);
}

// Palette textures: indices drawn as rings and spokes, entries a colour wheel.
AssetBlock paletteNative(const QString& name, std::uint32_t kind, bool alpha, QSize size, bool chain, int used)
{
    QByteArray palette;
    // The table's length depends on kind, not on used: palette4_padded fills 16 of 32 entries, and
    // the rest are written with alpha 0.
    for (int i = 0; i < (kind == 0x2000 ? 256 : 32); ++i) {
        const QColor c = QColor::fromHsv(i * 360 / used % 360, 220, 140 + 115 * (i % 2));
        palette.append(char(c.red())).append(char(c.green())).append(char(c.blue()));
        // With alpha, entries fade to about half: of 200 used, entry 0 has 255 and entry 199 has
        // 129.
        palette.append(char(i < used ? (alpha ? 255 - i * 255 / used / 2 : 255) : 0));
    }
    QList<QByteArray> data;
    // These images only supply the sizes of the levels. The encoder ignores their pixels and
    // computes indices afresh for each level, because scaling would blend indices into unrelated
    // colours.
    for (const QImage& level : levels(QImage(size, QImage::Format_ARGB32), chain)) {
        const int w = level.width(), h = level.height();
        data.append(pixelLevel(level, 1, true, [&](QRgb, int x, int y) {
            const double u = (x + 0.5) / w - 0.5, v = (y + 0.5) / h - 0.5;
            const int ring = int(std::sqrt(u * u + v * v) * 8.0);
            // 3.1416 is slightly more than pi, so the angle can't turn negative and neither can
            // the index.
            const int spoke = int((std::atan2(v, u) + 3.1416) * 3.0);
            // The remainder keeps indices within the used entries: ring 2 and spoke 5 give 19,
            // which becomes 3 when 16 are used.
            return std::uint32_t((ring * 7 + spoke) % used);
        }));
    }
    return native(name, kind | (alpha ? 0x0500 : 0x0600), alpha, 8, 0, size, palette, data);
}

std::uint32_t to565(QRgb p)
{
    // Keeps the top 5, 6 and 5 bits of the channels: (255, 128, 0) becomes 0xFC00.
    return std::uint32_t((qRed(p) >> 3) << 11 | (qGreen(p) >> 2) << 5 | qBlue(p) >> 3);
}

std::uint32_t to555(QRgb p, bool alphaBit)
{
    // Five bits per channel leave the top bit for alpha; c1555 sets it from alpha 128 upwards,
    // c555 leaves it clear.
    return std::uint32_t((alphaBit ? 0x8000 : 0) | (qRed(p) >> 3) << 10 | (qGreen(p) >> 3) << 5 | qBlue(p) >> 3);
}

BlockList viceCityDictionary()
{
    BlockList list = demo::emptyViceCityDictionary();
    list.blocks = {
        dxtNative("dxt1", 1, Alpha::Opaque, {128, 128}, true),
        dxtNative("dxt1_alpha", 1, Alpha::Binary, {64, 64}, false),
        dxtNative("dxt3", 3, Alpha::Smooth, {64, 64}, false),
        dxtNative("dxt5", 5, Alpha::Smooth, {128, 64}, true),
        paletteNative("palette8", 0x2000, true, {64, 64}, true, 200),
        paletteNative("palette4_padded", 0x4000, false, {30, 30}, false, 16),
        pixelNative("lum8_packed", 0x0400, false, 8, Alpha::Opaque, {30, 20}, false, false, 0,
                    [](QRgb p, int, int) { return std::uint32_t(qGray(p)); }),
        pixelNative("c565", 0x0200, false, 16, Alpha::Opaque, {64, 64}, true, false, 200,
                    [](QRgb p, int, int) { return to565(p); }),
        pixelNative("c565_padded", 0x0200, false, 16, Alpha::Opaque, {33, 33}, false, true, 250,
                    [](QRgb p, int, int) { return to565(p); }),
        pixelNative("c4444", 0x0300, true, 16, Alpha::Smooth, {64, 64}, false, false, 280, [](QRgb p, int, int) {
            // The top four bits of each channel, with alpha highest: an alpha of 128 is stored as
            // 8.
            return std::uint32_t((qAlpha(p) >> 4) << 12 | (qRed(p) >> 4) << 8 | (qGreen(p) >> 4) << 4 | qBlue(p) >> 4);
        }),
        pixelNative("c1555", 0x0100, true, 16, Alpha::Binary, {64, 64}, false, false, 310,
                    [](QRgb p, int, int) { return to555(p, qAlpha(p) >= 128); }),
        pixelNative("c555", 0x0A00, false, 16, Alpha::Opaque, {64, 64}, false, false, 340,
                    [](QRgb p, int, int) { return to555(p, false); }),
        pixelNative("c888", 0x0600, false, 32, Alpha::Opaque, {64, 64}, false, false, 20,
                    [](QRgb p, int, int) { return std::uint32_t(p) | 0xFF000000u; }),
    };
    // The 8888 texture goes through the import path, as a user's PNG would.
    list.blocks.append(importImage(list, "c8888_imported", picture(64, 64, 100, Alpha::Smooth), -1));
    return list;
}

// 24-bit pixels decode for display but no conversion accepts them, so they get their own
// dictionary and leave the main one convertible.
BlockList rgb24Dictionary()
{
    // Built from the full dictionary for its leading and trailing chunks; the assignment then
    // replaces all its blocks.
    BlockList list = viceCityDictionary();
    list.blocks = {pixelNative("c888_24bit", 0x0600, false, 24, Alpha::Opaque, {45, 30}, false, false, 160,
                               [](QRgb p, int, int) { return std::uint32_t(p) & 0xFFFFFFu; })};
    return list;
}

// Initialising this constant performs the registration, so nothing has to call into this code by
// name; the textures are built only when the callback runs.
const bool registered = registerDemoAssets(QStringLiteral("textures"), [](DemoGame game) {
    const BlockList vc = viceCityDictionary();
    if (game == DemoGame::SanAndreas)
        return QList<ImgEntry>{
            inMemoryEntry("textures.txd", serialisePackage(convertDictionary(vc, TargetPlatform::SanAndreas)))};
    return QList<ImgEntry>{inMemoryEntry("textures.txd", serialisePackage(vc)),
                           inMemoryEntry("rgb24.txd", serialisePackage(rgb24Dictionary()))};
});

} // namespace
