/*
 * Imports images into a dictionary, as new textures or as replacements, and checks the resulting
 * block. Each test builds a dictionary, splits it into a BlockList and calls importImage() with an
 * index, where -1 adds a texture and 1 replaces the second one. Expected blocks come from
 * imported(), which describes the two-pixel image as stored for either platform.
 */
#include "textures/TextureImport.h"

#include "archive/Package.h"
#include "support/ByteBuilder.h"
#include "support/TxdFixtures.h"
#include "tests/textures/TextureTesting.h"
#include "textures/TextureImage.h"

#include <gtest/gtest.h>

namespace {

// 2 x 1: half-transparent and opaque; stored as B, G, R, A.
QImage twoPixels()
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, 0x80102030);
    image.setPixel(1, 0, 0xFF405060);
    return image;
}
const QByteArray TwoPixelsStored = ByteBuilder().bytes({0x30, 0x20, 0x10, 0x80, 0x60, 0x50, 0x40, 0xFF});

// The expected native for twoPixels(): one uncompressed 32-bit level with alpha. Platform 8 marks
// alpha with alphaOrFormat 1, while platform 9 stores format 21 there and puts the alpha flag in
// the last byte.
NativeFields imported(std::uint32_t platform, std::uint32_t stamp)
{
    NativeFields f;
    f.platform = platform;
    f.filterAddressing = 0x1102;
    f.name = "new";
    f.rasterFormat = 0x0500;
    f.alphaOrFormat = platform == 8 ? 1 : 21;
    f.compressionOrFlags = platform == 8 ? 0 : 1;
    f.width = 2;
    f.height = 1;
    f.depth = 32;
    f.levels = {TwoPixelsStored};
    f.stamp = stamp;
    return f;
}

NativeFields existing(std::uint32_t platform)
{
    NativeFields f;
    f.platform = platform;
    f.name = "old";
    return f;
}

TEST(ImportImage, NewTextureTakesThePlatformOfTheDictionary)
{
    // With textures present, the first one decides the platform, whatever the device field says.
    // In an empty dictionary the device field decides, 2 meaning platform 9, and the stamp has no
    // say: device 0 with stamp 0x1803FFFF still gives 8. The stamp itself is copied from the
    // dictionary in each row.
    const struct {
        const char* name;
        QByteArray dictionary;
        NativeFields expected;
    } cases[] = {
        {"empty SA dictionary", dictionaryChunk({}, 2, 0x1803FFFF), imported(9, 0x1803FFFF)},
        {"empty VC dictionary", dictionaryChunk({}, 0, 0x1003FFFF), imported(8, 0x1003FFFF)},
        {"empty dictionary with a new stamp but device 0", dictionaryChunk({}, 0, 0x1803FFFF), imported(8, 0x1803FFFF)},
        {"first texture is D3D9 in a VC dictionary",
         dictionaryChunk({textureNativeChunk(existing(9)), textureNativeChunk(existing(8))}, 0, 0x1003FFFF),
         imported(9, 0x1003FFFF)},
        {"first texture is D3D8 in a device-2 dictionary", dictionaryChunk({textureNativeChunk(existing(8))}, 2, 0x1803FFFF),
         imported(8, 0x1803FFFF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AssetBlock block = importImage(splitPackage(c.dictionary), "new", twoPixels(), -1);
        EXPECT_EQ(block.name, "new");
        EXPECT_EQ(block.data.toHex(), textureNativeChunk(c.expected).toHex());
    }
}

TEST(ImportImage, LongNameIsCutInTheStructOnly)
{
    const QString name = QString::fromLatin1("\xe9") + QString(39, 'n');
    const AssetBlock block = importImage(splitPackage(dictionaryChunk({})), name, twoPixels(), -1);
    EXPECT_EQ(block.name, name);
    // The name field follows two 12-byte chunk headers and two 4-byte fields, so it starts at 32.
    // A name of 40 characters fills all 32 bytes, leaving no terminating zero, and is stored as
    // Latin-1.
    EXPECT_EQ(block.data.mid(32, 32), QByteArray("\xe9") + QByteArray(31, 'n'));
}

TEST(ImportImage, ReplacementKeepsHeaderFieldsAndPlugins)
{
    // Size, depth, format and level count all differ from the new image, so a stale value left
    // over from the old texture would show.
    NativeFields old = existing(9);
    old.filterAddressing = 0x3306;
    old.maskName = "oldm";
    old.alphaOrFormat = fourCc('5');
    old.compressionOrFlags = 9;
    old.width = old.height = 8;
    old.depth = 16;
    old.levels = {QByteArray(64, '\x77'), QByteArray(16, '\x66')};
    old.extension = ByteBuilder().chunk(0x253F2F3, 0x1803FFFF, "plugin");
    old.stamp = 0x1803FFFF;
    // The first texture is platform 8, so the rule for new textures would give 8; the replacement
    // must stay on 9 like the texture it replaces.
    const BlockList list = splitPackage(dictionaryChunk({textureNativeChunk(existing(8)), textureNativeChunk(old)}, 2,
                                                        0x1003FFFF));

    NativeFields expected = imported(9, 0x1003FFFF);
    expected.filterAddressing = 0x3306;
    // The struct keeps the old name even though the call passes "renamed", which goes to the block
    // alone.
    expected.name = "old";
    expected.maskName = "oldm";
    // The old Extension keeps its own stamp; the new chunks take the dictionary's.
    const QByteArray expectedBlock =
        ByteBuilder()
            .chunk(0x15, 0x1003FFFF,
                   ByteBuilder().chunk(0x01, 0x1003FFFF, nativeStructBody(expected)).chunk(0x03, 0x1803FFFF, old.extension))
            .build();
    const AssetBlock block = importImage(list, "renamed", twoPixels(), 1);
    EXPECT_EQ(block.name, "renamed");
    EXPECT_EQ(block.data.toHex().toStdString(), expectedBlock.toHex().toStdString());

    BlockList broken = list;
    // Without its outer 12-byte header the block starts with the struct chunk, which is the wrong
    // type. The cut to 30 bytes further down keeps the right type but ends inside the struct.
    broken.blocks[1].data = broken.blocks[1].data.mid(12);
    EXPECT_EQ(messageOf([&] { importImage(broken, "x", twoPixels(), 1); }), "Unexpected RenderWare chunk");
    broken.blocks[1].data = list.blocks[1].data.left(30);
    EXPECT_EQ(messageOf([&] { importImage(broken, "x", twoPixels(), 1); }), "Invalid or truncated asset");
}

TEST(ImportImage, ImagesWithoutAlphaOrWithAPaletteBecomeOpaqueArgb)
{
    QImage rgb(1, 1, QImage::Format_RGB888);
    rgb.setPixel(0, 0, qRgb(1, 2, 3));
    QImage indexed(1, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(9, 8, 7)});
    indexed.setPixel(0, 0, 0);
    const BlockList list = splitPackage(dictionaryChunk({}));
    // The last 12 bytes are the header of an empty Extension; the 4 before them are the single
    // pixel, blue first, with alpha filled in as 255.
    EXPECT_EQ(importImage(list, "a", rgb, -1).data.chopped(12).right(4), ByteBuilder().bytes({3, 2, 1, 255}).build());
    EXPECT_EQ(importImage(list, "a", indexed, -1).data.chopped(12).right(4), ByteBuilder().bytes({7, 8, 9, 255}).build());
}

TEST(ImportImage, DecodesBackToTheImage)
{
    QImage image(5, 3, QImage::Format_ARGB32);
    // Alpha runs from 40 to 46, low enough that storing colours multiplied by alpha would lose
    // precision and break the exact comparison.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y, qRgba(x * 50, y * 80, 7, 40 + x + y));
    for (const std::uint16_t device : {0, 2}) {
        SCOPED_TRACE(device);
        const AssetBlock block = importImage(splitPackage(dictionaryChunk({}, device)), "t", image, -1);
        EXPECT_EQ(textureToImage(block.data), image);
    }
}

TEST(ImportImage, SizeLimits)
{
    const BlockList list = splitPackage(dictionaryChunk({}));
    // The pixels are left unset, as the checks look at sizes alone: 4096 x 4096 x 4 is 67108864
    // bytes. That number is stored right after the 88-byte fixed part of the struct.
    const AssetBlock largest = importImage(list, "big", QImage(4096, 4096, QImage::Format_ARGB32), -1);
    EXPECT_EQ(largest.data.mid(12 + 12 + 88, 4), ByteBuilder().u32(67108864).build());
    EXPECT_EQ(largest.data.size(), 12 + 12 + 92 + 67108864 + 12);
    // Each side has its own limit, so 4097 x 1 is refused despite its few pixels, and a null image
    // gets the same message.
    for (const QImage& refused : {QImage(4097, 1, QImage::Format_ARGB32), QImage(1, 4097, QImage::Format_RGB32), QImage()}) {
        EXPECT_EQ(messageOf([&] { importImage(list, "x", refused, -1); }), "Choose a valid image up to 4096 x 4096");
    }
}

} // namespace
