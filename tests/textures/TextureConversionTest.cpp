/*
 * Converts single textures and whole dictionaries between the two platforms and compares the
 * result byte for byte with an expected one, or checks the refusal. Helpers build a source as
 * NativeFields, rewritten() derives the expected fields from that same value, and
 * textureNativeChunk() serialises both sides. The dictionary tests wrap such chunks with
 * dictionaryChunk(), split them into a BlockList, convert that and serialise it again. Texture
 * names in errors, progress counts and cancelling are covered there too.
 */
#include "textures/TextureConversion.h"

#include "archive/Package.h"
#include "support/ByteBuilder.h"
#include "support/RecordingProgress.h"
#include "support/TxdFixtures.h"
#include "tests/textures/TextureTesting.h"

#include <gtest/gtest.h>

namespace {

constexpr auto VC = TargetPlatform::ViceCity;
constexpr auto SA = TargetPlatform::SanAndreas;

// Takes the fields by value, so the edit touches a copy and the fixture passed in can be reused by
// other rows.
template <typename Edit> NativeFields with(NativeFields f, Edit edit)
{
    edit(f);
    return f;
}

// Source natives carry a plugin, a mask name and an old stamp, none of which may survive
// except the mask name.
NativeFields source(std::uint32_t platform)
{
    NativeFields f;
    f.platform = platform;
    f.name = "grass";
    f.maskName = "grassm";
    f.filterAddressing = 0x2306;
    f.extension = ByteBuilder().chunk(0x253F2F3, 0x0C02FFFF, "plugin");
    f.stamp = platform == 9 ? 0x1803FFFF : 0x0C02FFFF;
    return f;
}

// Level 0 is 4 x 4 and the next two would be 2 x 2 and 1 x 1, each still one DXT block, so one
// blockBytes fits them all: 8 for DXT1, 16 for DXT3 and DXT5.
NativeFields dxt(std::uint32_t platform, std::uint32_t rasterFormat, std::uint32_t alphaOrFormat, std::uint8_t last,
                 int blockBytes, int levels)
{
    NativeFields f = source(platform);
    f.rasterFormat = rasterFormat;
    f.alphaOrFormat = alphaOrFormat;
    f.compressionOrFlags = last;
    // Stored as 0 so that the 16 in the expected results has to be written by the conversion and
    // cannot be copied through.
    f.depth = 0;
    f.width = 4;
    f.height = 4;
    f.levels = {QByteArray(blockBytes, '\x5a')};
    for (int i = 1; i < levels; ++i)
        f.levels.append(QByteArray(blockBytes, char(i)));
    return f;
}

// Makes a 2 x 2 level and, when levels is above 1, one 1 x 1 level after it; a larger count adds
// no more. Level bytes follow from depth, so a depth that is wrong for the format still comes with
// levels that match it: depth 16 gives 8 and 2 bytes.
NativeFields plain(std::uint32_t platform, std::uint32_t rasterFormat, std::uint32_t alphaOrFormat, std::uint8_t depth,
                   int levels = 1)
{
    NativeFields f = source(platform);
    f.rasterFormat = rasterFormat;
    f.alphaOrFormat = alphaOrFormat;
    f.depth = depth;
    f.width = 2;
    f.height = 2;
    f.levels = {QByteArray(4 * (depth / 8), '\x33')};
    if (levels > 1)
        f.levels.append(QByteArray(depth / 8, '\x44'));
    return f;
}

NativeFields palette8(std::uint32_t platform, std::uint32_t rasterFormat, std::uint32_t alphaOrFormat,
                      std::uint8_t last, int levels)
{
    NativeFields f = plain(platform, rasterFormat, alphaOrFormat, 8, levels);
    f.compressionOrFlags = last;
    f.palette = QByteArray(1024, '\x21');
    return f;
}

// What conversion must write: the source with new declarations, target stamps, no plugin.
NativeFields rewritten(NativeFields f, TargetPlatform t, std::uint32_t rasterFormat, std::uint32_t alphaOrFormat,
                       std::uint8_t depth, std::uint8_t last)
{
    // Relies on the enum values being 0 for ViceCity and 1 for SanAndreas, which gives platform 8
    // or 9.
    f.platform = 8 + std::uint32_t(t);
    f.rasterFormat = rasterFormat;
    f.alphaOrFormat = alphaOrFormat;
    f.depth = depth;
    f.compressionOrFlags = last;
    f.stamp = t == VC ? 0x1003FFFF : 0x1803FFFF;
    f.extension.clear();
    return f;
}

const std::uint32_t DXT1 = fourCc('1'), DXT3 = fourCc('3'), DXT5 = fourCc('5');

TEST(ConvertTextureNative, RewritesDeclarations)
{
    // The last byte differs by platform: on 9 it holds flags, 8 for compressed plus 1 for alpha,
    // while on 8 it is the DXT digit itself. Likewise alphaOrFormat is a format code on 9 and an
    // alpha switch on 8.
    const NativeFields saDxt1 = dxt(9, 0x0200, DXT1, 8, 8, 1);
    const NativeFields saDxt1Mips = dxt(9, 0x1200, DXT1, 8, 8, 2);
    const NativeFields vcDxt3Alpha = dxt(8, 0x0300, 1, 3, 16, 1);
    const NativeFields vcDxt3 = dxt(8, 0x8300, 0, 3, 16, 2);
    const NativeFields saDxt5 = dxt(9, 0x9300, DXT5, 9, 16, 1);
    const NativeFields vcDxt1Alpha = dxt(8, 0x0100, 1, 1, 8, 1);
    const NativeFields vcPalette = palette8(8, 0x2600, 1, 0, 1);
    const NativeFields vcPaletteMips = palette8(8, 0x2600, 1, 0, 2);
    const NativeFields saPalette = palette8(9, 0x2500, 41, 0, 1);
    const NativeFields vc8888 = plain(8, 0x0500, 1, 32);
    const NativeFields vc888 = plain(8, 0x0600, 0, 32);
    const NativeFields vcFlagsOnOneLevel = plain(8, 0x9500, 0, 32);
    const NativeFields vcLum = plain(8, 0x0400, 0, 8);
    const NativeFields vc565Mips = plain(8, 0x0200, 0, 16, 2);
    const NativeFields vcNoFormat = plain(8, 0x0000, 0, 32);
    const NativeFields sa1555 = with(plain(9, 0x0100, 25, 16), [](auto& f) { f.compressionOrFlags = 1; });
    const NativeFields sa555 = plain(9, 0x0A00, 24, 16);
    const NativeFields sa4444 = plain(9, 0x0300, 26, 16);

    // The pixel format of DXT and palette textures is settled again from alpha, so the SA palette
    // 0x2500 without the alpha flag becomes 0x2600. Bit 0x8000 is written when there is more than
    // one level and 0x1000 is dropped: 0x1200 with two levels becomes 0x8200, and 0x9300 with one
    // becomes 0x0300. The third row starts from the result of the first, so the two together make
    // a round trip.
    const struct {
        const char* name;
        NativeFields from;
        TargetPlatform to;
        NativeFields expected;
    } cases[] = {
        {"SA DXT1 opaque to VC", saDxt1, VC, rewritten(saDxt1, VC, 0x0200, 0, 16, 1)},
        {"SA DXT1 with levels to VC", saDxt1Mips, VC, rewritten(saDxt1Mips, VC, 0x8200, 0, 16, 1)},
        {"VC DXT1 opaque back to SA", rewritten(saDxt1, VC, 0x0200, 0, 16, 1), SA, rewritten(saDxt1, SA, 0x0200, DXT1, 16, 8)},
        {"VC DXT1 alpha to SA", vcDxt1Alpha, SA, rewritten(vcDxt1Alpha, SA, 0x0100, DXT1, 16, 9)},
        {"VC DXT3 alpha to SA", vcDxt3Alpha, SA, rewritten(vcDxt3Alpha, SA, 0x0300, DXT3, 16, 9)},
        {"VC DXT3 with levels to SA", vcDxt3, SA, rewritten(vcDxt3, SA, 0x8300, DXT3, 16, 8)},
        {"SA DXT5 to VC", saDxt5, VC, rewritten(saDxt5, VC, 0x0300, 1, 16, 5)},
        {"VC palette with alpha to SA", vcPalette, SA, rewritten(vcPalette, SA, 0x2500, 41, 8, 1)},
        {"VC palette with levels to SA", vcPaletteMips, SA, rewritten(vcPaletteMips, SA, 0xA500, 41, 8, 1)},
        {"SA palette to VC", saPalette, VC, rewritten(saPalette, VC, 0x2600, 0, 8, 0)},
        {"VC 8888 to SA", vc8888, SA, rewritten(vc8888, SA, 0x0500, 21, 32, 1)},
        {"VC 888 to SA", vc888, SA, rewritten(vc888, SA, 0x0600, 22, 32, 0)},
        {"one level loses the level and automatic flags", vcFlagsOnOneLevel, SA,
         rewritten(vcFlagsOnOneLevel, SA, 0x0500, 21, 32, 0)},
        {"VC LUM8 to SA", vcLum, SA, rewritten(vcLum, SA, 0x0400, 50, 8, 0)},
        {"VC 565 with levels to SA", vc565Mips, SA, rewritten(vc565Mips, SA, 0x8200, 23, 16, 0)},
        {"VC without pixel format to VC", vcNoFormat, VC, rewritten(vcNoFormat, VC, 0, 0, 32, 0)},
        {"SA 1555 with alpha to VC", sa1555, VC, rewritten(sa1555, VC, 0x0100, 1, 16, 0)},
        {"SA 555 to VC", sa555, VC, rewritten(sa555, VC, 0x0A00, 0, 16, 0)},
        {"SA 4444 to SA normalises", sa4444, SA, rewritten(sa4444, SA, 0x0300, 26, 16, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AssetBlock converted = convertTextureNative({"grass", textureNativeChunk(c.from)}, c.to);
        EXPECT_EQ(converted.name, "grass");
        // Hex keeps a mismatch readable in the test output.
        EXPECT_EQ(converted.data.toHex(), textureNativeChunk(c.expected).toHex());
    }
}

TEST(ConvertTextureNative, Refusals)
{
    // Level sizes are broken by one byte each way: 2 x 2 at 32 bits needs 16 bytes and gets 15,
    // while its 1 x 1 level needs 4 and gets 5. The cube map row sets flag 2 beside the compressed
    // flag 8, giving 10.
    const struct {
        const char* name;
        NativeFields from;
        TargetPlatform to;
        std::string message;
    } cases[] = {
        {"no D3D9 code", plain(8, 0x0000, 0, 32), SA, "Unsupported raster layout for San Andreas"},
        {"8888 at depth 16", plain(8, 0x0500, 0, 16), SA, "Unexpected pixel depth"},
        {"LUM8 at depth 16", plain(8, 0x0400, 0, 16), SA, "Unexpected pixel depth"},
        {"565 at depth 32", plain(8, 0x0200, 0, 32), SA, "Unexpected pixel depth"},
        // The layout is refused before a bad level is found.
        {"layout before levels", with(plain(8, 0x0500, 0, 16), [](auto& f) { f.levels = {"abc"}; }), SA,
         "Unexpected pixel depth"},
        {"bad level to SA", with(plain(8, 0x0500, 0, 32), [](auto& f) { f.levels[0].chop(1); }), SA, "Invalid mip size"},
        {"bad level to VC", with(plain(8, 0x0500, 0, 32, 2), [](auto& f) { f.levels[1] += "x"; }), VC,
         "Invalid mip size"},
        {"bad DXT level", with(dxt(9, 0x0200, DXT1, 8, 8, 2), [](auto& f) { f.levels[1] += "x"; }), VC,
         "Invalid DXT mip size"},
        {"cube map", with(dxt(9, 0x0200, DXT1, 10, 8, 1), [](auto&) {}), VC, "Cube maps are unsupported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageOf([&] { convertTextureNative({"grass", textureNativeChunk(c.from)}, c.to); }), c.message);
    }
}

TEST(ConvertDictionary, EmptyDictionaryIsFortyBytes)
{
    for (const TargetPlatform t : {VC, SA}) {
        SCOPED_TRACE(int(t));
        const BlockList source = splitPackage(dictionaryChunk({}, 0, 0x0C02FFFF, "plugins"));
        const BlockList converted = convertDictionary(source, t);
        EXPECT_TRUE(converted.name.isEmpty());
        const QByteArray bytes = serialisePackage(converted);
        // Three 12-byte chunk headers (dictionary, struct, empty Extension) and a 4-byte struct
        // body make 40. The size field of the dictionary leaves out its own header, hence the 28
        // checked below.
        ASSERT_EQ(bytes.size(), 40);
        EXPECT_EQ(bytes.toHex(), dictionaryChunk({}, t == SA ? 2 : 0, t == SA ? 0x1803FFFF : 0x1003FFFF).toHex());
        EXPECT_EQ(bytes.mid(4, 4), ByteBuilder().u32(28).build());
    }
}

TEST(ConvertDictionary, ConvertsEveryTextureAndDropsPlugins)
{
    const NativeFields a = plain(8, 0x0500, 1, 32);
    const NativeFields b = with(dxt(8, 0x0200, 0, 1, 8, 1), [](auto& f) { f.name = "road"; });
    const BlockList source =
        splitPackage(dictionaryChunk({textureNativeChunk(a), textureNativeChunk(b)}, 0, 0x0C02FFFF, "plugins"));
    const QByteArray expected = dictionaryChunk({textureNativeChunk(rewritten(a, SA, 0x0500, 21, 32, 1)),
                                                 textureNativeChunk(rewritten(b, SA, 0x0200, DXT1, 16, 8))},
                                                2, 0x1803FFFF);
    const BlockList converted = convertDictionary(source, SA);
    ASSERT_EQ(converted.blocks.size(), 2);
    EXPECT_EQ(converted.blocks[1].name, "road");
    EXPECT_EQ(serialisePackage(converted).toHex(), expected.toHex());
}

TEST(ConvertDictionary, FailureNamesTheTexture)
{
    BlockList source = splitPackage(dictionaryChunk(
        {textureNativeChunk(plain(8, 0x0500, 1, 32)), textureNativeChunk(plain(8, 0x0000, 0, 32))}, 0, 0x0C02FFFF));
    // Renames the list entry but not the native, which still says grass, so the message shows
    // which name is used. The Latin-1 byte e9 must come out as UTF-8 c3 a9.
    source.blocks[1].name = QString::fromLatin1("caf\xe9");
    EXPECT_EQ(messageOf([&] { convertDictionary(source, SA); }),
              "caf\xc3\xa9 \xe2\x80\x94 Unsupported raster layout for San Andreas");
    // The same source passes for VC, since pixel format 0 is refused for want of a D3D9 code.
    EXPECT_EQ(convertDictionary(source, VC).blocks.size(), 2);

    // Neither a list of other assets nor a default-made empty list counts as a dictionary,
    // although an empty dictionary that went through splitPackage() converts.
    BlockList animations;
    animations.blocks.append(AssetBlock{"walk", "x"});
    EXPECT_EQ(messageOf([&] { convertDictionary(animations, VC); }), "Select a PC TXD");
    EXPECT_EQ(messageOf([&] { convertDictionary(BlockList{}, SA); }), "Select a PC TXD");
}

TEST(ConvertDictionary, CountsTexturesAndStopsBetweenThemWhenCancelled)
{
    const BlockList source = splitPackage(dictionaryChunk(
        {textureNativeChunk(plain(8, 0x0500, 1, 32)), textureNativeChunk(plain(8, 0x0500, 1, 32)),
         textureNativeChunk(plain(8, 0x0500, 1, 32))},
        0, 0x0C02FFFF));
    RecordingProgress all;
    EXPECT_EQ(convertDictionary(source, SA, all).blocks.size(), 3);
    ASSERT_EQ(all.names(), QStringList{"Converting textures"});
    EXPECT_EQ(all.steps[0].total, 3);
    EXPECT_EQ(all.steps[0].done, 3);
    EXPECT_EQ(all.steps[0].unit, ProgressUnit::Items);
    EXPECT_TRUE(all.steps[0].cancellable);

    // Stopped as it is, not as a failure of the texture it would have converted next.
    RecordingProgress stopped;
    // Asks for the stop once one of the three textures is counted; Cancelled must get out with its
    // own type, without the texture name that other failures gain.
    stopped.cancelAt = {"Converting textures", 1};
    EXPECT_THROW(convertDictionary(source, SA, stopped), Cancelled);
    EXPECT_EQ(stopped.steps[0].done, 1);
}

} // namespace
