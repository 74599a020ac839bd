// Level-0 decoding speed of 1024 x 1024 textures in four layouts, with libsquish's
// decompression of the very same DXT blocks as the baseline measured in this run.
#include "Timing.h"
#include "textures/raster.h"

#include <squish.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Size = 1024;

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
std::vector<std::uint8_t> nativeStruct(std::uint32_t rasterFormat, std::uint32_t format, std::uint8_t depth,
                                       std::uint8_t last, std::size_t paletteBytes, std::size_t levelBytes)
{
    Noise noise;
    std::vector<std::uint8_t> out(88 + paletteBytes + 4 + levelBytes);
    put32(out, 0, 9);
    put32(out, 72, rasterFormat);
    put32(out, 76, format);
    out[80] = Size & 0xFF;
    out[81] = Size >> 8;
    out[82] = Size & 0xFF;
    out[83] = Size >> 8;
    out[84] = depth;
    out[85] = 1;
    out[86] = 4;
    out[87] = last;
    for (std::size_t i = 88; i < out.size(); ++i)
        out[i] = noise.next();
    put32(out, 88 + paletteBytes, std::uint32_t(levelBytes));
    return out;
}

// Best time of several rounds, each long enough to be measured reliably.
double secondsPerCall(const std::function<void()>& call)
{
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        int calls = 0;
        const auto start = BenchClock::now();
        double elapsed = 0;
        do {
            call();
            ++calls;
            elapsed = secondsSince(start);
        } while (elapsed < 0.2);
        best = std::min(best, elapsed / calls);
    }
    return best;
}

volatile std::uint32_t sink;

double decodeSeconds(const std::vector<std::uint8_t>& native)
{
    return secondsPerCall([&] {
        const DecodedRaster raster = decodeRaster(native.data(), native.size());
        sink = raster.pixels[std::size_t(raster.width) * 17 + 5];
    });
}

void report(const char* name, double seconds)
{
    std::printf("%-16s %8.1f megapixels/s\n", name, Size * Size / seconds / 1e6);
}

void reportAgainstSquish(const char* name, const std::vector<std::uint8_t>& native, int squishFlags)
{
    const double ours = decodeSeconds(native);
    const std::uint8_t* blocks = native.data() + 92;
    std::vector<std::uint8_t> rgba(std::size_t(Size) * Size * 4);
    const double squish = secondsPerCall([&] {
        squish::DecompressImage(rgba.data(), Size, Size, blocks, squishFlags);
        sink = rgba[1000];
    });
    std::printf("%-16s %8.1f megapixels/s   libsquish %8.1f megapixels/s   ratio %.2f (above 1: faster)\n", name,
                Size * Size / ours / 1e6, Size * Size / squish / 1e6, squish / ours);
}

} // namespace

int main()
{
    const std::size_t blocks = std::size_t(Size / 4) * (Size / 4);
    // Random colour pairs put about half the DXT1 blocks in each colour mode.
    reportAgainstSquish("DXT1", nativeStruct(0x0100, 0x31545844, 16, 9, 0, blocks * 8), squish::kDxt1);
    reportAgainstSquish("DXT5", nativeStruct(0x0300, 0x35545844, 16, 9, 0, blocks * 16), squish::kDxt5);
    report("8-bit palette", decodeSeconds(nativeStruct(0x2500, 41, 8, 1, 1024, std::size_t(Size) * Size)));
    report("32-bit", decodeSeconds(nativeStruct(0x0500, 21, 32, 1, 0, std::size_t(Size) * Size * 4)));
    return 0;
}
