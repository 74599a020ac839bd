/*
 * Checks raster decoding against pixels worked out by hand, written as 0xAARRGGBB. Most tests
 * describe a texture with NativeFields, turn it into a struct body and compare the decoded pixels,
 * or the failure message that messageOf returns. Others call a lower or higher layer directly: one
 * DXT block through a cursor, a planned raster written into a caller's buffer, or a whole texture
 * chunk turned into a QImage. The DXT tests share index patterns and two end colours, so that each
 * entry of a colour table shows up in the result.
 */
#include "textures/raster.h"
#include "textures/TextureImage.h"

#include "support/ByteBuilder.h"
#include "support/RasterFixtures.h"
#include "support/TxdFixtures.h"
#include "tests/textures/TextureTesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Pixels = std::vector<std::uint32_t>;

// Takes the struct's body without a chunk header. The result owns its pixels, so the body may be a
// temporary, as it is in the overload below.
DecodedRaster decode(const QByteArray& structBody)
{
    return decodeRaster(reinterpret_cast<const std::uint8_t*>(structBody.constData()), std::size_t(structBody.size()));
}

DecodedRaster decode(const NativeFields& f)
{
    return decode(nativeStructBody(f));
}

std::string decodeMessage(const QByteArray& structBody)
{
    return messageOf([&] { decode(structBody); });
}

// A 4 x 4 DXT native holding the given level-0 bytes.
NativeFields dxt(std::uint32_t platform, int compression, bool alpha, const QByteArray& level, int w = 4, int h = 4)
{
    NativeFields f;
    f.platform = platform;
    f.width = std::uint16_t(w);
    f.height = std::uint16_t(h);
    f.depth = 16;
    f.levels = {level};
    // The platforms store the same facts in different fields. For DXT1 with alpha, platform 9 gets
    // fourCc('1') and flags 8 | 1 = 9, while platform 8 gets alpha 1 and compression 1.
    if (platform == 9) {
        f.alphaOrFormat = fourCc(char('0' + compression));
        f.compressionOrFlags = std::uint8_t(8 | (alpha ? 1 : 0));
    } else {
        f.alphaOrFormat = alpha ? 1 : 0;
        f.compressionOrFlags = std::uint8_t(compression);
    }
    return f;
}

// Sets no palette; tests of palette formats add one to the result.
NativeFields uncompressed(std::uint32_t rasterFormat, std::uint8_t depth, bool alpha, int w, int h,
                          const QByteArray& level)
{
    NativeFields f;
    f.rasterFormat = rasterFormat;
    f.alphaOrFormat = alpha ? 1 : 0;
    f.width = std::uint16_t(w);
    f.height = std::uint16_t(h);
    f.depth = depth;
    f.levels = {level};
    return f;
}

// Texel i takes index i mod 4 (colour block) or i mod 8 (DXT5 alpha table).
const std::uint32_t EveryColour = packColourIndices({0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3});
const std::array<int, 16> EveryAlpha = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7};

// rgb565(1, 2, 3) expands to (8, 8, 24): 1*255/31 = 8.2, 2*255/63 = 8.1, 3*255/31 = 24.7.
const std::uint16_t Dark = rgb565(1, 2, 3);
// The largest 16-bit value: placed first it makes c0 > c1, placed second c0 < c1, which is how the
// tests choose a block's mode.
const std::uint16_t White = 0xFFFF;

// The 4 x 4 image that EveryColour draws from a table of a, b, c, d: four equal rows.
Pixels repeat4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    Pixels out;
    for (int i = 0; i < 4; ++i)
        out.insert(out.end(), {a, b, c, d});
    return out;
}

TEST(DecodeDxt, ColourModesOfDxt1)
{
    // White over dark: four colours, thirds (2*255+8)/3 = 172, (2*255+24)/3 = 178,
    // (255+2*8)/3 = 90, (255+2*24)/3 = 101.
    const Pixels fourColour = repeat4(0xFFFFFFFF, 0xFF080818, 0xFFACACB2, 0xFF5A5A65);
    // Dark over white: three colours, half (8+255)/2 = 131, (24+255)/2 = 139, then black.
    const Pixels threeOpaque = repeat4(0xFF080818, 0xFFFFFFFF, 0xFF83838B, 0xFF000000);
    // Differs from the opaque table only in index 3, which is transparent black when the texture
    // has alpha.
    const Pixels threeAlpha = repeat4(0xFF080818, 0xFFFFFFFF, 0xFF83838B, 0x00000000);
    // The order of the end colours chooses the mode, and alpha matters only in the three-colour
    // one. Equal ends count as three-colour, so index 2 is their half, (8+8)/2 = 8, and index 3 is
    // transparent.
    const struct {
        const char* name;
        NativeFields native;
        Pixels expected;
    } cases[] = {
        {"c0 > c1", dxt(8, 1, false, dxtColourBlock(White, Dark, EveryColour)), fourColour},
        {"c0 > c1 ignores alpha", dxt(9, 1, true, dxtColourBlock(White, Dark, EveryColour)), fourColour},
        {"c0 < c1 opaque", dxt(8, 1, false, dxtColourBlock(Dark, White, EveryColour)), threeOpaque},
        {"c0 < c1 alpha", dxt(9, 1, true, dxtColourBlock(Dark, White, EveryColour)), threeAlpha},
        {"c0 = c1 alpha", dxt(8, 1, true, dxtColourBlock(Dark, Dark, EveryColour)),
         repeat4(0xFF080818, 0xFF080818, 0xFF080818, 0x00000000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedRaster r = decode(c.native);
        EXPECT_EQ(r.width, 4);
        EXPECT_EQ(r.height, 4);
        EXPECT_EQ(r.pixels, c.expected);
    }
}

TEST(DecodeDxt, Dxt3UsesFourColoursAndNibbleAlpha)
{
    std::array<int, 16> nibbles;
    for (int i = 0; i < 16; ++i)
        nibbles[i] = i;
    // Dark below white would be three-colour in DXT1; DXT3 keeps four: (2*8+255)/3 = 90 and so on.
    const QByteArray level = dxt3AlphaBlock(nibbles) + dxtColourBlock(Dark, White, EveryColour);
    // With Dark first, entries 2 and 3 swap places compared with White first: 2 lies nearer to
    // Dark, 3 nearer to White.
    const std::uint32_t rgb[4] = {0x080818, 0xFFFFFF, 0x5A5A65, 0xACACB2};
    Pixels expected;
    // A nibble widens to a byte by 17, so 0 gives 0 and 15 gives 255. Texel 5 has alpha 5*17 =
    // 0x55 and colour 1: 0x55FFFFFF.
    for (int i = 0; i < 16; ++i)
        expected.push_back(std::uint32_t(i * 17) << 24 | rgb[i % 4]);
    EXPECT_EQ(decode(dxt(8, 3, false, level)).pixels, expected);
}

TEST(DecodeDxt, Dxt5AlphaTables)
{
    // A first end greater than the second gives six steps between them; otherwise there are four
    // steps, then 0 and 255. Fractions are dropped, not rounded: 172.9 becomes 172.
    const struct {
        const char* name;
        std::uint8_t a0, a1;
        std::array<std::uint32_t, 8> table;
    } cases[] = {
        // (6*200+10)/7 = 172.9, (5*200+2*10)/7 = 145.7, 118.6, 91.4, 64.3, 37.1
        {"eight values", 200, 10, {200, 10, 172, 145, 118, 91, 64, 37}},
        // (4*10+200)/5 = 48, (3*10+2*200)/5 = 86, 124, 162, then 0 and 255
        {"six values", 10, 200, {10, 200, 48, 86, 124, 162, 0, 255}},
        {"equal ends use six values", 100, 100, {100, 100, 100, 100, 100, 100, 0, 255}},
    };
    const std::uint32_t rgb[4] = {0x080818, 0xFFFFFF, 0x5A5A65, 0xACACB2};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray level = dxt5AlphaBlock(c.a0, c.a1, EveryAlpha) + dxtColourBlock(Dark, White, EveryColour);
        Pixels expected;
        // Texel 6 of the first case takes alpha 64 and colour 2, giving 0x405A5A65. The table
        // holds 32-bit values so that the shift by 24 stays unsigned.
        for (int i = 0; i < 16; ++i)
            expected.push_back(c.table[i % 8] << 24 | rgb[i % 4]);
        EXPECT_EQ(decode(dxt(9, 5, true, level)).pixels, expected);
    }
}

TEST(DecodeDxt, BlocksFillRowsLeftToRightThenDown)
{
    QByteArray level;
    // Both ends are equal and all indices 0, so each block is one flat colour in either mode.
    for (std::uint16_t c : {rgb565(31, 0, 0), rgb565(0, 63, 0), rgb565(0, 0, 31), White})
        level += dxtColourBlock(c, c, 0);
    const DecodedRaster r = decode(dxt(8, 1, false, level, 8, 8));
    // The four pixels are the first of block 0, the end of the top row in block 1, the start of
    // row 4 in block 2 and the last of block 3.
    EXPECT_EQ(r.pixels[0], 0xFFFF0000u);
    EXPECT_EQ(r.pixels[7], 0xFF00FF00u);
    EXPECT_EQ(r.pixels[8 * 4], 0xFF0000FFu);
    EXPECT_EQ(r.pixels[8 * 8 - 1], 0xFFFFFFFFu);
}

TEST(DecodeDxt, FiveByThreeDropsEdgeTexels)
{
    // Block 0 is all red. Block 1 is green in its first column, blue elsewhere: only its first
    // column's top three texels lie inside the image, so no blue may appear.
    const std::uint16_t green = rgb565(0, 63, 0), blue = rgb565(0, 0, 31);
    // In the last row even the first column is blue, so a decoder that wrote the fourth row would
    // show it.
    const QByteArray level = dxtColourBlock(rgb565(31, 0, 0), rgb565(31, 0, 0), 0) +
                             dxtColourBlock(green, blue, packColourIndices({0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1}));
    const DecodedRaster r = decode(dxt(8, 1, false, level, 5, 3));
    // Fatal, because the loop below indexes 15 pixels.
    ASSERT_EQ(r.pixels.size(), 15u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(r.pixels[std::size_t(y * 5 + x)], x < 4 ? 0xFFFF0000u : 0xFF00FF00u) << x << "," << y;

    // 15 bytes for two 8-byte blocks: a block must be complete even when most of its texels fall
    // outside the image.
    EXPECT_EQ(messageOf([&] { decode(dxt(8, 1, false, level.chopped(1), 5, 3)); }), "Incomplete raster");
}

TEST(DecodeDxt, BlockConsumesItsBytesEvenWhenOutside)
{
    // Set up by hand because decodeDxtBlock writes into an existing raster; pixels must already
    // hold width x height texels.
    DecodedRaster raster;
    raster.width = 2;
    raster.height = 2;
    raster.pixels.assign(4, 0);
    const QByteArray bytes = dxtColourBlock(White, White, 0) + dxtColourBlock(Dark, Dark, 0) + "abc";
    LevelCursor level{reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
    // Placed at 4, past the 2 x 2 image: nothing is drawn, yet 8 of the 19 bytes are used up.
    decodeDxtBlock(level, raster, 4, 0, 1, false);
    EXPECT_EQ(level.remaining, 11u);
    EXPECT_EQ(raster.pixels, Pixels(4, 0));
    decodeDxtBlock(level, raster, 0, 0, 1, false);
    // Dark proves that the cursor moved on; a cursor left in place would have read the White block
    // again.
    EXPECT_EQ(raster.pixels, Pixels(4, 0xFF080818));
    // Three bytes are left, too few for another block.
    EXPECT_EQ(messageOf([&] { decodeDxtBlock(level, raster, 0, 0, 1, false); }), "Incomplete raster");
}

// A negative origin must be clipped as well as one past the far edge: unclipped, texel 0 would
// land at -2*2 - 2 = -6, before the buffer.
TEST(DecodeDxt, BlockOverlappingTheTopLeftCornerKeepsOnlyTexelsInside)
{
    DecodedRaster raster;
    raster.width = 2;
    raster.height = 2;
    raster.pixels.assign(4, 0);
    const QByteArray bytes = dxtColourBlock(White, Dark, EveryColour);
    LevelCursor level{reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
    // Texels 10, 11, 14 and 15 land inside: colours 2, 3, 2, 3.
    decodeDxtBlock(level, raster, -2, -2, 1, false);
    EXPECT_EQ(raster.pixels, (Pixels{0xFFACACB2, 0xFF5A5A65, 0xFFACACB2, 0xFF5A5A65}));
}

TEST(DecodeUncompressed, PixelLayouts)
{
    // The alpha flag does not decide alpha for every layout. C4444 keeps its top nibble without
    // the flag (0x1234 gives alpha 0x11), while C565 and 24-bit stay opaque with it. For 1555 and
    // 32-bit the flag or format decides whether stored alpha is used or replaced by 255. Pixel
    // bytes are stored blue first, so 0x10, 0x20, 0x30 reads as 0xFF302010.
    const struct {
        const char* name;
        NativeFields native;
        Pixels expected;
    } cases[] = {
        // 5 bits: 16*255/31 = 131.6; 6 bits: 32*255/63 = 129.5, 1*255/63 = 4.05.
        {"C565 ends and middle", uncompressed(0x0200, 16, true, 4, 1, ByteBuilder().u16(0xFFFF).u16(0).u16(0x8401).u16(0x0020)),
         {0xFFFFFFFF, 0xFF000000, 0xFF838108, 0xFF000400}},
        {"C4444", uncompressed(0x0300, 16, false, 3, 1, ByteBuilder().u16(0x1234).u16(0xFFFF).u16(0)),
         {0x11223344, 0xFFFFFFFF, 0x00000000}},
        {"C1555 with alpha flag", uncompressed(0x0100, 16, true, 3, 1, ByteBuilder().u16(0x7FFF).u16(0x8000).u16(0xC000)),
         {0x00FFFFFF, 0xFF000000, 0xFF830000}},
        {"C1555 without alpha flag", uncompressed(0x0100, 16, false, 2, 1, ByteBuilder().u16(0x7FFF).u16(0x0001)),
         {0xFFFFFFFF, 0xFF000008}},
        {"C555 reads like 1555", uncompressed(0x0A00, 16, false, 2, 1, ByteBuilder().u16(0x7C00).u16(0x03E0)),
         {0xFFFF0000, 0xFF00FF00}},
        {"LUM8", uncompressed(0x0400, 8, false, 4, 1, ByteBuilder().bytes({0, 0x7F, 0xFF, 1})),
         {0xFF000000, 0xFF7F7F7F, 0xFFFFFFFF, 0xFF010101}},
        {"24-bit", uncompressed(0x0600, 24, true, 1, 1, ByteBuilder().bytes({0x10, 0x20, 0x30})), {0xFF302010}},
        {"32-bit with alpha", uncompressed(0x0500, 32, true, 1, 1, ByteBuilder().bytes({1, 2, 3, 4})), {0x04030201}},
        {"32-bit X8R8G8B8 without alpha", uncompressed(0x0600, 32, false, 1, 1, ByteBuilder().bytes({1, 2, 3, 4})),
         {0xFF030201}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.native).pixels, c.expected);
    }
}

TEST(DecodeUncompressed, Palettes)
{
    // Palette entries are stored red first, unlike 24-bit and 32-bit pixels: {1, 2, 3, 4} gives
    // 0x04010203. Entries after the two given are zero, which index 255 shows.
    const QByteArray entries = paletteBytes({{1, 2, 3, 4}, {0xAA, 0xBB, 0xCC, 0}}, 256);
    NativeFields eight = uncompressed(0x2500, 8, true, 3, 1, ByteBuilder().bytes({1, 0, 255}));
    eight.palette = entries;
    EXPECT_EQ(decode(eight).pixels, (Pixels{0x00AABBCC, 0x04010203, 0x00000000}));
    // Without alpha the same entries come out with alpha 255, whatever they store.
    eight.alphaOrFormat = 0;
    EXPECT_EQ(decode(eight).pixels, (Pixels{0xFFAABBCC, 0xFF010203, 0xFF000000}));

    // Both palette bits: the 256-entry palette.
    NativeFields both = eight;
    // Index 255 tells the two sizes apart, as it would lie outside a 32-entry palette.
    both.rasterFormat = 0x6500;
    EXPECT_EQ(decode(both).pixels, (Pixels{0xFFAABBCC, 0xFF010203, 0xFF000000}));

    // A four-bit palette holds 32 entries, its levels one byte per index.
    NativeFields four = uncompressed(0x4500, 8, false, 2, 1, ByteBuilder().bytes({31, 1}));
    four.palette = paletteBytes({{1, 2, 3, 4}, {5, 6, 7, 8}}, 32);
    // Fills the last entry, at byte 124 of 128. None of the four bytes may be zero, since the
    // literal's length is taken up to its first zero.
    four.palette.replace(31 * 4, 4, "\x09\x0A\x0B\x0C");
    EXPECT_EQ(decode(four).pixels, (Pixels{0xFF090A0B, 0xFF050607}));
    // Index 32 is the first one past the palette, and it fails the whole raster.
    four.levels = {ByteBuilder().bytes({1, 32})};
    EXPECT_EQ(messageOf([&] { decode(four); }), "Incomplete raster");
    // One byte short of 128. The level is made valid again so that only the palette can be the
    // cause.
    four.palette.chop(1);
    four.levels = {ByteBuilder().bytes({1, 1})};
    EXPECT_EQ(messageOf([&] { decode(four); }), "Incomplete raster");
}

TEST(DecodeUncompressed, RowPadding)
{
    // Three 16-bit pixels make 6 bytes a row; padded to 8 when the level is exactly 8 x height.
    const QByteArray row0 = ByteBuilder().u16(0xFFFF).u16(0).u16(0xFFFF);
    const QByteArray row1 = ByteBuilder().u16(0).u16(0xF800).u16(0);
    const Pixels expected = {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFF0000, 0xFF000000};
    // For two rows, packed data is 12 bytes and padded data 16. The last case has 15, which is not
    // the padded size, so its extra bytes are ignored.
    const struct {
        const char* name;
        QByteArray level;
    } cases[] = {
        {"packed", row0 + row1},
        {"padded", row0 + "pp" + row1 + "pp"},
        {"longer than packed, not padded: read from the start", row0 + row1 + "xyz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(uncompressed(0x0200, 16, false, 3, 2, c.level)).pixels, expected);
    }
    // 11 bytes, one short of the packed size.
    EXPECT_EQ(messageOf([&] { decode(uncompressed(0x0200, 16, false, 3, 2, (row0 + row1).chopped(1))); }),
              "Incomplete raster");
    // Rows of a multiple of 4 bytes never carry padding: 8 bytes for 2 x 2 of 16 bits is packed.
    EXPECT_EQ(decode(uncompressed(0x0200, 16, false, 2, 2, ByteBuilder().u16(0).u16(0xFFFF).u16(0xF800).u16(0)))
                  .pixels,
              (Pixels{0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF000000}));
}

TEST(DecodeUncompressed, Large32BitLevels)
{
    // Past 8 MiB the texels take a separate path: 2049 x 1025 texels (8.4 MB, a count that
    // leaves one texel after the last whole line), into a buffer aligned as allocated and
    // one moved by a texel. Texel k is stored B, G, R, A = k, k >> 8, k >> 16, k % 251.
    constexpr int W = 2049, H = 1025;
    // 2049 * 1025 * 4 = 8,400,900 bytes, just above 8 MiB = 8,388,608.
    QByteArray level(W * H * 4, '\0');
    for (int k = 0; k < W * H; ++k) {
        level[4 * k] = char(k);
        level[4 * k + 1] = char(k >> 8);
        level[4 * k + 2] = char(k >> 16);
        level[4 * k + 3] = char(k % 251);
    }
    for (const bool alpha : {true, false}) {
        // 8888 keeps the stored alpha; 888 sets it to 255.
        const QByteArray body = nativeStructBody(uncompressed(alpha ? 0x0500 : 0x0600, 32, alpha, W, H, level));
        // One plan serves both decodes. The body is a named variable, so its bytes outlive the
        // plan.
        const RasterPlan plan = planRaster(reinterpret_cast<const std::uint8_t*>(body.constData()), std::size_t(body.size()));
        for (const std::size_t shift : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << "alpha " << alpha << ", shift " << shift);
            // Two spare elements act as guards: both after the texels at shift 0, one on each side
            // at shift 1.
            Pixels buffer(std::size_t(W) * H + 2, 0x12345678);
            decodePlannedRaster(plan, buffer.data() + shift);
            // Mismatches are counted, so a broken path reports one failure rather than millions.
            int wrong = 0;
            for (std::uint32_t k = 0; k < std::uint32_t(W * H); ++k) {
                // The stored bytes make the colour equal to k, and k stays below 2^24, so a texel
                // that is misplaced or skipped shows up. Texel 252 has alpha 252 % 251 = 1, giving
                // 0x010000FC.
                const std::uint32_t expected = (alpha ? k % 251 : 255) << 24 | (k & 0xFFFFFF);
                wrong += buffer[shift + k] != expected;
            }
            EXPECT_EQ(wrong, 0);
            // Nothing is written outside the level's texels.
            EXPECT_EQ(buffer[shift ? 0 : buffer.size() - 2], 0x12345678u);
            EXPECT_EQ(buffer.back(), 0x12345678u);
        }
    }
}

TEST(DecodeRaster, OnlyLevelZeroIsRead)
{
    NativeFields f = uncompressed(0x8500, 32, false, 1, 1, ByteBuilder().bytes({1, 2, 3, 4}));
    f.levels.append("short"); // a wrong second level is never looked at
    EXPECT_EQ(decode(f).pixels, Pixels{0xFF030201});
}

TEST(DecodeRaster, LargestTexture)
{
    // 4096 x 4096 texels are 1024 x 1024 blocks of 8 bytes. A zero block has equal black ends and
    // index 0 throughout, hence opaque black.
    const DecodedRaster r = decode(dxt(8, 1, false, QByteArray(1024 * 1024 * 8, '\0'), 4096, 4096));
    EXPECT_EQ(r.pixels.size(), 4096u * 4096u);
    EXPECT_EQ(r.pixels.back(), 0xFF000000u);
}

TEST(DecodeRaster, Failures)
{
    // The fixed part takes 88 bytes, followed here by the level's size and bytes; the cuts below
    // are measured from that.
    const QByteArray good = nativeStructBody(NativeFields{});
    // Takes the fields by value, so an edit never reaches another case.
    auto edited = [](NativeFields f, auto edit) {
        edit(f);
        return nativeStructBody(f);
    };
    // Some cases also pin the order of the checks. Platform 6 is reported from four bytes alone,
    // before the rest is found missing. The size limit is on the area as well as the sides: 8192 x
    // 4096 fails though 8192 is not over the side limit, while 4096 x 4096 decodes in the test
    // above.
    const struct {
        const char* name;
        QByteArray body;
        std::string message;
    } cases[] = {
        {"three bytes", good.left(3), "Incomplete raster"},
        {"platform 6", edited(NativeFields{}, [](auto& f) { f.platform = 6; }).left(4), "Expected PC TXD"},
        {"fixed part cut", good.left(87), "Incomplete raster"},
        {"width 0", edited(NativeFields{}, [](auto& f) { f.width = 0; }), "Unsupported texture dimensions"},
        {"height 8193", edited(NativeFields{}, [](auto& f) { f.height = 8193; }), "Unsupported texture dimensions"},
        {"8192 x 4096", edited(NativeFields{}, [](auto& f) { f.width = 8192; f.height = 4096; }),
         "Unsupported texture dimensions"},
        {"cube map", edited(dxt(9, 1, false, QByteArray(8, '\0')), [](auto& f) { f.compressionOrFlags |= 2; }),
         "Unsupported cube map"},
        {"VC compression 2", nativeStructBody(dxt(8, 2, false, QByteArray(16, '\0'))), "Unsupported compression"},
        {"VC compression 255", nativeStructBody(dxt(8, 255, false, QByteArray(16, '\0'))), "Unsupported compression"},
        {"SA digit below '0'", edited(dxt(9, 1, false, QByteArray(8, '\0')), [](auto& f) { f.alphaOrFormat = fourCc('/'); }),
         "Unsupported compression"},
        {"palette cut", edited(uncompressed(0x2500, 8, false, 1, 1, {}), [](auto& f) {
             // One byte short of 256 entries. The levels are cleared so that no later bytes can
             // fill the gap.
             f.palette = QByteArray(1023, '\0');
             f.levels.clear();
         }),
         "Incomplete raster"},
        {"level size missing", good.left(88 + 3), "Incomplete raster"},
        {"level size beyond the end", good.chopped(1), "Incomplete raster"},
        {"DXT level short", nativeStructBody(dxt(8, 5, false, QByteArray(15, '\0'))), "Incomplete raster"},
        {"8-bit without palette or luminance", nativeStructBody(uncompressed(0x0500, 8, false, 1, 1, "x")),
         "Unsupported pixel format"},
        {"depth 4", nativeStructBody(uncompressed(0x0400, 4, false, 1, 1, "x")), "Unsupported pixel format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeMessage(c.body), c.message);
    }
}

TEST(TextureToImage, CopiesPixelsIntoArgb32)
{
    const QByteArray block =
        textureNativeChunk(uncompressed(0x0500, 32, true, 2, 1, ByteBuilder().bytes({1, 2, 3, 4, 5, 6, 7, 8})));
    const QImage image = textureToImage(block);
    // Fatal along with the size check, since the pixel reads below rely on both.
    ASSERT_EQ(image.format(), QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(image.pixel(0, 0), 0x04030201u);
    EXPECT_EQ(image.pixel(1, 0), 0x08070605u);

    // Without the native's 12-byte header the block starts with the inner struct, a chunk of
    // another type.
    EXPECT_EQ(messageOf([&] { textureToImage(block.mid(12)); }), "Unexpected RenderWare chunk");
    EXPECT_EQ(messageOf([&] { textureToImage(block.chopped(1)); }), "Invalid or truncated asset");
    // A struct reaching past the native's declared body is cut short even though the block
    // holds its bytes: the native's body ends 13 bytes early, inside the struct.
    QByteArray shortNative = block;
    // Bytes 4 to 7 of a chunk header hold its body size, after the type and before the version.
    // block.size() - 12 would be the true value.
    shortNative.replace(4, 4, ByteBuilder().u32(std::uint32_t(block.size() - 12 - 13)).build());
    EXPECT_EQ(messageOf([&] { textureToImage(shortNative); }), "Invalid or truncated asset");
    // A raster failure reaches the caller of textureToImage with its message unchanged.
    EXPECT_EQ(messageOf([&] { textureToImage(textureNativeChunk(dxt(8, 2, false, QByteArray(16, '\0')))); }),
              "Unsupported compression");
}

TEST(TextureToImage, LargeImagesKeepEveryTexelWhenDecodedAgainOrShared)
{
    // 4096 x 2048 texels, 32 MiB: large images get a buffer of their own. Texel k is stored
    // B, G, R, A = k, k >> 8, k >> 16, k % 251, which in memory is an ARGB32 image.
    constexpr int W = 4096, H = 2048;
    QByteArray level(qsizetype(W) * H * 4, '\0');
    char* texel = level.data();
    for (int k = 0; k < W * H; ++k, texel += 4) {
        texel[0] = char(k);
        texel[1] = char(k >> 8);
        texel[2] = char(k >> 16);
        texel[3] = char(k % 251);
    }
    const auto* bytes = reinterpret_cast<const uchar*>(level.constData());
    // Wraps the bytes without copying them, so level must live as long as this image.
    const QImage straight(bytes, W, H, QImage::Format_ARGB32);
    // RGB32 ignores the fourth byte, so the conversion gives alpha 255: what the 888 format must
    // decode to.
    const QImage opaque = QImage(bytes, W, H, QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
    const QByteArray withAlpha = textureNativeChunk(uncompressed(0x0500, 32, true, W, H, level));
    const QByteArray withoutAlpha = textureNativeChunk(uncompressed(0x0600, 32, false, W, H, level));

    QImage image = textureToImage(withAlpha);
    EXPECT_EQ(image, straight);
    // constBits, because bits would detach a shared image and change the address being compared.
    // The pointer is only compared, never read.
    const uchar* buffer = image.constBits();
    // Handing over the only reference lets the decoder write into the same buffer.
    image = textureToImage(withoutAlpha, std::move(image));
    EXPECT_EQ(image.constBits(), buffer);
    EXPECT_EQ(image, opaque);
    // A copy keeps the buffer, and its pixels, after the image it came from is replaced and gone.
    const QImage shared = image;
    // This time shared still refers to the buffer, so the decode has to go elsewhere even though
    // the image is passed in.
    image = textureToImage(withAlpha, std::move(image));
    EXPECT_EQ(image, straight);
    // Drops the last reference to the second buffer; the first lives on in shared.
    image = QImage();
    EXPECT_EQ(shared, opaque);
    // The buffer just freed, full of the other layout's texels, serves the next large image;
    // the one still shared is never handed out.
    const QImage next = textureToImage(withoutAlpha);
    // The two images hold equal pixels, so only their addresses can show that they have separate
    // buffers.
    EXPECT_NE(next.constBits(), shared.constBits());
    EXPECT_EQ(next, opaque);
    EXPECT_EQ(shared, opaque);
}

} // namespace
