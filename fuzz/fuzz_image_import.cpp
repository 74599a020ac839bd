#include "archive/Package.h"
#include "support/TxdFixtures.h"
#include "textures/TextureImage.h"
#include "textures/TextureImport.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

// Input: byte 0 picks the image format and the game of the dictionary, bytes 1 and 2 the
// width and height (1 to 64), the rest are the pixels, repeated as needed. An imported
// texture, new or replacing, must decode back to the image's own ARGB pixels.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    static const QImage::Format formats[] = {QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_RGB888,
                                             QImage::Format_Grayscale8, QImage::Format_RGB16,
                                             QImage::Format_ARGB32_Premultiplied, QImage::Format_Indexed8};
    const QImage::Format format = formats[(data[0] & 0x7f) % std::size(formats)];
    const bool sanAndreas = data[0] & 0x80;
    const int w = 1 + data[1] % 64;
    const int h = 1 + data[2] % 64;
    QImage image(w, h, format);
    if (format == QImage::Format_Indexed8) {
        QList<QRgb> colours;
        for (int i = 0; i < 256; ++i)
            colours.append(qRgba(i, 255 - i, i * 7, i * 13));
        image.setColorTable(colours);
    }
    const std::uint8_t* pixels = data + 3;
    const std::size_t count = size - 3;
    std::size_t at = 0;
    for (int y = 0; y < h; ++y) {
        uchar* line = image.scanLine(y);
        for (qsizetype x = 0; x < image.bytesPerLine(); ++x)
            line[x] = pixels[at++ % count];
    }
    const QImage expected = image.convertToFormat(QImage::Format_ARGB32);

    BlockList list = splitPackage(dictionaryChunk({}, sanAndreas ? 2 : 0, sanAndreas ? 0x1803FFFF : 0x1003FFFF));
    const AssetBlock added = importImage(list, QStringLiteral("fuzz"), image, -1);
    if (textureToImage(added.data) != expected)
        std::abort();
    list.blocks.append(added);
    const AssetBlock replaced = importImage(list, QStringLiteral("fuzz"), image.mirrored(), 0);
    if (textureToImage(replaced.data) != expected.mirrored())
        std::abort();
    return 0;
}
