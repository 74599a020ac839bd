// Level-0 decoding speed of textures in each layout. DXT levels are compared with libsquish
// decoding the very same blocks on one thread through its fastest path (one Decompress per
// block, rows copied into place), the uncompressed layouts with a bare loop doing the same
// memory work into the same reused buffer (32-bit also with a bare streaming copy); every row
// of both sizes is timed in the same interleaved rounds. textureToImage, what the window
// calls, is timed fresh and decoding into a kept image, and each layout's cost per pixel at
// 4096² is set against 1024², the bare copies' as well: what the memory itself allows. Last,
// the page faults of a fresh image at each size. The decoders round differently on purpose,
// so this compares speed only, never pixels.
#include "Timing.h"
#include "renderware/ChunkFraming.h"
#include "renderware/VersionStamp.h"
#include "textures/TextureImage.h"
#include "textures/raster.h"

#include <emmintrin.h>
#include <omp.h>
#include <squish.h>
#include <sys/resource.h>

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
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

// Thread CPU time: it counts the kernel clearing fresh pages for this thread, which is what
// the sizes are compared on, and not the time a busy machine keeps the thread waiting.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double secondsOf(const std::function<void()>& call, int calls)
{
    const double start = threadSeconds();
    for (int i = 0; i < calls; ++i)
        call();
    return (threadSeconds() - start) / calls;
}

volatile std::uint32_t sink;

double mpx(int size, double seconds)
{
    return double(size) * size / seconds / 1e6;
}

// One row of the table: its contenders, all timed in the same interleaved rounds as every
// other row's (both sizes), and how to print their best times.
struct Row {
    int size = 0;
    std::vector<std::function<void()>> calls;
    std::function<void(const std::vector<double>&)> print;
    std::vector<double> best;
};

// Best time per call of each contender of every row, rounds interleaved across all rows so
// that a slow moment of the machine hits all of them alike.
void measureInterleaved(std::vector<Row>& rows)
{
    for (Row& row : rows) {
        row.best.assign(row.calls.size(), 1e9);
        for (const auto& call : row.calls)
            call(); // warm-up: heap, caches
    }
    for (int round = 0; round < 15; ++round)
        for (Row& row : rows) {
            const int perRound = std::max(1, int(4e6 / (double(row.size) * row.size)));
            // Each contender opens the row in turn: the first finds the caches full of the last
            // row's data, the others of this row's.
            const std::size_t n = row.calls.size();
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t i = (k + std::size_t(round)) % n;
                row.best[i] = std::min(row.best[i], secondsOf(row.calls[i], perRound));
            }
        }
}

// The inputs of a row, kept alive while it is measured.
struct Input {
    std::vector<std::uint8_t> native;
    QByteArray chunk;
    std::vector<std::uint32_t> reused; // a buffer the decoders and the baselines write again
    QImage image;                      // the image textureToImage decodes into again
    RasterPlan plan;
};

std::shared_ptr<Input> input(std::vector<std::uint8_t> native)
{
    auto in = std::make_shared<Input>();
    in->native = std::move(native);
    in->chunk = nativeChunk(in->native);
    in->plan = planRaster(in->native.data(), in->native.size());
    in->reused.resize(std::size_t(in->plan.width) * std::size_t(in->plan.height));
    return in;
}

// decodeRaster, the planned decode into a reused buffer, textureToImage fresh and into a kept image.
void addOurs(Row& row, const std::shared_ptr<Input>& in)
{
    row.calls.push_back([in] {
        decodePlannedRaster(in->plan, in->reused.data());
        sink = in->reused[in->reused.size() / 2];
    });
    row.calls.push_back([in] {
        const DecodedRaster raster = decodeRaster(in->native.data(), in->native.size());
        sink = raster.pixels[raster.pixels.size() / 2 + 5];
    });
    row.calls.push_back([in] {
        const QImage image = textureToImage(in->chunk);
        sink = image.pixel(image.width() / 2, image.height() / 2);
    });
    row.calls.push_back([in] {
        in->image = textureToImage(in->chunk, std::move(in->image));
        sink = in->image.pixel(in->image.width() / 2, in->image.height() / 2);
    });
}

Row dxtRow(int size, const char* name, std::uint32_t fourCc, int squishFlags)
{
    const std::size_t blockBytes = squishFlags == squish::kDxt1 ? 8 : 16;
    const std::size_t blocks = std::size_t(size / 4) * std::size_t(size / 4);
    // Random colour pairs put about half the DXT1 blocks in each colour mode.
    const auto in = input(nativeStruct(size, 0x0300, fourCc, 16, 9, 0, blocks * blockBytes));
    Row row;
    row.size = size;
    addOurs(row, in);
    // libsquish decoding the same blocks into the same kind of reused buffer.
    auto rgba = std::make_shared<std::vector<std::uint8_t>>(std::size_t(size) * std::size_t(size) * 4);
    row.calls.push_back([in, rgba, size, squishFlags, blockBytes] {
        std::uint8_t texels[64];
        const std::uint8_t* block = in->native.data() + 92;
        for (int y = 0; y < size; y += 4) {
            for (int x = 0; x < size; x += 4, block += blockBytes) {
                squish::Decompress(texels, block, squishFlags);
                for (int r = 0; r < 4; ++r)
                    std::memcpy(&(*rgba)[(std::size_t(y + r) * std::size_t(size) + std::size_t(x)) * 4], texels + 16 * r, 16);
            }
        }
        sink = (*rgba)[rgba->size() / 2];
    });
    row.print = [size, name](const std::vector<double>& t) {
        std::printf("%-6s %4d²  blocks %7.1f Mpx/s = %.2f× libsquish per block (%6.1f Mpx/s);   decodeRaster %.2f×, "
                    "textureToImage %.2f× (into a kept image %.2f×) of libsquish\n",
                    name, size, mpx(size, t[0]), t[4] / t[0], mpx(size, t[4]), t[4] / t[1], t[4] / t[2], t[4] / t[3]);
    };
    return row;
}

// The texels of a 32-bit level copied four at a time with fill ORed in (0xFF000000 sets every
// alpha byte, the opaque layout's work), with plain stores or with streaming ones (whole lines
// written past the caches, the fastest way to move a level that does not fit them).
template <bool Streaming>
void vectorCopy(const std::uint8_t* level, std::size_t texels, std::uint32_t fill, std::uint32_t* out)
{
    const __m128i mask = _mm_set1_epi32(int(fill));
    const auto* in = reinterpret_cast<const __m128i*>(level);
    auto* to = reinterpret_cast<__m128i*>(out);
    for (std::size_t i = 0; i < texels / 4; ++i) {
        const __m128i v = _mm_or_si128(_mm_loadu_si128(in + i), mask);
        if constexpr (Streaming)
            _mm_stream_si128(to + i, v);
        else
            _mm_storeu_si128(to + i, v);
    }
    _mm_sfence();
}

// Uncompressed layouts against a bare loop doing the same memory work into the same reused
// buffer: a palette lookup per texel for PAL8; for 32-bit a memcpy of the texels (a vector
// copy setting the alpha bytes for the opaque layout), and the same with streaming stores.
Row plainRow(int size, const char* name, std::uint32_t rasterFormat, std::uint32_t format, std::uint8_t depth,
             bool alpha, std::size_t paletteBytes)
{
    const std::size_t texels = std::size_t(size) * std::size_t(size);
    const auto in = input(nativeStruct(size, rasterFormat, format, depth, alpha ? 1 : 0, paletteBytes, texels * depth / 8));
    Row row;
    row.size = size;
    addOurs(row, in);
    if (paletteBytes) {
        row.calls.push_back([in, texels, paletteBytes] {
            const std::uint8_t* level = in->native.data() + 92 + paletteBytes;
            const std::uint32_t* palette = in->plan.palette;
            std::uint32_t* out = in->reused.data();
            for (std::size_t i = 0; i < texels; ++i)
                out[i] = palette[level[i]];
            sink = out[texels / 2];
        });
    } else {
        row.calls.push_back([in, texels, alpha] {
            if (alpha)
                std::memcpy(in->reused.data(), in->native.data() + 92, texels * 4);
            else
                vectorCopy<false>(in->native.data() + 92, texels, 0xFF000000u, in->reused.data());
            sink = in->reused[texels / 2];
        });
        row.calls.push_back([in, texels, alpha] {
            vectorCopy<true>(in->native.data() + 92, texels, alpha ? 0 : 0xFF000000u, in->reused.data());
            sink = in->reused[texels / 2];
        });
    }
    row.print = [size, name, paletteBytes](const std::vector<double>& t) {
        std::printf("%-13s %4d²  planned decode %7.1f Mpx/s (%.2f× the time of the bare loop)   decodeRaster %.2f×   "
                    "textureToImage %.2f× (into a kept image %.2f×)",
                    name, size, mpx(size, t[0]), t[0] / t[4], t[1] / t[4], t[2] / t[4], t[3] / t[4]);
        if (!paletteBytes)
            std::printf("   bare streaming copy %.2f×", t[5] / t[4]);
        std::printf("\n");
    };
    return row;
}

// Minor page faults of this thread so far: each is the kernel mapping (and clearing) fresh memory.
long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

} // namespace

int main()
{
    // Debian's libsquish spreads DecompressImage over every core with OpenMP; our decoder
    // uses one thread, so the baseline does too.
    omp_set_num_threads(1);
    struct Layout {
        const char* name;
        std::function<Row(int)> row;
    };
    const std::vector<Layout> layouts = {
        {"DXT1", [](int size) { return dxtRow(size, "DXT1", 0x31545844, squish::kDxt1); }},
        {"DXT3", [](int size) { return dxtRow(size, "DXT3", 0x33545844, squish::kDxt3); }},
        {"DXT5", [](int size) { return dxtRow(size, "DXT5", 0x35545844, squish::kDxt5); }},
        {"PAL8", [](int size) { return plainRow(size, "PAL8", 0x2500, 41, 8, true, 1024); }},
        {"32-bit", [](int size) { return plainRow(size, "32-bit", 0x0500, 21, 32, true, 0); }},
        {"32-bit opaque", [](int size) { return plainRow(size, "32-bit opaque", 0x0600, 22, 32, false, 0); }},
    };
    const std::size_t count = layouts.size();
    std::vector<Row> rows;
    for (const int size : {1024, 4096})
        for (const Layout& layout : layouts)
            rows.push_back(layout.row(size));
    measureInterleaved(rows);
    for (const Row& row : rows)
        row.print(row.best);
    // The cost per pixel of a 4096² decode against a 1024² one of the same layout (the first
    // rows are 1024², the rest 4096²): the decoder alone, textureToImage fresh and into a kept
    // image, and for the uncompressed layouts the bare loops: what the memory itself allows.
    for (std::size_t i = 0; i < count; ++i) {
        const std::vector<double>& small = rows[i].best;
        const std::vector<double>& large = rows[i + count].best;
        std::printf("%-13s per-pixel cost 4096² / 1024²: planned decode %.2f×, textureToImage %.2f×, into a kept image %.2f×",
                    layouts[i].name, large[0] / small[0] / 16, large[2] / small[2] / 16, large[3] / small[3] / 16);
        if (small.size() > 5)
            std::printf(";   bare loop %.2f×, bare streaming copy %.2f×, the faster bare copy at each size %.2f×",
                        large[4] / small[4] / 16, large[5] / small[5] / 16,
                        std::min(large[4], large[5]) / std::min(small[4], small[5]) / 16);
        std::printf("\n");
    }
    // Fresh images: the memory the kernel maps and clears for each. A 1024² buffer (4 MiB) is
    // handed back to the heap and taken again by the next call; a 4096² one (64 MiB) is past the
    // heap's largest, so textureToImage keeps the last one freed for the next image of its size.
    for (const std::size_t i : {std::size_t(4), std::size_t(4) + count}) {
        const long before = pageFaults();
        for (int call = 0; call < 10; ++call)
            rows[i].calls[2]();
        std::printf("textureToImage %d², fresh: %.0f page faults per call\n", rows[i].size, double(pageFaults() - before) / 10);
    }
    return 0;
}
