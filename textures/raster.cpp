#include "textures/raster.h"

#include "textures/TextureNativeLayout.h"

#include <array>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const char* message)
{
    throw std::runtime_error(message);
}

std::uint16_t u16At(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

std::uint32_t u32At(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

std::uint64_t u64At(const std::uint8_t* p)
{
    return std::uint64_t(u32At(p)) | (std::uint64_t(u32At(p + 4)) << 32);
}

constexpr std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

template <int Bits> constexpr std::array<std::uint8_t, (1 << Bits)> expansionTable()
{
    std::array<std::uint8_t, (1 << Bits)> table{};
    for (int x = 0; x < (1 << Bits); ++x)
        table[x] = std::uint8_t(x * 255 / ((1 << Bits) - 1));
    return table;
}

constexpr auto expand5 = expansionTable<5>();
constexpr auto expand6 = expansionTable<6>();

// How the rows of an uncompressed level 0 are laid out.
struct RowLayout {
    std::uint32_t pixelFormat = 0;
    bool luminance = false;
    std::size_t stride = 0; // bytes from one row to the next, padding included
};

RowLayout uncompressedLayout(std::size_t levelSize, int width, int height, std::uint32_t rasterFormat, int depth,
                             bool palette)
{
    RowLayout layout;
    layout.pixelFormat = rasterFormat & PixelFormatMask;
    layout.luminance = depth == 8 && layout.pixelFormat == RasterLum8;
    if (!palette && !layout.luminance && depth != 16 && depth != 24 && depth != 32)
        fail("Unsupported pixel format");
    const std::size_t bytesPerPixel = palette ? 1 : std::size_t(depth / 8);
    const std::size_t rowBytes = std::size_t(width) * bytesPerPixel;
    const std::size_t paddedRow = (rowBytes + 3) / 4 * 4;
    layout.stride = levelSize == paddedRow * std::size_t(height) ? paddedRow : rowBytes;
    // Rows are read in order, so a level short of any row or its padding can only fail.
    if (levelSize < layout.stride * std::size_t(height))
        fail("Incomplete raster");
    return layout;
}

void decodeUncompressed(const std::uint8_t* level, const RowLayout& layout, DecodedRaster& raster, int depth,
                        bool alpha, const std::uint32_t* palette, int paletteEntries)
{
    const std::uint32_t pixelFormat = layout.pixelFormat;
    const std::size_t width = std::size_t(raster.width);
    const std::size_t height = std::size_t(raster.height);
    const std::size_t stride = layout.stride;
    const bool luminance = layout.luminance;
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* src = level + y * stride;
        std::uint32_t* dst = raster.pixels.data() + y * width;
        if (paletteEntries) {
            for (std::size_t x = 0; x < width; ++x) {
                if (src[x] >= paletteEntries)
                    fail("Incomplete raster");
                dst[x] = palette[src[x]];
            }
        } else if (luminance) {
            for (std::size_t x = 0; x < width; ++x)
                dst[x] = argb(255, src[x], src[x], src[x]);
        } else if (depth == 16) {
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint32_t c = u16At(src + 2 * x);
                if (pixelFormat == RasterC565)
                    dst[x] = argb(255, expand5[c >> 11], expand6[(c >> 5) & 63], expand5[c & 31]);
                else if (pixelFormat == RasterC4444)
                    dst[x] = argb((c >> 12) * 17, ((c >> 8) & 15) * 17, ((c >> 4) & 15) * 17, (c & 15) * 17);
                else
                    dst[x] = argb(alpha && !(c & 0x8000) ? 0 : 255, expand5[(c >> 10) & 31], expand5[(c >> 5) & 31],
                                  expand5[c & 31]);
            }
        } else if (depth == 24) {
            for (std::size_t x = 0; x < width; ++x)
                dst[x] = argb(255, src[3 * x + 2], src[3 * x + 1], src[3 * x]);
        } else {
            const std::uint32_t forcedAlpha = alpha ? 0 : 0xFF000000u;
            for (std::size_t x = 0; x < width; ++x)
                dst[x] = u32At(src + 4 * x) | forcedAlpha;
        }
    }
}

} // namespace

void decodeDxtBlock(LevelCursor& level, DecodedRaster& raster, int x, int y, int compression, bool alpha)
{
    const std::size_t blockBytes = compression == 1 ? 8 : 16;
    if (level.remaining < blockBytes)
        fail("Incomplete raster");
    const std::uint8_t* p = level.data;
    level.data += blockBytes;
    level.remaining -= blockBytes;

    std::uint64_t alphaBits = 0;
    if (compression != 1) {
        alphaBits = u64At(p);
        p += 8;
    }
    const std::uint16_t c0 = u16At(p);
    const std::uint16_t c1 = u16At(p + 2);
    const std::uint32_t indices = u32At(p + 4);

    const std::uint32_t r0 = expand5[c0 >> 11], g0 = expand6[(c0 >> 5) & 63], b0 = expand5[c0 & 31];
    const std::uint32_t r1 = expand5[c1 >> 11], g1 = expand6[(c1 >> 5) & 63], b1 = expand5[c1 & 31];
    std::uint32_t colours[4];
    colours[0] = argb(255, r0, g0, b0);
    colours[1] = argb(255, r1, g1, b1);
    if (c0 > c1 || compression != 1) {
        colours[2] = argb(255, (2 * r0 + r1) / 3, (2 * g0 + g1) / 3, (2 * b0 + b1) / 3);
        colours[3] = argb(255, (r0 + 2 * r1) / 3, (g0 + 2 * g1) / 3, (b0 + 2 * b1) / 3);
    } else {
        colours[2] = argb(255, (r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2);
        colours[3] = alpha ? 0u : 0xFF000000u;
    }

    std::uint32_t texels[16];
    if (compression == 1) {
        for (int i = 0; i < 16; ++i)
            texels[i] = colours[(indices >> (2 * i)) & 3];
    } else if (compression == 3) {
        for (int i = 0; i < 16; ++i)
            texels[i] = (colours[(indices >> (2 * i)) & 3] & 0x00FFFFFFu) |
                        (std::uint32_t((alphaBits >> (4 * i)) & 15) * 17) << 24;
    } else {
        const std::uint32_t a0 = std::uint32_t(alphaBits & 0xFF);
        const std::uint32_t a1 = std::uint32_t((alphaBits >> 8) & 0xFF);
        std::uint32_t table[8] = {a0, a1};
        if (a0 > a1) {
            for (std::uint32_t i = 1; i <= 6; ++i)
                table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        } else {
            for (std::uint32_t i = 1; i <= 4; ++i)
                table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
            table[6] = 0;
            table[7] = 255;
        }
        for (int i = 0; i < 16; ++i)
            texels[i] = (colours[(indices >> (2 * i)) & 3] & 0x00FFFFFFu) | table[(alphaBits >> (16 + 3 * i)) & 7]
                                                                                 << 24;
    }

    std::uint32_t* const pixels = raster.pixels.data();
    const std::size_t width = std::size_t(raster.width);
    if (x >= 0 && y >= 0 && x + 4 <= raster.width && y + 4 <= raster.height) {
        for (int row = 0; row < 4; ++row)
            std::memcpy(pixels + std::size_t(y + row) * width + std::size_t(x), texels + 4 * row, sizeof texels / 4);
        return;
    }
    for (int i = 0; i < 16; ++i) {
        const int px = x + i % 4, py = y + i / 4;
        if (px >= 0 && py >= 0 && px < raster.width && py < raster.height)
            pixels[std::size_t(py) * width + std::size_t(px)] = texels[i];
    }
}

DecodedRaster decodeRaster(const std::uint8_t* bytes, std::size_t length)
{
    if (length < NativeField::Platform.width)
        fail("Incomplete raster");
    const std::uint32_t platform = u32At(bytes + NativeField::Platform.offset);
    if (platform != PlatformD3d8 && platform != PlatformD3d9)
        fail("Expected PC TXD");
    if (length < NativeFixedBytes)
        fail("Incomplete raster");

    const std::uint32_t rasterFormat = u32At(bytes + NativeField::RasterFormat.offset);
    const std::uint32_t format = u32At(bytes + NativeField::AlphaOrFormat.offset);
    const int width = u16At(bytes + NativeField::Width.offset);
    const int height = u16At(bytes + NativeField::Height.offset);
    const int depth = bytes[NativeField::Depth.offset];
    const std::uint8_t last = bytes[NativeField::CompressionOrFlags.offset];
    if (width == 0 || height == 0 || width > NativeMaxDimension || height > NativeMaxDimension ||
        width * height > 16777216)
        fail("Unsupported texture dimensions");

    int compression = 0;
    bool alpha = false;
    if (platform == PlatformD3d9) {
        if (last & D3d9FlagCubeMap)
            fail("Unsupported cube map");
        if (isDxtFourCc(format))
            compression = dxtNumber(format);
        alpha = last & D3d9FlagAlpha;
    } else {
        compression = last;
        alpha = format != 0;
    }
    if (compression != 0 && compression != 1 && compression != 3 && compression != 5)
        fail("Unsupported compression");

    std::size_t position = NativeFixedBytes;
    const int paletteEntries = paletteEntryCount(rasterFormat);
    if (length - position < std::size_t(paletteEntries) * 4)
        fail("Incomplete raster");
    std::uint32_t palette[256];
    for (int i = 0; i < paletteEntries; ++i) {
        const std::uint8_t* e = bytes + position + 4 * i;
        palette[i] = argb(alpha ? e[3] : 255, e[0], e[1], e[2]);
    }
    position += std::size_t(paletteEntries) * 4;

    if (length - position < 4)
        fail("Incomplete raster");
    const std::size_t levelSize = u32At(bytes + position);
    position += 4;
    if (length - position < levelSize)
        fail("Incomplete raster");
    LevelCursor level{bytes + position, levelSize};

    // Every shortfall the reads would meet is found before the buffer is made, so a corrupt
    // header never costs a large allocation.
    RowLayout layout;
    if (compression) {
        const std::size_t blocks = std::size_t((width + 3) / 4) * std::size_t((height + 3) / 4);
        if (levelSize < blocks * (compression == 1 ? 8 : 16))
            fail("Incomplete raster");
    } else {
        layout = uncompressedLayout(levelSize, width, height, rasterFormat, depth, paletteEntries != 0);
    }

    DecodedRaster raster;
    raster.width = width;
    raster.height = height;
    raster.pixels.assign(std::size_t(width) * std::size_t(height), 0);
    if (compression) {
        for (int y = 0; y < height; y += 4)
            for (int x = 0; x < width; x += 4)
                decodeDxtBlock(level, raster, x, y, compression, alpha);
    } else {
        decodeUncompressed(level.data, layout, raster, depth, alpha, palette, paletteEntries);
    }
    return raster;
}
