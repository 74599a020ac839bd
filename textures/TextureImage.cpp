#include "textures/TextureImage.h"

#include "archive/AssetFile.h"
#include "renderware/ByteCursor.h"
#include "textures/raster.h"

#include <cstring>

QImage textureToImage(const QByteArray& block)
{
    ByteCursor chunk(block);
    ByteCursor body(expectChunk(chunk, 0x15));
    const QByteArray nativeStruct = expectChunk(body, 0x01);
    const DecodedRaster raster =
        decodeRaster(reinterpret_cast<const std::uint8_t*>(nativeStruct.constData()), std::size_t(nativeStruct.size()));

    QImage image(raster.width, raster.height, QImage::Format_ARGB32);
    require(!image.isNull(), QStringLiteral("Cannot allocate texture image"));
    for (int y = 0; y < raster.height; ++y)
        std::memcpy(image.scanLine(y), raster.pixels.data() + std::size_t(y) * std::size_t(raster.width),
                    std::size_t(raster.width) * 4);
    return image;
}
