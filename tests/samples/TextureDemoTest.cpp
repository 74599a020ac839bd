/*
 * Checks the demo texture dictionaries of both games: the layout of each texture, its decoding to
 * an image, and the conversion to either platform. Each dictionary is split into blocks, and each
 * block is inspected and decoded on its own. The second test covers a 24-bit texture, which can be
 * shown but makes the conversion throw.
 */
#include "samples/DemoAssets.h"

#include "DemoEntries.h"

#include "archive/Package.h"
#include "textures/TextureConversion.h"
#include "textures/TextureImage.h"
#include "textures/TextureNative.h"

#include <gtest/gtest.h>

namespace {

// What inspection reports about a native's layout.
struct Layout {
    int compression;
    std::uint32_t palette;
    std::uint32_t pixelFormat;
    bool hasAlpha;
};

bool operator==(const Layout& a, const Layout& b)
{
    return a.compression == b.compression && a.palette == b.palette && a.pixelFormat == b.pixelFormat &&
           a.hasAlpha == b.hasAlpha;
}

TEST(DemoTextures, EveryLayoutInBothGames)
{
    // In stored order, as the blocks are compared with it by index. Both games share the table;
    // only the platform number differs.
    const QList<std::pair<QString, Layout>> expected = {
        {"dxt1", {1, 0, 0x0200, false}},           {"dxt1_alpha", {1, 0, 0x0100, true}},
        {"dxt3", {3, 0, 0x0300, true}},            {"dxt5", {5, 0, 0x0300, true}},
        {"palette8", {0, 0x2000, 0x0500, true}},   {"palette4_padded", {0, 0x4000, 0x0600, false}},
        {"lum8_packed", {0, 0, 0x0400, false}},    {"c565", {0, 0, 0x0200, false}},
        {"c565_padded", {0, 0, 0x0200, false}},    {"c4444", {0, 0, 0x0300, true}},
        {"c1555", {0, 0, 0x0100, true}},           {"c555", {0, 0, 0x0A00, false}},
        {"c888", {0, 0, 0x0600, false}},           {"c8888_imported", {0, 0, 0x0500, true}},
    };
    for (const DemoGame game : {DemoGame::ViceCity, DemoGame::SanAndreas}) {
        SCOPED_TRACE(int(game));
        const BlockList list = splitPackage(entryData(demoEntries(game), "textures.txd"));
        ASSERT_EQ(list.blocks.size(), expected.size());
        EXPECT_EQ(std::uint8_t(list.leading[26]), game == DemoGame::SanAndreas ? 2 : 0);
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const AssetBlock& block = list.blocks[i];
            SCOPED_TRACE(block.name.toStdString());
            EXPECT_EQ(block.name, expected[i].first);
            const TextureNativeInfo info = inspectTextureNative(block.data);
            EXPECT_EQ(info.platform, game == DemoGame::SanAndreas ? 9u : 8u);
            // The extra parentheses keep the commas between the braces from splitting the macro's
            // argument.
            EXPECT_TRUE((Layout{info.compression, info.paletteKind, info.pixelFormat, info.hasAlpha} ==
                         expected[i].second));
            const QImage image = textureToImage(block.data);
            EXPECT_EQ(image.size(), QSize(info.width, info.height));
        }
        // The padded and packed names tell the truth about level 0's rows.
        const auto levelSize = [&](const char* name) {
            for (const AssetBlock& b : list.blocks)
                if (b.name == name) {
                    const TextureNativeInfo info = inspectTextureNative(b.data);
                    // The palette lies between the first 88 bytes and level 0's size, so its
                    // length moves the place to read: 1024 bytes for kind 0x2000, 128 for any
                    // other palette, 0 without one.
                    const int paletteBytes = info.paletteKind == 0x2000 ? 1024 : info.paletteKind ? 128 : 0;
                    // Only the low two bytes of the little-endian size are read, enough for these
                    // small levels: 68 * 33 = 2244 is stored as 0xC4 0x08, and 196 + 8 * 256 gives
                    // 2244 again.
                    return int(quint8(info.structBytes[88 + paletteBytes]) | quint8(info.structBytes[89 + paletteBytes]) << 8);
                }
            // No level has this size, so a missing name fails the comparison.
            return -1;
        };
        EXPECT_EQ(levelSize("c565_padded"), 68 * 33);
        EXPECT_EQ(levelSize("palette4_padded"), 32 * 30);
        EXPECT_EQ(levelSize("lum8_packed"), 30 * 20);
        // The targets include the dictionary's own platform; no block may be lost either way.
        for (const TargetPlatform t : {TargetPlatform::ViceCity, TargetPlatform::SanAndreas})
            EXPECT_EQ(convertDictionary(list, t).blocks.size(), expected.size());
    }
}

TEST(DemoTextures, TwentyFourBitsShowButDoNotConvert)
{
    const BlockList list = splitPackage(entryData(demoEntries(DemoGame::ViceCity), "rgb24.txd"));
    ASSERT_EQ(list.blocks.size(), 1);
    EXPECT_EQ(textureToImage(list.blocks[0].data).size(), QSize(45, 30));
    try {
        convertDictionary(list, TargetPlatform::SanAndreas);
        // Reached only if nothing was thrown.
        ADD_FAILURE() << "converted";
    } catch (const std::runtime_error& e) {
        // The message names the texture, then gives the reason; the escaped bytes are a dash in
        // UTF-8.
        EXPECT_STREQ(e.what(), "c888_24bit \xe2\x80\x94 Unsupported pixel depth");
    }
    // Only the Vice City entries have this dictionary, and entryData gives empty bytes for a name
    // it can't find.
    EXPECT_TRUE(entryData(demoEntries(DemoGame::SanAndreas), "rgb24.txd").isEmpty());
}

} // namespace
