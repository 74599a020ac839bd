// Level-0 decoding speed of textures in each layout. DXT levels are compared with libsquish
// decoding the very same blocks on one thread through its fastest path (one Decompress per
// block, rows copied into place), timed in interleaved rounds in this run. textureToImage,
// what the window calls, is timed as well. The decoders round differently on purpose, so
// this compares speed only, never pixels.
#include "Timing.h"
#include "renderware/ChunkFraming.h"
#include "renderware/VersionStamp.h"
#include "textures/TextureImage.h"
#include "textures/raster.h"

#include <omp.h>
#include <squish.h>

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Deterministic bytes, so runs compare.
struct Noise {
    std::uint32_t state = 0x12345678;
    std::uint8_t next()
    {
        state = state * 1664525u + 1013904223u;
        return std::uint8_t(state >> 24);
    }
};

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// A native struct body: fixed part, optional palette, one level of random data.
std::vector<std::uint8_t> nativeStruct(int size, std::uint32_t rasterFormat, std::uint32_t format, std::uint8_t depth,
                                       std::uint8_t last, std::size_t paletteBytes, std::size_t levelBytes)
{
    Noise noise;
    std::vector<std::uint8_t> out(88 + paletteBytes + 4 + levelBytes);
    put32(out, 0, 9);
    put32(out, 72, rasterFormat);
    put32(out, 76, format);
    out[80] = std::uint8_t(size & 0xFF);
    out[81] = std::uint8_t(size >> 8);
    out[82] = std::uint8_t(size & 0xFF);
    out[83] = std::uint8_t(size >> 8);
    out[84] = depth;
    out[85] = 1;
    out[86] = 4;
    out[87] = last;
    for (std::size_t i = 88; i < out.size(); ++i)
        out[i] = noise.next();
    put32(out, 88 + paletteBytes, std::uint32_t(levelBytes));
    return out;
}

// The whole Texture Native chunk around a struct body, as textureToImage takes it.
QByteArray nativeChunk(const std::vector<std::uint8_t>& body)
{
    const QByteArray structBody(reinterpret_cast<const char*>(body.data()), qsizetype(body.size()));
    return makeChunk(ChunkId::TextureNative, saVersionStamp,
                     makeChunk(ChunkId::Struct, saVersionStamp, structBody)
                         + makeChunk(ChunkId::Extension, saVersionStamp, {}));
}

double secondsOf(const std::function<void()>& call, int calls)
{
    const auto start = BenchClock::now();
    for (int i = 0; i < calls; ++i)
        call();
    return secondsSince(start) / calls;
}

// Best time per call of each contender, their rounds interleaved so that a slow moment of
// the machine hits all of them alike.
std::vector<double> interleaved(const std::vector<std::function<void()>>& calls, double pixels)
{
    const int perRound = std::max(1, int(4e6 / pixels));
    std::vector<double> best(calls.size(), 1e9);
    for (const auto& call : calls)
        call(); // warm-up: heap, caches
    for (int round = 0; round < 15; ++round)
        for (std::size_t i = 0; i < calls.size(); ++i)
            best[i] = std::min(best[i], secondsOf(calls[i], perRound));
    return best;
}

volatile std::uint32_t sink;

std::function<void()> ours(const std::vector<std::uint8_t>& native)
{
    return [&native] {
        const DecodedRaster raster = decodeRaster(native.data(), native.size());
        sink = raster.pixels[raster.pixels.size() / 2 + 5];
    };
}

std::function<void()> asImage(const QByteArray& chunk)
{
    return [&chunk] {
        const QImage image = textureToImage(chunk);
        sink = image.pixel(image.width() / 2, image.height() / 2);
    };
}

double mpx(int size, double seconds)
{
    return double(size) * size / seconds / 1e6;
}

void dxtRow(int size, const char* name, std::uint32_t fourCc, int squishFlags)
{
    const std::size_t blockBytes = squishFlags == squish::kDxt1 ? 8 : 16;
    const std::size_t blocks = std::size_t(size / 4) * std::size_t(size / 4);
    // Random colour pairs put about half the DXT1 blocks in each colour mode.
    const std::vector<std::uint8_t> native = nativeStruct(size, 0x0300, fourCc, 16, 9, 0, blocks * blockBytes);
    const QByteArray chunk = nativeChunk(native);
    const std::uint8_t* level = native.data() + 92;
    std::vector<std::uint8_t> rgba(std::size_t(size) * std::size_t(size) * 4);
    const auto squishPerBlock = [&] {
        std::uint8_t texels[64];
        const std::uint8_t* block = level;
        for (int y = 0; y < size; y += 4) {
            for (int x = 0; x < size; x += 4, block += blockBytes) {
                squish::Decompress(texels, block, squishFlags);
                for (int row = 0; row < 4; ++row)
                    std::memcpy(&rgba[(std::size_t(y + row) * std::size_t(size) + std::size_t(x)) * 4], texels + 16 * row, 16);
            }
        }
        sink = rgba[rgba.size() / 2];
    };
    // Block decoding alone, into the same kind of reused buffer libsquish writes to.
    std::vector<std::uint32_t> reused(std::size_t(size) * std::size_t(size));
    const RasterPlan plan = planRaster(native.data(), native.size());
    const auto oursPerBlock = [&] {
        decodePlannedRaster(plan, reused.data());
        sink = reused[reused.size() / 2];
    };
    const std::vector<double> t =
        interleaved({oursPerBlock, squishPerBlock, ours(native), asImage(chunk)}, double(size) * size);
    std::printf("%-6s %4d²  blocks %7.1f Mpx/s = %.2f× libsquish per block (%6.1f Mpx/s);   decodeRaster %.2f×, "
                "textureToImage %.2f× of libsquish\n",
                name, size, mpx(size, t[0]), t[1] / t[0], mpx(size, t[1]), t[1] / t[2], t[1] / t[3]);
}

// Uncompressed layouts against a bare loop doing the same memory work: one 4-byte load and
// store per texel from the level into a fresh buffer.
void plainRow(int size, const char* name, std::uint32_t rasterFormat, std::uint8_t depth, std::size_t paletteBytes)
{
    const std::size_t texels = std::size_t(size) * std::size_t(size);
    const std::vector<std::uint8_t> native =
        nativeStruct(size, rasterFormat, depth == 32 ? 21 : 41, depth, 1, paletteBytes, texels * depth / 8);
    const QByteArray chunk = nativeChunk(native);
    const std::uint8_t* level = native.data() + 92 + paletteBytes;
    const auto copyLoop = [&] {
        std::vector<std::uint32_t> out(texels);
        std::memcpy(out.data(), level, std::min(texels * 4, texels * depth / 8));
        sink = out[texels / 2];
    };
    const std::vector<double> t = interleaved({ours(native), asImage(chunk), copyLoop}, double(texels));
    std::printf("%-6s %4d²  decodeRaster %7.1f Mpx/s (%.2f× of a bare copy)   textureToImage %7.1f Mpx/s (%.2f×)\n",
                name, size, mpx(size, t[0]), t[2] / t[0], mpx(size, t[1]), t[2] / t[1]);
}

} // namespace

int main()
{
    // Debian's libsquish spreads DecompressImage over every core with OpenMP; our decoder
    // uses one thread, so the baseline does too.
    omp_set_num_threads(1);
    for (const int size : {1024, 4096}) {
        dxtRow(size, "DXT1", 0x31545844, squish::kDxt1);
        dxtRow(size, "DXT3", 0x33545844, squish::kDxt3);
        dxtRow(size, "DXT5", 0x35545844, squish::kDxt5);
        plainRow(size, "PAL8", 0x2500, 8, 1024);
        plainRow(size, "32-bit", 0x0500, 32, 0);
    }
    return 0;
}
