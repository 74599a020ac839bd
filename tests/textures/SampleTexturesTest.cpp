/*
 * Runs the texture code over real dictionaries, which reach layouts and sizes that the hand-built
 * cases do not combine. Each test loads a sample, or is skipped when it is absent, splits it into
 * blocks, and inspects and decodes them. On top of that, one test converts between the two games
 * and back, and one compares pixels with those of another decoder.
 */
#include "archive/Package.h"
#include "textures/TextureConversion.h"
#include "textures/TextureImage.h"
#include "textures/TextureNative.h"
#include "support/Samples.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdlib>

// Dictionaries made by the games and by other tools, read from the shared samples folder.
namespace {

// Declares var in the caller's scope and leaves the test when the sample is empty. It expands to
// two statements, the last an if without braces, so use it at the top level of a test body and
// never as the sole body of an if or loop.
#define LOAD_SAMPLE(var, name)                                                                                         \
    const QByteArray var = sampleBytes(name);                                                                          \
    if (var.isEmpty())                                                                                                 \
    GTEST_SKIP() << samplesAbsent(name)

struct Summary {
    int count = 0;
    QMap<std::uint32_t, int> byLayout; // compression << 16 | palette kind | pixel format
};

// Inspects and decodes every texture; decoding must give the inspected size.
Summary inspectAll(const BlockList& list)
{
    Summary s;
    for (const AssetBlock& block : list.blocks) {
        SCOPED_TRACE(block.name.toStdString());
        const TextureNativeInfo info = inspectTextureNative(block.data);
        const QImage image = textureToImage(block.data);
        EXPECT_EQ(image.size(), QSize(info.width, info.height));
        ++s.count;
        // The three parts use separate bits: DXT3 with format 0x0300 and no palette is counted
        // under 0x30300.
        ++s.byLayout[std::uint32_t(info.compression) << 16 | info.paletteKind | info.pixelFormat];
    }
    return s;
}

TEST(SampleTextures, ViceCityGeneric)
{
    LOAD_SAMPLE(bytes, "revcgf_generic.txd");
    const BlockList list = splitPackage(bytes);
    const Summary s = inspectAll(list);
    EXPECT_EQ(s.count, 35);
    EXPECT_GT(s.byLayout.value(1 << 16 | 0x0200), 0);
    EXPECT_GT(s.byLayout.value(3 << 16 | 0x0300), 0);
    EXPECT_GT(s.byLayout.value(5 << 16 | 0x0300), 0);
    EXPECT_GT(s.byLayout.value(0x0500), 0);

    // Both ways and back: pixels and levels survive, only declarations change.
    const BlockList sa = convertDictionary(list, TargetPlatform::SanAndreas);
    // Written out and split again first, so the way back starts from bytes as a saved file would
    // hold them.
    const BlockList vc = convertDictionary(splitPackage(serialisePackage(sa)), TargetPlatform::ViceCity);
    // Asserted because the loop indexes 35 blocks.
    ASSERT_EQ(vc.blocks.size(), 35);
    for (int i = 0; i < 35; ++i) {
        SCOPED_TRACE(list.blocks[i].name.toStdString());
        // Byte 24 is the low byte of the platform: it follows the native's 12-byte header and the
        // struct's.
        EXPECT_EQ(sa.blocks[i].data[24], 9);
        const TextureNativeInfo before = inspectTextureNative(list.blocks[i].data);
        const TextureNativeInfo after = inspectTextureNative(vc.blocks[i].data);
        // The first 88 bytes are the fixed part, where declarations may change; palette and levels
        // follow and must be identical.
        EXPECT_EQ(after.structBytes.mid(88), before.structBytes.mid(88));
        EXPECT_EQ(after.pixelFormat, before.pixelFormat);
        EXPECT_EQ(textureToImage(vc.blocks[i].data), textureToImage(list.blocks[i].data));
    }
}

TEST(SampleTextures, SanAndreasDxtMatchesAnotherDecoder)
{
    LOAD_SAMPLE(bytes, "rwparserng_dxtDecoding.txd");
    LOAD_SAMPLE(json, "rwparserng_dxtDecoding.dxt-js.json");
    const QJsonObject reference = QJsonDocument::fromJson(json).object();
    const BlockList list = splitPackage(bytes);
    ASSERT_EQ(list.blocks.size(), 3);
    EXPECT_EQ(inspectAll(list).count, 3);
    for (const AssetBlock& block : list.blocks) {
        SCOPED_TRACE(block.name.toStdString());
        // Looked up by texture name: four numbers for each pixel, row by row. Pixel (1, 2) is i =
        // 129 and starts at number 516.
        const QJsonArray rgba = reference.value(block.name).toArray();
        const QImage image = textureToImage(block.data);
        ASSERT_EQ(image.size(), QSize(64, 64));
        ASSERT_EQ(rgba.size(), 64 * 64 * 4);
        int worst = 0;
        for (int i = 0; i < 64 * 64; ++i) {
            const QRgb p = image.pixel(i % 64, i / 64);
            const int ours[4] = {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(ours[c] - rgba[4 * i + c].toInt()));
        }
        // Decoders may round differently: a third of 172.7 is cut to 172 here and could be 173
        // elsewhere.
        EXPECT_LE(worst, 2);
    }
}

TEST(SampleTextures, OlderEnginePalettes)
{
    LOAD_SAMPLE(bytes, "ucl_particle.txd");
    const BlockList list = splitPackage(bytes);
    const Summary s = inspectAll(list);
    EXPECT_EQ(s.count, 101);
    EXPECT_GT(s.byLayout.value(0x2000 | 0x0500), 0);
    // Four-bit palettes may come with either 32-bit format, so the two counts are added.
    EXPECT_GT(s.byLayout.value(0x4000 | 0x0500) + s.byLayout.value(0x4000 | 0x0600), 0);
    EXPECT_GT(s.byLayout.value(0x0500), 0);
    EXPECT_GT(s.byLayout.value(0x0100), 0);
    EXPECT_EQ(convertDictionary(list, TargetPlatform::SanAndreas).blocks.size(), 101);
}

TEST(SampleTextures, ViceCityPedPalette)
{
    LOAD_SAMPLE(bytes, "ics_player3.txd");
    const BlockList list = splitPackage(bytes);
    ASSERT_EQ(list.blocks.size(), 1);
    const TextureNativeInfo info = inspectTextureNative(list.blocks[0].data);
    EXPECT_EQ(info.platform, 8u);
    EXPECT_EQ(info.paletteKind, 0x2000u);
    EXPECT_EQ(info.pixelFormat, 0x0600u);
    EXPECT_EQ(textureToImage(list.blocks[0].data).size(), QSize(512, 512));
}

} // namespace
