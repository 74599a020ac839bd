#include "textures/raster.h"

#include "renderware/LittleEndian.h"
#include "textures/NativeHeader.h"
#include "textures/TextureNativeLayout.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

#ifdef __linux__
#include <sys/mman.h>
#endif
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

[[noreturn]] void fail(const char* message)
{
    throw std::runtime_error(message);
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

// A DXT3 texel's 4-bit alpha, widened to 8 bits and placed in the alpha byte.
constexpr auto alpha4 = [] {
    std::array<std::uint32_t, 16> table{};
    for (std::uint32_t a = 0; a < 16; ++a)
        table[a] = a * 17 << 24;
    return table;
}();

// Unaligned little-endian loads; every platform this decoder is built for is little-endian.
static_assert(std::endian::native == std::endian::little);

std::uint32_t load32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::uint64_t load64(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Levels from this size on are larger than the caches keep for one thread: their buffers get
// huge pages, and 32-bit texels are stored past the caches.
constexpr std::size_t LargeBytes = std::size_t(8) << 20;

// count 32-bit texels (B, G, R, A in the file: 0xAARRGGBB in a little-endian word) into dst,
// each ORed with fill (0xFF000000 makes them opaque), in one pass.
void copyTexels(const std::uint8_t* src, std::size_t count, std::uint32_t fill, std::uint32_t* dst)
{
#ifdef __SSE2__
    if (count * 4 >= LargeBytes) {
        // Streaming stores write whole lines without reading them first, which a level this
        // large would have to fetch from memory; it would not stay in the caches anyway.
        for (; count > 0 && reinterpret_cast<std::uintptr_t>(dst) % 16 != 0; --count, src += 4)
            *dst++ = load32(src) | fill;
        const __m128i mask = _mm_set1_epi32(int(fill));
        auto* out = reinterpret_cast<__m128i*>(dst);
        const auto* in = reinterpret_cast<const __m128i*>(src);
        // A line (four vectors) per turn, so each line's stores leave together.
        for (; count >= 16; count -= 16, in += 4, out += 4) {
            const __m128i a = _mm_loadu_si128(in);
            const __m128i b = _mm_loadu_si128(in + 1);
            const __m128i c = _mm_loadu_si128(in + 2);
            const __m128i d = _mm_loadu_si128(in + 3);
            _mm_stream_si128(out, _mm_or_si128(a, mask));
            _mm_stream_si128(out + 1, _mm_or_si128(b, mask));
            _mm_stream_si128(out + 2, _mm_or_si128(c, mask));
            _mm_stream_si128(out + 3, _mm_or_si128(d, mask));
        }
        // Streamed stores are ordered with later ones only after a fence.
        _mm_sfence();
        dst = reinterpret_cast<std::uint32_t*>(out);
        src = reinterpret_cast<const std::uint8_t*>(in);
    }
#endif
    if (fill == 0) {
        std::memcpy(dst, src, count * 4);
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        dst[i] = load32(src + 4 * i) | fill;
}

void checkUncompressed(RasterPlan& plan)
{
    const bool palette = plan.paletteEntries != 0;
    plan.luminance = plan.depth == 8 && plan.pixelFormat == RasterLum8;
    if (!palette && !plan.luminance && plan.depth != 16 && plan.depth != 24 && plan.depth != 32)
        fail("Unsupported pixel format");
    const std::size_t bytesPerPixel = palette ? 1 : std::size_t(plan.depth / 8);
    const std::size_t rowBytes = std::size_t(plan.width) * bytesPerPixel;
    const std::size_t paddedRow = (rowBytes + 3) / 4 * 4;
    plan.stride = plan.levelSize == paddedRow * std::size_t(plan.height) ? paddedRow : rowBytes;
    // Rows are read in order, so a level short of any row or its padding can only fail.
    if (plan.levelSize < plan.stride * std::size_t(plan.height))
        fail("Incomplete raster");
}

// Rows [first, first + count) into pixels, rows packed.
void decodeUncompressedRows(const RasterPlan& plan, std::size_t first, std::size_t count, std::uint32_t* pixels)
{
    const std::uint32_t pixelFormat = plan.pixelFormat;
    const std::size_t width = std::size_t(plan.width);
    const int paletteEntries = plan.paletteEntries;
    const std::uint32_t* palette = plan.palette;
    if (!paletteEntries && plan.depth == 32) {
        // 32-bit rows are never padded (stride is width * 4): the rows are one run of texels.
        copyTexels(plan.level + first * plan.stride, count * width, plan.alpha ? 0 : 0xFF000000u, pixels);
        return;
    }
    for (std::size_t y = 0; y < count; ++y) {
        const std::uint8_t* src = plan.level + (first + y) * plan.stride;
        std::uint32_t* dst = pixels + y * width;
        if (paletteEntries == 256) {
            // Every byte indexes a full palette.
            for (std::size_t x = 0; x < width; ++x)
                dst[x] = palette[src[x]];
        } else if (paletteEntries) {
            for (std::size_t x = 0; x < width; ++x) {
                if (src[x] >= paletteEntries)
                    fail("Incomplete raster");
                dst[x] = palette[src[x]];
            }
        } else if (plan.luminance) {
            for (std::size_t x = 0; x < width; ++x)
                dst[x] = argb(255, src[x], src[x], src[x]);
        } else if (plan.depth == 16) {
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint32_t c = loadU16(src + 2 * x);
                if (pixelFormat == RasterC565)
                    dst[x] = argb(255, expand5[c >> 11], expand6[(c >> 5) & 63], expand5[c & 31]);
                else if (pixelFormat == RasterC4444)
                    dst[x] = argb((c >> 12) * 17, ((c >> 8) & 15) * 17, ((c >> 4) & 15) * 17, (c & 15) * 17);
                else
                    dst[x] = argb(plan.alpha && !(c & 0x8000) ? 0 : 255, expand5[(c >> 10) & 31],
                                  expand5[(c >> 5) & 31], expand5[c & 31]);
            }
        } else {
            for (std::size_t x = 0; x < width; ++x)
                dst[x] = argb(255, src[3 * x + 2], src[3 * x + 1], src[3 * x]);
        }
    }
}

constexpr std::uint64_t lanes(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return std::uint64_t(r) << 42 | std::uint64_t(g) << 21 | b;
}

// The low 8 bits of each lane as 0x00RRGGBB.
constexpr std::uint32_t fromLanes(std::uint64_t v)
{
    return std::uint32_t((v >> 42 & 0xFF) << 16 | (v >> 21 & 0xFF) << 8 | (v & 0xFF));
}

// Each lane's low 8 bits, where fromLanes reads the channels.
constexpr std::uint64_t LaneBytes = 0xFFull << 42 | 0xFFull << 21 | 0xFFull;

// The block's four colours from its two end points, as channel lanes holding 8 bits each.
// Returns whether the block is in four-colour mode; in DXT1's three-colour mode the fourth
// colour is black (transparent when the texture has alpha).
template <int Compression>
bool colourLanes(std::uint32_t ends, std::uint64_t out[4])
{
    const std::uint32_t c0 = ends & 0xFFFF;
    const std::uint32_t c1 = ends >> 16;
    // The three channels side by side in 21-bit lanes of one word, so each mix is worked out
    // for all three at once: no lane can carry into the next (x * 683 < 2^21 for x <= 765),
    // and (x * 683) >> 11 is x / 3 for every such x. A shift brings the next lane's low bits
    // into the top of each lane; the mask drops them.
    const std::uint64_t v0 = lanes(expand5[c0 >> 11], expand6[(c0 >> 5) & 63], expand5[c0 & 31]);
    const std::uint64_t v1 = lanes(expand5[c1 >> 11], expand6[(c1 >> 5) & 63], expand5[c1 & 31]);
    const std::uint64_t third = (((2 * v0 + v1) * 683) >> 11) & LaneBytes;
    const std::uint64_t twoThirds = (((v0 + 2 * v1) * 683) >> 11) & LaneBytes;
    out[0] = v0;
    out[1] = v1;
    if constexpr (Compression == 1) {
        // Both modes are worked out and one picked without a branch: with real textures the
        // mode changes from block to block unpredictably.
        const bool fourColours = c0 > c1;
        out[2] = fourColours ? third : ((v0 + v1) >> 1) & LaneBytes;
        out[3] = fourColours ? twoThirds : 0;
        return fourColours;
    }
    out[2] = third;
    out[3] = twoThirds;
    return true;
}

// The block's four colours; DXT3 and DXT5 leave alpha 0 for the alpha block to fill.
template <int Compression>
void blockColours(std::uint32_t ends, bool alpha, std::uint32_t colours[4])
{
    std::uint64_t mixed[4];
    const bool fourColours = colourLanes<Compression>(ends, mixed);
    const std::uint32_t opaque = Compression == 1 ? 0xFF000000u : 0;
    for (int k = 0; k < 3; ++k)
        colours[k] = opaque | fromLanes(mixed[k]);
    colours[3] = Compression == 1 && !fourColours && alpha ? 0u : opaque | fromLanes(mixed[3]);
}

// Writes one 4 x 4 block as four rows of four texels, stride texels apart.
template <int Compression>
void decodeBlock(const std::uint8_t* p, std::uint32_t* dst, std::size_t stride, bool alpha)
{
    std::uint64_t alphaBits = 0;
    if constexpr (Compression != 1) {
        alphaBits = load64(p);
        p += 8;
    }
    std::uint32_t colours[4];
    blockColours<Compression>(load32(p), alpha, colours);
    std::uint32_t indices = load32(p + 4);

    if constexpr (Compression == 1) {
        for (int row = 0; row < 4; ++row, dst += stride, indices >>= 8) {
            dst[0] = colours[indices & 3];
            dst[1] = colours[(indices >> 2) & 3];
            dst[2] = colours[(indices >> 4) & 3];
            dst[3] = colours[(indices >> 6) & 3];
        }
    } else if constexpr (Compression == 3) {
        for (int row = 0; row < 4; ++row, dst += stride, indices >>= 8, alphaBits >>= 16) {
            dst[0] = colours[indices & 3] | alpha4[alphaBits & 15];
            dst[1] = colours[(indices >> 2) & 3] | alpha4[(alphaBits >> 4) & 15];
            dst[2] = colours[(indices >> 4) & 3] | alpha4[(alphaBits >> 8) & 15];
            dst[3] = colours[(indices >> 6) & 3] | alpha4[(alphaBits >> 12) & 15];
        }
    } else {
        const std::uint32_t a0 = std::uint32_t(alphaBits & 0xFF);
        const std::uint32_t a1 = std::uint32_t((alphaBits >> 8) & 0xFF);
        std::uint32_t table[8] = {a0 << 24, a1 << 24};
        if (a0 > a1) {
            for (std::uint32_t i = 1; i <= 6; ++i)
                table[i + 1] = ((7 - i) * a0 + i * a1) / 7 << 24;
        } else {
            for (std::uint32_t i = 1; i <= 4; ++i)
                table[i + 1] = ((5 - i) * a0 + i * a1) / 5 << 24;
            table[6] = 0;
            table[7] = 255u << 24;
        }
        std::uint64_t alphaIndices = alphaBits >> 16;
        for (int row = 0; row < 4; ++row, dst += stride, indices >>= 8, alphaIndices >>= 12) {
            dst[0] = colours[indices & 3] | table[alphaIndices & 7];
            dst[1] = colours[(indices >> 2) & 3] | table[(alphaIndices >> 3) & 7];
            dst[2] = colours[(indices >> 4) & 3] | table[(alphaIndices >> 6) & 7];
            dst[3] = colours[(indices >> 6) & 3] | table[(alphaIndices >> 9) & 7];
        }
    }
}

void decodeBlockAt(int compression, const std::uint8_t* p, std::uint32_t* dst, std::size_t stride, bool alpha)
{
    if (compression == 1)
        decodeBlock<1>(p, dst, stride, alpha);
    else if (compression == 3)
        decodeBlock<3>(p, dst, stride, alpha);
    else
        decodeBlock<5>(p, dst, stride, alpha);
}

// Texels of a block that lie inside the raster; a block on the right or bottom edge may
// reach past it.
void putClipped(const std::uint32_t* texels, std::uint32_t* pixels, int width, int height, int x, int y)
{
    for (int i = 0; i < 16; ++i) {
        const int px = x + i % 4, py = y + i / 4;
        if (px >= 0 && py >= 0 && px < width && py < height)
            pixels[std::size_t(py) * std::size_t(width) + std::size_t(px)] = texels[i];
    }
}

template <int Compression>
void decodeDxtLevel(const RasterPlan& plan, std::uint32_t* pixels)
{
    constexpr std::size_t blockBytes = dxtBlockBytes(Compression);
    const int width = plan.width;
    const int height = plan.height;
    const std::size_t stride = std::size_t(width);
    // Local copies: the pixel stores could otherwise alias the plan and force re-reads.
    const bool alpha = plan.alpha;
    const std::uint8_t* block = plan.level;
    for (int y = 0; y < height; y += 4) {
        std::uint32_t* row = pixels + std::size_t(y) * stride;
        int x = 0;
        if (y + 4 <= height)
            for (; x + 4 <= width; x += 4, block += blockBytes)
                decodeBlock<Compression>(block, row + x, stride, alpha);
        for (; x < width; x += 4, block += blockBytes) {
            std::uint32_t texels[16];
            decodeBlock<Compression>(block, texels, 4, alpha);
            putClipped(texels, pixels, width, height, x, y);
        }
    }
}

// Premultiplied sums of the texels of one box, and the box's texel as their mean: alpha the
// mean alpha, each colour the mean of colour times alpha.
struct BoxSum {
    std::uint32_t a = 0, r = 0, g = 0, b = 0;

    void add(std::uint32_t texel)
    {
        const std::uint32_t alpha = texel >> 24;
        a += alpha;
        r += ((texel >> 16) & 0xFF) * alpha;
        g += ((texel >> 8) & 0xFF) * alpha;
        b += (texel & 0xFF) * alpha;
    }
    std::uint32_t mean(std::uint32_t n) const
    {
        // Whole blocks divide by constants, which compile to multiplications.
        if (n == 16)
            return argb(a / 16, r / (255 * 16), g / (255 * 16), b / (255 * 16));
        return argb(a / n, r / (255 * n), g / (255 * n), b / (255 * n));
    }
};

// For each byte of four 2-bit indices: how often each index occurs, one count per byte.
constexpr auto indexCounts = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t byte = 0; byte < 256; ++byte)
        for (int texel = 0; texel < 4; ++texel)
            table[byte] += 1u << (8 * ((byte >> (2 * texel)) & 3));
    return table;
}();

template <int Compression>
void reduceDxtLevel(const RasterPlan& plan, std::uint32_t* out)
{
    constexpr std::size_t blockBytes = dxtBlockBytes(Compression);
    constexpr int Side = DxtBlockSide;
    const int width = plan.width, height = plan.height;
    const bool alpha = plan.alpha;
    const std::uint8_t* block = plan.level;
    for (int y = 0; y < height; y += Side) {
        const int rows = std::min(Side, height - y);
        for (int x = 0; x < width; x += Side, block += blockBytes, ++out) {
            const int columns = std::min(Side, width - x);
            if (Compression == 1 && rows == Side && columns == Side) {
                // A whole DXT1 block is its four colours, each as often as its index occurs.
                // Every alpha is 0 or 255, so the premultiplied mean of a channel is the sum of
                // the opaque texels' values over 16, all three channels summed in their lanes
                // (16 * 255 fits in a lane).
                std::uint64_t mixed[4];
                const bool fourColours = colourLanes<1>(load32(block), mixed);
                const std::uint32_t indices = load32(block + 4);
                const std::uint32_t counts = indexCounts[indices & 0xFF] + indexCounts[(indices >> 8) & 0xFF]
                    + indexCounts[(indices >> 16) & 0xFF] + indexCounts[indices >> 24];
                std::uint64_t total = 0;
                for (int k = 0; k < 4; ++k)
                    total += ((counts >> (8 * k)) & 0xFF) * mixed[k];
                const std::uint32_t opaqueTexels = !fourColours && alpha ? 16 - (counts >> 24) : 16;
                constexpr std::uint64_t Lane = (1u << 21) - 1;
                *out = argb(opaqueTexels * 255 / 16, std::uint32_t((total >> 42 & Lane) / 16),
                            std::uint32_t((total >> 21 & Lane) / 16), std::uint32_t((total & Lane) / 16));
                continue;
            }
            std::uint32_t texels[16];
            decodeBlock<Compression>(block, texels, Side, alpha);
            BoxSum sum;
            for (int row = 0; row < rows; ++row)
                for (int column = 0; column < columns; ++column)
                    sum.add(texels[row * Side + column]);
            *out = sum.mean(std::uint32_t(rows * columns));
        }
    }
}

void reduceUncompressed(const RasterPlan& plan, std::uint32_t* out)
{
    constexpr int Side = DxtBlockSide;
    const std::size_t width = std::size_t(plan.width);
    std::vector<std::uint32_t> rows(width * Side);
    for (int y = 0; y < plan.height; y += Side) {
        const int count = std::min(Side, plan.height - y);
        decodeUncompressedRows(plan, std::size_t(y), std::size_t(count), rows.data());
        for (std::size_t x = 0; x < width; x += Side, ++out) {
            const std::size_t columns = std::min<std::size_t>(Side, width - x);
            BoxSum sum;
            for (int row = 0; row < count; ++row)
                for (std::size_t column = 0; column < columns; ++column)
                    sum.add(rows[std::size_t(row) * width + x + column]);
            *out = sum.mean(std::uint32_t(std::size_t(count) * columns));
        }
    }
}

// Large buffers are backed by huge pages where the system offers them: a 4096 x 4096
// texture would otherwise take some 16,000 page faults to fill.
void adviseLarge(std::uint32_t* pixels, std::size_t count)
{
#ifdef __linux__
    constexpr std::uintptr_t Page = 4096;
    const std::size_t bytes = count * 4;
    if (bytes < LargeBytes)
        return;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(pixels) + Page - 1) & ~(Page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(pixels) + bytes) & ~(Page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)pixels;
    (void)count;
#endif
}

} // namespace

void decodeDxtBlock(LevelCursor& level, DecodedRaster& raster, int x, int y, int compression, bool alpha)
{
    const std::size_t blockBytes = dxtBlockBytes(compression);
    if (level.remaining < blockBytes)
        fail("Incomplete raster");
    std::uint32_t texels[16];
    decodeBlockAt(compression, level.data, texels, 4, alpha);
    level.data += blockBytes;
    level.remaining -= blockBytes;
    putClipped(texels, raster.pixels.data(), raster.width, raster.height, x, y);
}

RasterPlan planRaster(const std::uint8_t* bytes, std::size_t length, int level)
{
    if (length < NativeField::Platform.width)
        fail("Incomplete raster");
    const std::uint32_t platform = loadU32(bytes + NativeField::Platform.offset);
    if (platform != PlatformD3d8 && platform != PlatformD3d9)
        fail("Expected PC TXD");
    if (length < NativeFixedBytes)
        fail("Incomplete raster");

    const NativeHeader header = readNativeHeader(bytes);
    RasterPlan plan;
    plan.width = header.width;
    plan.height = header.height;
    plan.depth = header.depth;
    plan.pixelFormat = header.rasterFormat & PixelFormatMask;
    if (plan.width == 0 || plan.height == 0 || plan.width > NativeMaxDimension || plan.height > NativeMaxDimension ||
        plan.width * plan.height > 16777216)
        fail("Unsupported texture dimensions");
    if (header.cubeMap())
        fail("Unsupported cube map");
    plan.compression = header.compression();
    plan.alpha = header.hasAlpha();
    if (plan.compression != 0 && plan.compression != 1 && plan.compression != 3 && plan.compression != 5)
        fail("Unsupported compression");

    std::size_t position = NativeFixedBytes;
    plan.paletteEntries = paletteEntryCount(header.rasterFormat);
    if (length - position < std::size_t(plan.paletteEntries) * 4)
        fail("Incomplete raster");
    for (int i = 0; i < plan.paletteEntries; ++i) {
        const std::uint8_t* e = bytes + position + 4 * i;
        plan.palette[i] = argb(plan.alpha ? e[3] : 255, e[0], e[1], e[2]);
    }
    position += std::size_t(plan.paletteEntries) * 4;

    // Levels below the top one are reached over the sizes of those before them.
    if (level < 0 || (level > 0 && level >= header.levelCount))
        fail("Incomplete raster");
    for (int k = 0;; ++k) {
        if (length - position < 4)
            fail("Incomplete raster");
        plan.levelSize = loadU32(bytes + position);
        position += 4;
        if (length - position < plan.levelSize)
            fail("Incomplete raster");
        if (k == level)
            break;
        position += plan.levelSize;
        plan.width = std::max(1, plan.width / 2);
        plan.height = std::max(1, plan.height / 2);
    }
    plan.level = bytes + position;

    // Every shortfall the reads would meet is found before the buffer is made, so a corrupt
    // header never costs a large allocation.
    if (plan.compression) {
        if (plan.levelSize < dxtLevelBytes(std::size_t(plan.width), std::size_t(plan.height), plan.compression))
            fail("Incomplete raster");
    } else {
        checkUncompressed(plan);
    }
    return plan;
}

void checkPlannedRaster(const RasterPlan& plan)
{
    // Only a palette of fewer than 256 entries can be indexed past its end.
    if (plan.compression || plan.paletteEntries == 0 || plan.paletteEntries == 256)
        return;
    for (std::size_t y = 0; y < std::size_t(plan.height); ++y) {
        const std::uint8_t* row = plan.level + y * plan.stride;
        for (std::size_t x = 0; x < std::size_t(plan.width); ++x)
            if (row[x] >= plan.paletteEntries)
                fail("Incomplete raster");
    }
}

void decodePlannedRaster(const RasterPlan& plan, std::uint32_t* pixels)
{
    adviseLarge(pixels, std::size_t(plan.width) * std::size_t(plan.height));
    if (plan.compression == 1)
        decodeDxtLevel<1>(plan, pixels);
    else if (plan.compression == 3)
        decodeDxtLevel<3>(plan, pixels);
    else if (plan.compression == 5)
        decodeDxtLevel<5>(plan, pixels);
    else
        decodeUncompressedRows(plan, 0, std::size_t(plan.height), pixels);
}

DecodedRaster decodeRaster(const std::uint8_t* bytes, std::size_t length)
{
    const RasterPlan plan = planRaster(bytes, length);
    DecodedRaster raster;
    raster.width = plan.width;
    raster.height = plan.height;
    const std::size_t count = std::size_t(plan.width) * std::size_t(plan.height);
    // Reserved and advised before the vector fills it, so even its zeroing uses huge pages.
    raster.pixels.reserve(count);
    adviseLarge(raster.pixels.data(), count);
    raster.pixels.resize(count);
    decodePlannedRaster(plan, raster.pixels.data());
    return raster;
}

void reducePlannedRaster(const RasterPlan& plan, std::uint32_t* texels)
{
    if (plan.compression == 1)
        reduceDxtLevel<1>(plan, texels);
    else if (plan.compression == 3)
        reduceDxtLevel<3>(plan, texels);
    else if (plan.compression == 5)
        reduceDxtLevel<5>(plan, texels);
    else
        reduceUncompressed(plan, texels);
}
