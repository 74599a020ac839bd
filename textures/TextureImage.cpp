#include "textures/TextureImage.h"

#include "archive/AssetFile.h"
#include "renderware/ByteCursor.h"
#include "textures/raster.h"

#include <cstring>

namespace {

// Checks the header of the chunk at the cursor and returns its body's size, leaving the cursor
// on the body. The body is not copied: the struct goes to the decoder in place.
std::int64_t enterChunk(ByteCursor& cursor, std::uint32_t type)
{
    require(cursor.readU32() == type, QStringLiteral("Unexpected RenderWare chunk"));
    const std::uint32_t size = cursor.readU32();
    cursor.skip(4);
    cursor.need(size);
    return size;
}

} // namespace

QImage textureToImage(const QByteArray& block)
{
    ByteCursor chunk(block);
    const std::int64_t nativeSize = enterChunk(chunk, 0x15);
    // The struct must lie inside the native's body, not merely inside the block.
    ByteCursor body(QByteArray::fromRawData(block.constData(), qsizetype(chunk.position + nativeSize)));
    body.position = chunk.position;
    const std::int64_t structSize = enterChunk(body, 0x01);
    const DecodedRaster raster =
        decodeRaster(reinterpret_cast<const std::uint8_t*>(block.constData() + body.position), std::size_t(structSize));

    QImage image(raster.width, raster.height, QImage::Format_ARGB32);
    require(!image.isNull(), QStringLiteral("Cannot allocate texture image"));
    for (int y = 0; y < raster.height; ++y)
        std::memcpy(image.scanLine(y), raster.pixels.data() + std::size_t(y) * std::size_t(raster.width),
                    std::size_t(raster.width) * 4);
    return image;
}
