/*
 * Resamples a decoded raster into a new 32-bit DIB section, which the caller then owns. Each
 * output pixel averages a box of source texels, weighting colour by alpha. The raster needs
 * positive sides, because the longer one is a divisor.
 */
#include "thumbnails/Thumbnail.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int MaxThumbnailSide = 1024;

} // namespace

HBITMAP scaleToThumbnail(const DecodedRaster& raster, UINT cx)
{
    const int w = raster.width;
    const int h = raster.height;
    const int side = int(std::min<UINT>(cx, MaxThumbnailSide));
    const int longer = std::max(w, h);
    // At side 256, 512 x 128 becomes 256 x 64; a 2048 x 4 strip would get height 0 without the
    // minimum.
    const int tw = std::max(1, w * side / longer);
    const int th = std::max(1, h * side / longer);

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = tw;
    info.bmiHeader.biHeight = -th; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap)
            DeleteObject(bitmap);
        return nullptr;
    }

    auto* out = static_cast<std::uint32_t*>(bits);
    const std::uint32_t* source = raster.pixels.data();
    for (int y = 0; y < th; ++y) {
        const int y0 = y * h / th;
        // Enlarging can leave a box empty: with h = 2 and th = 4, row 0 spans 0 to 0, so it is
        // widened to one source row.
        const int y1 = std::max(y0 + 1, (y + 1) * h / th);
        for (int x = 0; x < tw; ++x) {
            const int x0 = x * w / tw;
            const int x1 = std::max(x0 + 1, (x + 1) * w / tw);
            std::uint64_t a = 0, r = 0, g = 0, b = 0;
            for (int sy = y0; sy < y1; ++sy) {
                const std::uint32_t* row = source + std::size_t(sy) * std::size_t(w);
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint32_t p = row[sx];
                    const std::uint64_t pa = p >> 24;
                    a += pa;
                    r += ((p >> 16) & 0xFF) * pa;
                    g += ((p >> 8) & 0xFF) * pa;
                    b += (p & 0xFF) * pa;
                }
            }
            // Colour sums carry a factor of alpha, hence 255 * n. One opaque red and one clear
            // texel give alpha 127 and red 127, which is premultiplied.
            const std::uint64_t n = std::uint64_t(x1 - x0) * std::uint64_t(y1 - y0);
            out[std::size_t(y) * std::size_t(tw) + std::size_t(x)] =
                std::uint32_t(a / n) << 24 | std::uint32_t(r / (255 * n)) << 16 | std::uint32_t(g / (255 * n)) << 8 |
                std::uint32_t(b / (255 * n));
        }
    }
    return bitmap;
}
