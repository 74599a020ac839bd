// Decoding for icons and for callers that decode many textures: the box reduction made while
// decoding, lower levels, the icon's small source, and decoding into a kept image.
#include "textures/TextureImage.h"
#include "textures/raster.h"

#include "support/RasterFixtures.h"
#include "support/TxdFixtures.h"
#include "tests/textures/TextureTesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Pixels = std::vector<std::uint32_t>;

const std::uint16_t Dark = rgb565(1, 2, 3); // expands to (8, 8, 24)
const std::uint16_t White = 0xFFFF;
const std::uint32_t EveryColour = packColourIndices({0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3});

NativeFields dxt1(int w, int h, bool alpha, const QList<QByteArray>& levels)
{
    NativeFields f;
    f.width = std::uint16_t(w);
    f.height = std::uint16_t(h);
    f.depth = 16;
    f.alphaOrFormat = alpha ? 1 : 0;
    f.compressionOrFlags = 1;
    f.levels = levels;
    return f;
}

// One DXT1 block of a single colour (every index 0), repeated for a level of w x h.
QByteArray solidLevel(std::uint16_t colour, int w, int h)
{
    return dxtColourBlock(colour, colour, 0).repeated(((w + 3) / 4) * ((h + 3) / 4));
}

// Level 0 down to 1 x 1 of a square DXT1 texture; the level of side `odd` is dark, the rest white.
NativeFields mipChainWithDark(int side, int odd)
{
    QList<QByteArray> levels;
    for (int s = side; s >= 1; s /= 2)
        levels.append(solidLevel(s == odd ? Dark : White, s, s));
    return dxt1(side, side, false, levels);
}

Pixels reduced(const NativeFields& f)
{
    const QByteArray body = nativeStructBody(f);
    const RasterPlan plan = planRaster(reinterpret_cast<const std::uint8_t*>(body.constData()), std::size_t(body.size()));
    Pixels out(std::size_t(reducedSide(plan.width) * reducedSide(plan.height)));
    reducePlannedRaster(plan, out.data());
    return out;
}

TEST(ReducedRaster, OneTexelPerBoxPremultipliedByAlpha)
{
    std::array<int, 16> nibbles;
    for (int i = 0; i < 16; ++i)
        nibbles[i] = i;
    NativeFields dxt3 = dxt1(4, 4, false, {dxt3AlphaBlock(nibbles) + dxtColourBlock(Dark, White, EveryColour)});
    dxt3.compressionOrFlags = 3;
    // Half the texels transparent black, half dark: 8 * 255 / 16 alpha, and colour times alpha.
    const std::uint32_t halfDark = packColourIndices({3, 0, 3, 0, 3, 0, 3, 0, 3, 0, 3, 0, 3, 0, 3, 0});
    // B, G, R, A: opaque red beside transparent blue.
    const QByteArray redAndClear("\x00\x00\xff\xff\xff\x00\x00\x00", 8);
    const struct {
        const char* name;
        NativeFields native;
        Pixels expected;
    } cases[] = {
        // White, dark, their thirds (172, 172, 178) and (90, 90, 101), four texels each:
        // (255 + 8 + 172 + 90) / 4 = 131, (255 + 24 + 178 + 101) / 4 = 139.
        {"whole DXT1 block", dxt1(4, 4, false, {dxtColourBlock(White, Dark, EveryColour)}), {0xFF83838B}},
        // The second block is cut to its first column, whose texels all take colour 0.
        {"block cut by the edge", dxt1(5, 4, false, {dxtColourBlock(White, Dark, EveryColour).repeated(2)}),
         {0xFF83838B, 0xFFFFFFFF}},
        {"transparent texels weigh nothing", dxt1(4, 4, true, {dxtColourBlock(Dark, White, halfDark)}), {0x7F04040C}},
        // Alpha 17 * i for texel i: sum 2040 / 16 = 127; red sum(r * 17 * i) / (255 * 16) = 68,
        // blue 72 (colours by i mod 4: dark, white, and the thirds from dark).
        {"DXT3 texel by texel", dxt3, {0x7F444448}},
        {"32-bit box of two", [&] {
             NativeFields f;
             f.alphaOrFormat = 1;
             f.width = 2;
             f.levels = {redAndClear};
             return f;
         }(), {0x7F7F0000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reduced(c.native), c.expected);
    }
}

// Whole DXT1 blocks are averaged from their index counts, not their texels: on random blocks
// of both colour modes, with and without alpha, that must give the premultiplied mean of the
// decoded texels.
TEST(ReducedRaster, WholeDxt1BlocksAgreeWithTheirDecodedTexels)
{
    QByteArray level(16 * 16 / 2, '\0');
    std::uint32_t state = 12345;
    for (char& byte : level) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        const NativeFields f = dxt1(16, 16, alpha, {level});
        const QByteArray body = nativeStructBody(f);
        const DecodedRaster full = decodeRaster(reinterpret_cast<const std::uint8_t*>(body.constData()), std::size_t(body.size()));
        Pixels expected;
        for (int by = 0; by < 16; by += 4)
            for (int bx = 0; bx < 16; bx += 4) {
                std::uint32_t a = 0, r = 0, g = 0, b = 0;
                for (int y = by; y < by + 4; ++y)
                    for (int x = bx; x < bx + 4; ++x) {
                        const std::uint32_t p = full.pixels[std::size_t(y * 16 + x)];
                        a += p >> 24;
                        r += (p >> 16 & 0xFF) * (p >> 24);
                        g += (p >> 8 & 0xFF) * (p >> 24);
                        b += (p & 0xFF) * (p >> 24);
                    }
                expected.push_back(a / 16 << 24 | r / 4080 << 16 | g / 4080 << 8 | b / 4080);
            }
        EXPECT_EQ(reduced(f), expected);
    }
}

TEST(PlanRaster, LowerLevelsAreReachedOverTheSizesBeforeThem)
{
    const QByteArray body = nativeStructBody(mipChainWithDark(8, 4));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(body.constData());
    const RasterPlan level1 = planRaster(bytes, std::size_t(body.size()), 1);
    EXPECT_EQ(level1.width, 4);
    EXPECT_EQ(level1.height, 4);
    Pixels pixels(16);
    decodePlannedRaster(level1, pixels.data());
    EXPECT_EQ(pixels, Pixels(16, 0xFF080818));
    EXPECT_EQ(planRaster(bytes, std::size_t(body.size()), 3).width, 1);
    EXPECT_EQ(messageOf([&] { planRaster(bytes, std::size_t(body.size()), 4); }), "Incomplete raster");
}

QImage solidImage(int side, QRgb colour)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

TEST(TextureIconSource, SmallestLevelAtLeastTheIconElseTheReducedTop)
{
    // 64 is the smallest level whose side reaches 42.
    EXPECT_EQ(textureIconSource(textureNativeChunk(mipChainWithDark(256, 64)), 42), solidImage(64, 0xFF080818));
    // A smaller level cut short leaves the top level, reduced while it is decoded.
    NativeFields broken = mipChainWithDark(256, 64);
    broken.levels[2].truncate(8);
    EXPECT_EQ(textureIconSource(textureNativeChunk(broken), 42), solidImage(64, 0xFFFFFFFF));
    // Without smaller levels: the reduction, unless it would be below the icon's size.
    EXPECT_EQ(textureIconSource(textureNativeChunk(dxt1(256, 256, false, {solidLevel(Dark, 256, 256)})), 42),
              solidImage(64, 0xFF080818));
    EXPECT_EQ(textureIconSource(textureNativeChunk(dxt1(128, 128, false, {solidLevel(Dark, 128, 128)})), 42),
              solidImage(128, 0xFF080818));
}

TEST(TextureIconSource, FailsWhereTheTopLevelFails)
{
    // A four-bit palette indexed past its 32 entries at the top level, with a good level below.
    NativeFields f;
    f.rasterFormat = 0x4500;
    f.depth = 8;
    f.width = f.height = 128;
    f.palette = paletteBytes({{255, 0, 0, 255}}, 32);
    QByteArray top(128 * 128, '\0');
    top[5000] = char(32);
    f.levels = {top, QByteArray(64 * 64, '\0')};
    const QByteArray native = textureNativeChunk(f);
    EXPECT_EQ(messageOf([&] { textureToImage(native); }), "Incomplete raster");
    EXPECT_EQ(messageOf([&] { textureIconSource(native, 42); }), "Incomplete raster");
    EXPECT_EQ(messageOf([&] { checkTextureDecodes(native); }), "Incomplete raster");

    NativeFields cube = mipChainWithDark(256, 64);
    cube.platform = 9;
    cube.alphaOrFormat = fourCc('1');
    cube.compressionOrFlags = 0x0A;
    EXPECT_EQ(messageOf([&] { textureIconSource(textureNativeChunk(cube), 42); }), "Unsupported cube map");
    EXPECT_EQ(messageOf([&] { checkTextureDecodes(textureNativeChunk(cube)); }), "Unsupported cube map");
}

TEST(TextureToImage, DecodesIntoAKeptImageOnlyWhenNothingElseSharesIt)
{
    const QByteArray white = textureNativeChunk(dxt1(8, 8, false, {solidLevel(White, 8, 8)}));
    const QByteArray dark = textureNativeChunk(dxt1(8, 8, false, {solidLevel(Dark, 8, 8)}));
    QImage kept = textureToImage(white);
    const uchar* buffer = kept.constBits();
    kept = textureToImage(dark, std::move(kept));
    EXPECT_EQ(kept.constBits(), buffer);
    EXPECT_EQ(kept, textureToImage(dark));

    // A copy held elsewhere keeps its pixels.
    const QImage shared = kept;
    const QImage again = textureToImage(white, std::move(kept));
    EXPECT_EQ(shared, textureToImage(dark));
    EXPECT_EQ(again, textureToImage(white));
    // Another size gets an image of its own.
    EXPECT_EQ(textureToImage(textureNativeChunk(dxt1(4, 4, false, {solidLevel(Dark, 4, 4)})), QImage(again)).size(),
              QSize(4, 4));
}

} // namespace
