/*
 * Builds texture natives by hand and wraps them in dictionaries for two targets. The textures vary
 * in platform, raster format, depth and mip levels. fuzz_txd gets an empty dictionary, two that
 * combine several textures and one for each texture, while fuzz_thumbnail gets only the
 * single-texture ones.
 */
#include "Seeds.h"

#include "support/RasterFixtures.h"
#include "support/TxdFixtures.h"

namespace {

NativeFields native(std::uint32_t platform, std::uint32_t rasterFormat, std::uint32_t alphaOrFormat,
                    std::uint8_t depth, std::uint8_t last, int w, int h, QList<QByteArray> levels)
{
    NativeFields f;
    f.platform = platform;
    f.rasterFormat = rasterFormat;
    f.alphaOrFormat = alphaOrFormat;
    f.depth = depth;
    f.compressionOrFlags = last;
    // Sizes are narrowed to 16 bits, so w and h must not exceed 65535.
    f.width = std::uint16_t(w);
    f.height = std::uint16_t(h);
    f.levels = std::move(levels);
    return f;
}

QList<QByteArray> natives()
{
    // The first endpoint is the larger, which selects four-colour blocks in DXT1. The block in the
    // second texture below has its endpoints the other way round, for the three-colour mode.
    const QByteArray colour = dxtColourBlock(0xFFFF, rgb565(1, 2, 3), 0xE4E4E4E4);
    const std::array<int, 16> ramp = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // Four indices fill the 2 by 2 level and one the 1 by 1 level. Index 0xff is 255, the last of
    // the 256 palette entries requested below.
    NativeFields pal8 = native(8, 0xA500, 1, 8, 0, 2, 2, {QByteArray("\x00\x01\x02\xff", 4), QByteArray(1, '\x01')});
    pal8.palette = paletteBytes({{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}}, 256);
    // Index 0x1f is 31, the last of the 32 entries requested below.
    NativeFields pal4 = native(8, 0x4600, 0, 8, 0, 3, 1, {QByteArray("\x1f\x00\x05\x00", 4)});
    pal4.palette = paletteBytes({{10, 20, 30, 40}}, 32);
    NativeFields saPal = pal8;
    saPal.platform = 9;
    saPal.alphaOrFormat = 41;
    saPal.compressionOrFlags = 1;
    // A DXT level holds one block per started 4 by 4 cell, so the 5 by 3 texture needs two. The 3
    // by 2 texture at 16 bits has 6 bytes a row, padded to 8, hence its 16 bytes. The two DXT5
    // alpha blocks swap their endpoints to cover both interpolation modes.
    return {
        textureNativeChunk(native(9, 0x0100, 0x31545844, 16, 9, 5, 3, {colour + colour})),
        textureNativeChunk(native(8, 0x8200, 0, 16, 1, 4, 4, {dxtColourBlock(1, 0xFFFF, 0x1B1B1B1B), colour})),
        textureNativeChunk(native(8, 0x0300, 1, 16, 3, 4, 4, {dxt3AlphaBlock(ramp) + colour})),
        textureNativeChunk(native(9, 0x0300, 0x35545844, 16, 9, 4, 4, {dxt5AlphaBlock(200, 10, ramp) + colour})),
        textureNativeChunk(native(9, 0x0300, 0x35545844, 16, 9, 4, 4, {dxt5AlphaBlock(10, 200, ramp) + colour})),
        textureNativeChunk(pal8),
        textureNativeChunk(pal4),
        textureNativeChunk(saPal),
        textureNativeChunk(native(9, 0x0400, 50, 8, 0, 3, 1, {QByteArray("\x00\x80\xff\x00", 4)})),
        textureNativeChunk(native(9, 0x0200, 23, 16, 0, 3, 2, {QByteArray(16, '\x5a')})),
        textureNativeChunk(native(9, 0x0300, 26, 16, 1, 2, 1, {QByteArray("\x34\x12\xff\xff", 4)})),
        textureNativeChunk(native(8, 0x0100, 1, 16, 0, 2, 1, {QByteArray("\xff\x7f\x00\x80", 4)})),
        textureNativeChunk(native(9, 0x0A00, 24, 16, 0, 2, 1, {QByteArray("\x00\x7c\xe0\x03", 4)})),
        // 24 bits decode but do not inspect; the cube map does neither.
        textureNativeChunk(native(8, 0x0600, 0, 24, 0, 1, 1, {QByteArray("\x10\x20\x30", 3)})),
        textureNativeChunk(native(9, 0x0500, 21, 32, 1, 1, 1, {QByteArray("\x01\x02\x03\x04", 4)})),
        textureNativeChunk(native(9, 0x0600, 22, 32, 2, 1, 1, {QByteArray("\x01\x02\x03\x04", 4)})),
    };
}

const bool registered = registerSeeds({"fuzz_txd", [] {
    const QList<QByteArray> all = natives();
    QList<QByteArray> seeds = {dictionaryChunk({}), dictionaryChunk(all, 2, 0x1803FFFF),
                               dictionaryChunk(all.mid(0, 8), 0, 0x1003FFFF, "plugins")};
    for (const QByteArray& one : all)
        seeds.append(dictionaryChunk({one}));
    return seeds;
}});

// The thumbnail reads a dictionary's first texture only.
const bool thumbnailSeeds = registerSeeds({"fuzz_thumbnail", [] {
    QList<QByteArray> seeds;
    for (const QByteArray& one : natives())
        seeds.append(dictionaryChunk({one}));
    return seeds;
}});

} // namespace
