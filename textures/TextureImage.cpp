#include "textures/TextureImage.h"

#include "renderware/Require.h"
#include "renderware/ChunkFraming.h"
#include "textures/raster.h"


QImage textureToImage(const QByteArray& block)
{
    ByteCursor chunk(block);
    const std::int64_t nativeSize = enterChunk(chunk, ChunkId::TextureNative);
    // The struct must lie inside the native's body, not merely inside the block.
    ByteCursor body(QByteArray::fromRawData(block.constData(), qsizetype(chunk.position + nativeSize)));
    body.position = chunk.position;
    const std::int64_t structSize = enterChunk(body, ChunkId::Struct);
    const RasterPlan plan =
        planRaster(reinterpret_cast<const std::uint8_t*>(block.constData() + body.position), std::size_t(structSize));

    // Decoded straight into the image: 32-bit rows are packed, so its buffer is the raster's.
    QImage image(plan.width, plan.height, QImage::Format_ARGB32);
    require(!image.isNull(), QStringLiteral("Cannot allocate texture image"));
    static_assert(sizeof(QRgb) == sizeof(std::uint32_t));
    decodePlannedRaster(plan, reinterpret_cast<std::uint32_t*>(image.bits()));
    return image;
}
