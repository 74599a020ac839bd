#include "textures/TextureImage.h"

#include "renderware/Require.h"
#include "renderware/ChunkFraming.h"
#include "textures/raster.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

struct NativeStruct {
    const std::uint8_t* bytes;
    std::size_t size;
};

NativeStruct nativeStruct(const QByteArray& block)
{
    ByteCursor chunk(block);
    const std::int64_t nativeSize = enterChunk(chunk, ChunkId::TextureNative);
    // The struct must lie inside the native's body, not merely inside the block.
    ByteCursor body(QByteArray::fromRawData(block.constData(), qsizetype(chunk.position + nativeSize)));
    body.position = chunk.position;
    const std::int64_t structSize = enterChunk(body, ChunkId::Struct);
    return {reinterpret_cast<const std::uint8_t*>(block.constData() + body.position), std::size_t(structSize)};
}

// 32-bit rows are packed, so the image's buffer is the raster's.
std::uint32_t* pixelsOf(QImage& image)
{
    static_assert(sizeof(QRgb) == sizeof(std::uint32_t));
    return reinterpret_cast<std::uint32_t*>(image.bits());
}

#ifdef __linux__
// From this size on glibc's malloc maps every block afresh and unmaps it on free (its heap keeps
// at most 32 MiB), so it reuses none of them and taking the pixels ourselves loses nothing. Its
// block would start and end inside huge pages, and its header would touch the first page before
// the advice: some 500 of the level's pages would fault one 4 KiB page at a time. Aligned and
// advised before the first touch, every 2 MiB faults once.
constexpr std::size_t FreshlyMappedBytes = std::size_t(32) << 20;
constexpr std::size_t HugePageBytes = std::size_t(2) << 20;

// The buffer of the last large image freed, kept for the next one of its size: the window and
// the exports decode texture after texture, and memory fresh from the kernel is cleared on its
// first touch, a pass over it about as long as the decode. At most one, of at most 64 MiB (a
// 4096 x 4096 image), is kept idle.
constexpr std::size_t KeptBytesLimit = std::size_t(64) << 20;

struct LargeBuffer {
    void* pixels = nullptr;
    std::size_t bytes = 0;
};

struct KeptBuffer {
    std::mutex mutex;
    LargeBuffer buffer;
};

// Never destroyed: an image may outlive every other static.
KeptBuffer& keptBuffer()
{
    static auto* kept = new KeptBuffer;
    return *kept;
}

void* takeLargeBuffer(std::size_t bytes)
{
    KeptBuffer& kept = keptBuffer();
    {
        const std::lock_guard<std::mutex> lock(kept.mutex);
        if (kept.buffer.pixels && kept.buffer.bytes == bytes)
            return std::exchange(kept.buffer, LargeBuffer()).pixels;
    }
    void* pixels = std::aligned_alloc(HugePageBytes, bytes);
    if (pixels)
        ::madvise(pixels, bytes, MADV_HUGEPAGE);
    return pixels;
}

void giveBackLargeBuffer(void* info)
{
    const std::unique_ptr<LargeBuffer> freed(static_cast<LargeBuffer*>(info));
    void* dropped = freed->pixels;
    if (freed->bytes <= KeptBytesLimit) {
        KeptBuffer& kept = keptBuffer();
        const std::lock_guard<std::mutex> lock(kept.mutex);
        dropped = std::exchange(kept.buffer, *freed).pixels;
    }
    std::free(dropped);
}

QImage hugePageImage(int width, int height, QImage::Format format)
{
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * sizeof(QRgb);
    if (bytes < FreshlyMappedBytes)
        return QImage();
    const std::size_t mapped = (bytes + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
    void* pixels = takeLargeBuffer(mapped);
    if (!pixels)
        return QImage();
    auto* info = new LargeBuffer{pixels, mapped};
    QImage image(static_cast<uchar*>(pixels), width, height, qsizetype(width) * qsizetype(sizeof(QRgb)), format,
                 giveBackLargeBuffer, info);
    if (image.isNull())
        giveBackLargeBuffer(info);
    return image;
}
#endif

QImage newImage(int width, int height, QImage::Format format)
{
#ifdef __linux__
    QImage image = hugePageImage(width, height, format);
    if (image.isNull())
        image = QImage(width, height, format);
#else
    QImage image(width, height, format);
#endif
    require(!image.isNull(), QStringLiteral("Cannot allocate texture image"));
    return image;
}

} // namespace

QImage textureToImage(const QByteArray& block)
{
    return textureToImage(block, QImage());
}

QImage textureToImage(const QByteArray& block, QImage&& reuse)
{
    const NativeStruct native = nativeStruct(block);
    const RasterPlan plan = planRaster(native.bytes, native.size);
    QImage image = std::move(reuse);
    // bits() of a shared image would copy it first.
    if (image.isNull() || !image.isDetached() || image.format() != QImage::Format_ARGB32
        || image.size() != QSize(plan.width, plan.height))
        image = newImage(plan.width, plan.height, QImage::Format_ARGB32);
    decodePlannedRaster(plan, pixelsOf(image));
    return image;
}

void checkTextureDecodes(const QByteArray& block)
{
    const NativeStruct native = nativeStruct(block);
    checkPlannedRaster(planRaster(native.bytes, native.size));
}

QImage textureIconSource(const QByteArray& block, int side)
{
    const NativeStruct native = nativeStruct(block);
    const RasterPlan top = planRaster(native.bytes, native.size);
    // Levels halve until 1 x 1, so the level count alone does not say which exist.
    const int levelCount = native.bytes[NativeField::LevelCount.offset];
    int level = 0;
    while (level + 1 < levelCount && std::max(top.width >> (level + 1), top.height >> (level + 1)) >= side)
        ++level;
    if (level > 0) {
        // The top level decides whether the texture decodes at all, as in the preview.
        checkPlannedRaster(top);
        try {
            const RasterPlan mip = planRaster(native.bytes, native.size, level);
            QImage image = newImage(mip.width, mip.height, QImage::Format_ARGB32);
            decodePlannedRaster(mip, pixelsOf(image));
            image.convertTo(QImage::Format_ARGB32_Premultiplied);
            return image;
        } catch (const std::runtime_error&) {
            // A broken smaller level still leaves the top one to reduce.
        }
    }
    if (std::max(reducedSide(top.width), reducedSide(top.height)) < side) {
        // Small enough to take whole; reduced, it would lose detail the icon still shows.
        QImage image = newImage(top.width, top.height, QImage::Format_ARGB32);
        decodePlannedRaster(top, pixelsOf(image));
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
        return image;
    }
    QImage image = newImage(reducedSide(top.width), reducedSide(top.height), QImage::Format_ARGB32_Premultiplied);
    reducePlannedRaster(top, pixelsOf(image));
    return image;
}
