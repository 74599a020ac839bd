/*
 * Checks how mip levels are made and how images are encoded as textures. The mipChain() tests pin
 * the level sizes and the exact averaged pixels, and the encoding tests check the automatic format
 * choice, then run each format through inspectTextureNative() and convertTextureNative() to show
 * that encoding for one platform and converting gives the same bytes as encoding for the other.
 */
#include "textures/MipChain.h"
#include "textures/TextureEncode.h"
#include "textures/TextureNative.h"

#include <gtest/gtest.h>

namespace {

QImage filled(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

TEST(MipChain, HalvesDownToOnePixel)
{
    // Each side is halved rounding down and held at 1, until both are 1: 5 x 3 gives 2 x 1, then 1
    // x 1.
    const struct {
        QSize top;
        QList<QSize> expected;
    } cases[] = {
        {{5, 3}, {{5, 3}, {2, 1}, {1, 1}}},
        {{1, 8}, {{1, 8}, {1, 4}, {1, 2}, {1, 1}}},
        {{1, 1}, {{1, 1}}},
        {{64, 16}, {{64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}}},
    };
    for (const auto& c : cases) {
        QList<QSize> sizes;
        for (const QImage& level : mipChain(filled(c.top.width(), c.top.height(), 0xFF336699)))
            sizes.append(level.size());
        EXPECT_EQ(sizes, c.expected);
    }
}

TEST(MipChain, AveragesInLinearLightWeightedByAlpha)
{
    // Black and white average to half the light, which is sRGB 188, not 128.
    QImage checker(2, 2, QImage::Format_ARGB32);
    checker.setPixel(0, 0, 0xFFFFFFFF);
    checker.setPixel(1, 0, 0xFF000000);
    checker.setPixel(0, 1, 0xFF000000);
    checker.setPixel(1, 1, 0xFFFFFFFF);
    EXPECT_EQ(mipChain(checker).last().pixel(0, 0), 0xFFBCBCBCu);

    // A transparent pixel lends no colour: red stays red, at half the coverage.
    QImage edge(2, 1, QImage::Format_ARGB32);
    edge.setPixel(0, 0, 0xFFFF0000);
    edge.setPixel(1, 0, 0x0000FF00);
    // Coverage is (255 + 0) / 2, rounded up to 128, or 0x80. Averaging colour without the alpha
    // weight would mix in green.
    EXPECT_EQ(mipChain(edge).last().pixel(0, 0), 0x80FF0000u);

    // An odd width shares its middle pixel: white, black, white keeps two thirds of the light.
    QImage odd(3, 1, QImage::Format_ARGB32);
    odd.setPixel(0, 0, 0xFFFFFFFF);
    odd.setPixel(1, 0, 0xFF000000);
    odd.setPixel(2, 0, 0xFFFFFFFF);
    // Two thirds of linear light is sRGB 213, or 0xD5. Dropping the last column would leave one
    // white and one black pixel and give 188.
    EXPECT_EQ(mipChain(odd).last().pixel(0, 0), 0xFFD5D5D5u);

    // A fully transparent level stays transparent instead of dividing by nothing.
    EXPECT_EQ(mipChain(filled(2, 2, 0x00000000)).last().pixel(0, 0), 0x00000000u);
}

TEST(TextureEncode, AutoPicksDxt1ForOpaqueAndDxt5ForAlpha)
{
    QImage image = filled(8, 8, 0xFF102030);
    EXPECT_EQ(resolveFormat(TextureFormat::Auto, image), TextureFormat::Dxt1);
    // One pixel in the last corner, one step below opaque, is enough to change the choice, so the
    // scan may not stop early or allow a tolerance.
    image.setPixel(7, 7, 0xFE102030);
    EXPECT_EQ(resolveFormat(TextureFormat::Auto, image), TextureFormat::Dxt5);
    EXPECT_EQ(resolveFormat(TextureFormat::C888, image), TextureFormat::C888);
}

TEST(TextureEncode, EveryFormatInspectsAndConvertsToTheOtherGameUnchanged)
{
    // Neither side is a multiple of 4, so DXT has partial blocks at the edges, and alpha changes
    // at x = 6, inside a block. The chain is 13 x 6, 6 x 3, 3 x 1, 1 x 1, hence the four levels
    // expected below.
    QImage image(13, 6, QImage::Format_ARGB32);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 13; ++x)
            image.setPixel(x, y, qRgba(x * 19, y * 40, 200 - x * 10, x < 6 ? 255 : 60));
    for (TextureFormat format : {TextureFormat::Dxt1, TextureFormat::Dxt3, TextureFormat::Dxt5, TextureFormat::C8888,
                                 TextureFormat::C888}) {
        for (bool mipmaps : {false, true}) {
            const AssetBlock vc = encodeTexture("tex", image, TargetPlatform::ViceCity, format, mipmaps);
            const AssetBlock sa = encodeTexture("tex", image, TargetPlatform::SanAndreas, format, mipmaps);
            const TextureNativeInfo info = inspectTextureNative(vc.data);
            EXPECT_EQ(info.platform, 8u);
            EXPECT_EQ(inspectTextureNative(sa.data).platform, 9u);
            EXPECT_EQ(info.levelCount, mipmaps ? 4 : 1);
            EXPECT_EQ(info.hasAlpha, format != TextureFormat::C888);
            EXPECT_EQ(convertTextureNative(vc, TargetPlatform::SanAndreas).data, sa.data) << int(format) << mipmaps;
            EXPECT_EQ(convertTextureNative(sa, TargetPlatform::ViceCity).data, vc.data) << int(format) << mipmaps;
        }
    }
}

} // namespace
