#include "textures/PngWriting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sizes around the trial's sampled bands (fewer rows than a band, a band cut by the bottom
// edge), with alpha, smooth and blocky content.
QImage picture(int w, int h, bool smooth)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           smooth ? qRgba(int(128 + 127 * std::sin(x * 0.05)), int(128 + 127 * std::cos(y * 0.07)),
                                          (x + y) & 255, (x * 3 + y) & 255)
                                  : qRgba((x / 4 * 40) & 255, (y / 4 * 70) & 255, 90, (x / 4 + y / 4) % 2 ? 255 : 0));
    return image;
}

TEST(PngBytes, DecodesToTheImagesPixels)
{
    for (const QSize size : {QSize(1, 1), QSize(7, 64), QSize(40, 65), QSize(300, 200), QSize(64, 700)}) {
        for (const bool smooth : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(smooth).toStdString());
            const QImage image = picture(size.width(), size.height(), smooth);
            EXPECT_EQ(QImage::fromData(pngBytes(image)).convertToFormat(QImage::Format_ARGB32), image);
        }
    }
    // A premultiplied image is written unpremultiplied, as Qt's own writer does.
    const QImage premultiplied = picture(50, 90, true).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(QImage::fromData(pngBytes(premultiplied)).convertToFormat(QImage::Format_ARGB32),
              premultiplied.convertToFormat(QImage::Format_ARGB32));
}

} // namespace
