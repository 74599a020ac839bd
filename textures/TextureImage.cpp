#include "textures/TextureImage.h"

#include "renderware/Require.h"
#include "renderware/ChunkFraming.h"
#include "textures/raster.h"

#include <cstring>

QImage textureToImage(const QByteArray& block)
{
    ByteCursor chunk(block);
    const std::int64_t nativeSize = enterChunk(chunk, ChunkId::TextureNative);
    // The struct must lie inside the native's body, not merely inside the block.
    ByteCursor body(QByteArray::fromRawData(block.constData(), qsizetype(chunk.position + nativeSize)));
    body.position = chunk.position;
    const std::int64_t structSize = enterChunk(body, ChunkId::Struct);
    const DecodedRaster raster =
        decodeRaster(reinterpret_cast<const std::uint8_t*>(block.constData() + body.position), std::size_t(structSize));

    QImage image(raster.width, raster.height, QImage::Format_ARGB32);
    require(!image.isNull(), QStringLiteral("Cannot allocate texture image"));
    for (int y = 0; y < raster.height; ++y)
        std::memcpy(image.scanLine(y), raster.pixels.data() + std::size_t(y) * std::size_t(raster.width),
                    std::size_t(raster.width) * 4);
    return image;
}
