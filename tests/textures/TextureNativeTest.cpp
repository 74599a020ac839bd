/*
 * Feeds hand-built texture chunks to inspectTextureNative() and checks the normalised description
 * it returns or the message it refuses with. Small builders make NativeFields for each storage
 * style, with() adjusts single fields, and textureNativeChunk() turns them into bytes. Much of the
 * refusal table pins the order of the checks, because a block with two faults must report the
 * earlier one. The last tests cover the raw bytes handed back and the callback that runs before
 * levels are read.
 */
#include "textures/TextureNative.h"

#include "support/ByteBuilder.h"
#include "support/TxdFixtures.h"
#include "tests/textures/TextureTesting.h"

#include <gtest/gtest.h>

namespace {

// Level bytes are given by the caller and not derived from the size, so a test can pass levels
// that do not fit. Fields not set here keep the NativeFields defaults, which these tests treat as
// platform 8 with raster format 0x0500.
NativeFields sized(std::uint16_t w, std::uint16_t h, std::uint8_t depth, QList<QByteArray> levels)
{
    NativeFields f;
    f.width = w;
    f.height = h;
    f.depth = depth;
    f.levels = std::move(levels);
    return f;
}

// Depth is stored as 0 and the raster format is left at its default, so the 16 and the DXT pixel
// format expected by the tests must come from the format code and flags. In flags, 8 is
// compressed, 1 alpha and 2 cube map.
NativeFields saDxt(char digit, std::uint8_t flags, std::uint16_t w, std::uint16_t h, int levelBytes)
{
    NativeFields f = sized(w, h, 0, {QByteArray(levelBytes, '\0')});
    f.platform = 9;
    f.alphaOrFormat = fourCc(digit);
    f.compressionOrFlags = flags;
    return f;
}

// On platform 8 the DXT digit sits directly in the last byte, with no format code beside it.
NativeFields vcDxt(std::uint8_t compression, std::uint16_t w, std::uint16_t h, int levelBytes)
{
    NativeFields f = sized(w, h, 16, {QByteArray(levelBytes, '\0')});
    f.compressionOrFlags = compression;
    return f;
}

// Kind 0x2000 carries 256 entries of 4 bytes and kind 0x4000 carries 32. Both use one byte per
// pixel here, so a 2 x 2 level is 4 bytes. The raster format says 0x0500 whether or not there is
// alpha.
NativeFields palette(std::uint32_t kind, std::uint32_t platform, std::uint32_t format, std::uint8_t depth)
{
    NativeFields f = sized(2, 2, depth, {QByteArray(4, '\0')});
    f.platform = platform;
    f.rasterFormat = kind | 0x0500;
    f.alphaOrFormat = format;
    f.palette = QByteArray(kind == 0x2000 ? 1024 : 128, '\x11');
    return f;
}

// Takes bytesPerPixel apart from depth, so the level size is stated on its own and never worked
// out from a depth that a test sets wrong on purpose.
NativeFields sa(std::uint32_t format, std::uint8_t depth, int bytesPerPixel)
{
    NativeFields f = sized(2, 1, depth, {QByteArray(2 * bytesPerPixel, '\0')});
    f.platform = 9;
    f.alphaOrFormat = format;
    return f;
}

// 256 x 1 down to 1 x 1 is nine levels of 32-bit pixels.
QList<QByteArray> chain256(int count)
{
    QList<QByteArray> levels;
    // Width is held at 1, so a count of 10 adds a second 1 x 1 level, which the refusal table uses
    // as one level too many.
    for (int i = 0, w = 256; i < count; ++i, w = std::max(1, w / 2))
        levels.append(QByteArray(4 * w, '\0'));
    return levels;
}

template <typename Edit> NativeFields with(NativeFields f, Edit edit)
{
    edit(f);
    return f;
}

TEST(InspectTextureNative, AcceptsAndNormalises)
{
    // Palettes report 0x0500 with alpha and 0x0600 without, whatever was stored, and DXT1 reports
    // 0x0100 or 0x0200 in the same way. Raster format 0x1A00 loses its flag bit and becomes
    // 0x0A00. Rows may be packed or padded to 4 bytes: 3 pixels of 16 bits take 6 or 8 bytes, so
    // two rows are 12 or 16. DXT sizes round up to whole blocks, so 1 x 1 needs one, and 8192 x 1
    // needs 2048 blocks of 8 bytes.
    const struct {
        const char* name;
        NativeFields native;
        std::uint32_t pixelFormat;
        std::uint32_t paletteKind;
        int compression;
        int depth;
        bool hasAlpha;
    } cases[] = {
        {"VC 8888", with(NativeFields{}, [](auto& f) { f.alphaOrFormat = 1; }), 0x0500, 0, 0, 32, true},
        {"VC raster format read as is", with(NativeFields{}, [](auto& f) { f.rasterFormat = 0x1A00; }), 0x0A00, 0, 0,
         32, false},
        {"VC pixel format 0", with(NativeFields{}, [](auto& f) { f.rasterFormat = 0; }), 0, 0, 0, 32, false},
        {"SA DXT1 opaque, stored depth ignored", saDxt('1', 8, 4, 4, 8), 0x0200, 0, 1, 16, false},
        {"SA DXT1 alpha", saDxt('1', 9, 4, 4, 8), 0x0100, 0, 1, 16, true},
        {"SA DXT1 1x1 is one block", saDxt('1', 8, 1, 1, 8), 0x0200, 0, 1, 16, false},
        {"SA DXT5 2x2 is one block", saDxt('5', 9, 2, 2, 16), 0x0300, 0, 5, 16, true},
        {"VC DXT3", vcDxt(3, 8, 4, 32), 0x0300, 0, 3, 16, false},
        {"VC 8-bit palette with alpha", palette(0x2000, 8, 1, 8), 0x0500, 0x2000, 0, 8, true},
        {"VC 4-bit palette", palette(0x4000, 8, 0, 8), 0x0600, 0x4000, 0, 8, false},
        {"SA P8", palette(0x2000, 9, 41, 8), 0x0600, 0x2000, 0, 8, false},
        {"SA A8R8G8B8", sa(21, 32, 4), 0x0500, 0, 0, 32, false},
        {"SA X8R8G8B8", sa(22, 32, 4), 0x0600, 0, 0, 32, false},
        {"SA R5G6B5", sa(23, 16, 2), 0x0200, 0, 0, 16, false},
        {"SA X1R5G5B5", sa(24, 16, 2), 0x0A00, 0, 0, 16, false},
        {"SA A1R5G5B5", sa(25, 16, 2), 0x0100, 0, 0, 16, false},
        {"SA A4R4G4B4", sa(26, 16, 2), 0x0300, 0, 0, 16, false},
        {"SA L8", sa(50, 8, 1), 0x0400, 0, 0, 8, false},
        {"3-wide 16-bit packed", sized(3, 2, 16, {QByteArray(12, '\0')}), 0x0500, 0, 0, 16, false},
        {"3-wide 16-bit padded", sized(3, 2, 16, {QByteArray(16, '\0')}), 0x0500, 0, 0, 16, false},
        {"3-wide 32-bit", sized(3, 2, 32, {QByteArray(24, '\0')}), 0x0500, 0, 0, 32, false},
        {"3-wide 8-bit padded", sized(3, 1, 8, {QByteArray(4, '\0')}), 0x0500, 0, 0, 8, false},
        {"256 x 1 with nine levels", with(sized(256, 1, 32, chain256(9)), [](auto&) {}), 0x0500, 0, 0, 32, false},
        {"largest width", saDxt('1', 8, 8192, 1, 2048 * 8), 0x0200, 0, 1, 16, false},
        {"largest height", saDxt('1', 8, 1, 8192, 2048 * 8), 0x0200, 0, 1, 16, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TextureNativeInfo info = inspectTextureNative(textureNativeChunk(c.native));
        // Platform, size and level count must come back as stored, so they are compared with the
        // source fields and have no column in the table.
        EXPECT_EQ(info.platform, c.native.platform);
        EXPECT_EQ(info.width, c.native.width);
        EXPECT_EQ(info.height, c.native.height);
        EXPECT_EQ(info.levelCount, c.native.levels.size());
        EXPECT_EQ(info.pixelFormat, c.pixelFormat);
        EXPECT_EQ(info.paletteKind, c.paletteKind);
        EXPECT_EQ(info.compression, c.compression);
        EXPECT_EQ(info.depth, c.depth);
        EXPECT_EQ(info.hasAlpha, c.hasAlpha);
    }
}

TEST(InspectTextureNative, KeepsStructAndExtensionBytes)
{
    NativeFields f;
    f.extension = ByteBuilder().chunk(0x253F2F3, 0x1003FFFF, "plugin");
    const TextureNativeInfo info = inspectTextureNative(textureNativeChunk(f));
    // The struct comes back without its chunk header, whereas the extension keeps its header and
    // stamp, so it can be written out again as it stands.
    EXPECT_EQ(info.structBytes, nativeStructBody(f));
    EXPECT_EQ(info.extensionBytes, ByteBuilder().chunk(0x03, 0x1003FFFF, f.extension).build());
}

TEST(InspectTextureNative, RefusesWithTheFirstFailingCheck)
{
    const NativeFields base;
    // One byte short of the 88-byte fixed part.
    const QByteArray cutStruct = ByteBuilder().chunk(0x15, 0, ByteBuilder().chunk(0x01, 0, nativeStructBody(base).left(87)));
    // Rows named "before" carry two faults and expect the message of the earlier check. A struct
    // holding nothing but platform 3 is refused for its platform, not for its length. Flags 10 is
    // compressed plus cube map. The character '/' comes just before '0', so it would give digit
    // -1. Three 16-bit pixels take 6 bytes, or 8 when padded, so 7 a row is refused. A 2 x 2 level
    // at 32 bits needs 16 bytes, so 12 fails.
    const struct {
        const char* name;
        QByteArray block;
        std::string message;
    } cases[] = {
        {"not a native", ByteBuilder().chunk(0x16, 0, ByteBuilder().chunk(0x01, 0, nativeStructBody(base))),
         "Unexpected RenderWare chunk"},
        {"native without struct", ByteBuilder().chunk(0x15, 0, ByteBuilder().chunk(0x03, 0, {})),
         "Unexpected RenderWare chunk"},
        {"native chunk cut", textureNativeChunk(base).chopped(1), "Invalid or truncated asset"},
        {"fixed part cut", cutStruct, "Invalid or truncated asset"},
        {"PS2 platform", textureNativeChunk(with(base, [](auto& f) { f.platform = 6; })), "Expected a PC texture"},
        {"platform checked before the fixed part",
         ByteBuilder().chunk(0x15, 0, ByteBuilder().chunk(0x01, 0, ByteBuilder().u32(3))), "Expected a PC texture"},
        {"width 0", textureNativeChunk(with(base, [](auto& f) { f.width = 0; })),
         "Invalid dimensions, mip count or raster type"},
        {"width 8193", textureNativeChunk(with(base, [](auto& f) { f.width = 8193; })),
         "Invalid dimensions, mip count or raster type"},
        {"height 8193", textureNativeChunk(with(base, [](auto& f) { f.height = 8193; })),
         "Invalid dimensions, mip count or raster type"},
        {"no levels", textureNativeChunk(with(base, [](auto& f) { f.levelCountOverride = 0; })),
         "Invalid dimensions, mip count or raster type"},
        {"raster type 5", textureNativeChunk(with(base, [](auto& f) { f.rasterType = 5; })),
         "Invalid dimensions, mip count or raster type"},
        {"dimensions before cube map",
         textureNativeChunk(with(saDxt('1', 2, 4, 4, 8), [](auto& f) { f.height = 0; })),
         "Invalid dimensions, mip count or raster type"},
        {"cube map", textureNativeChunk(saDxt('1', 10, 4, 4, 8)), "Cube maps are unsupported"},
        {"DXT0", textureNativeChunk(saDxt('0', 8, 4, 4, 8)), "Invalid DXT format"},
        {"DXT with a digit below '0'", textureNativeChunk(saDxt('/', 8, 4, 4, 8)), "Invalid DXT format"},
        {"both palette bits", textureNativeChunk(with(palette(0x2000, 8, 0, 8), [](auto& f) { f.rasterFormat |= 0x4000; })),
         "Invalid palette"},
        {"palette on DXT", textureNativeChunk(with(vcDxt(1, 4, 4, 8), [](auto& f) { f.rasterFormat = 0x2200; })),
         "Invalid palette"},
        {"VC DXT2", textureNativeChunk(vcDxt(2, 4, 4, 16)), "Only DXT1, DXT3 and DXT5 are supported"},
        {"SA DXT4", textureNativeChunk(saDxt('4', 8, 4, 4, 16)), "Only DXT1, DXT3 and DXT5 are supported"},
        {"palette of depth 16", textureNativeChunk(palette(0x2000, 8, 0, 16)), "Unsupported indexed format"},
        {"SA palette with format 21", textureNativeChunk(palette(0x2000, 9, 21, 8)), "Unsupported indexed format"},
        {"palette cut", textureNativeChunk(with(palette(0x2000, 8, 0, 8), [](auto& f) {
             // Leaves 1000 of the 1024 palette bytes and no level data after them, so reading the
             // palette runs past the end of the struct. The level count is forced to 1 because a
             // count of 0 would be refused by an earlier check.
             f.palette.resize(1000);
             f.levels.clear();
             f.levelCountOverride = 1;
         })),
         "Invalid or truncated asset"},
        {"SA format 20", textureNativeChunk(sa(20, 32, 4)), "Unsupported D3D9 format 20"},
        {"SA X8R8G8B8 at depth 16", textureNativeChunk(sa(22, 16, 2)), "Unexpected pixel depth"},
        {"SA L8 at depth 16", textureNativeChunk(sa(50, 16, 2)), "Unexpected pixel depth"},
        {"VC depth 24", textureNativeChunk(sized(1, 1, 24, {QByteArray(3, '\0')})), "Unsupported pixel depth"},
        {"VC depth 4", textureNativeChunk(sized(2, 1, 4, {QByteArray(1, '\0')})), "Unsupported pixel depth"},
        {"layout before levels", textureNativeChunk(with(sa(22, 16, 2), [](auto& f) { f.levels = {"x"}; })),
         "Unexpected pixel depth"},
        {"DXT1 level of DXT3 size", textureNativeChunk(saDxt('1', 8, 4, 4, 16)), "Invalid DXT mip size"},
        {"DXT5 1x1 level of 8 bytes", textureNativeChunk(saDxt('5', 8, 1, 1, 8)), "Invalid DXT mip size"},
        {"3-wide 16-bit of 7 bytes a row", textureNativeChunk(sized(3, 2, 16, {QByteArray(14, '\0')})),
         "Invalid mip size"},
        {"second level of the wrong size",
         textureNativeChunk(sized(4, 4, 32, {QByteArray(64, '\0'), QByteArray(12, '\0')})), "Invalid mip size"},
        {"level data cut", textureNativeChunk(with(base, [](auto& f) { f.levels = {}; f.levelCountOverride = 1; })),
         "Invalid or truncated asset"},
        {"level after 1x1", textureNativeChunk(sized(256, 1, 32, chain256(10))), "Too many mip levels"},
        {"byte after the last level",
         ByteBuilder().chunk(0x15, 0, ByteBuilder().chunk(0x01, 0, nativeStructBody(base) + "!")),
         "Unexpected trailing raster data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageOf([&] { inspectTextureNative(c.block); }), c.message);
    }
}

TEST(InspectTextureNative, BytesAfterTheStructAreNotExamined)
{
    // The text after the struct is no chunk at all, yet it is handed back unchanged; a caller that
    // needs a well-formed Extension has to check that itself.
    const QByteArray body = ByteBuilder().chunk(0x01, 0, nativeStructBody(NativeFields{})).ascii("not a chunk");
    const TextureNativeInfo info = inspectTextureNative(ByteBuilder().chunk(0x15, 0, body));
    EXPECT_EQ(info.extensionBytes, QByteArray("not a chunk"));
}

TEST(InspectTextureNative, LayoutIsSettledBeforeLevelsAreRead)
{
    // A bad level size must not hide a refusal made from the layout alone.
    const QByteArray block = textureNativeChunk(sized(4, 4, 32, {QByteArray(3, '\0')}));
    EXPECT_EQ(messageOf([&] {
                  // The callback gets the layout before that happens, and what it throws reaches
                  // the caller unchanged. The call without a callback shows that the same block is
                  // otherwise refused for its level.
                  inspectTextureNative(block, [](const TextureNativeInfo&) { throw std::runtime_error("refused"); });
              }),
              "refused");
    EXPECT_EQ(messageOf([&] { inspectTextureNative(block); }), "Invalid mip size");
}

} // namespace
