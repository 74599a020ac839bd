/*
 * Builds a texture's mip levels by repeatedly averaging premultiplied linear colour. mipChain
 * converts the image to ARGB32, toLinear turns it into floats, and halve shrinks that float image
 * step by step while toImage writes each result back as 8-bit sRGB. The float level, not the 8-bit
 * one, feeds the next step, so rounding to bytes does not build up down the chain.
 */
#include "textures/MipChain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Premultiplied linear RGBA, one float each.
struct LinearImage {
    int width = 0;
    int height = 0;
    std::vector<float> pixels; // r, g, b, a per pixel
};

float srgbToLinear(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float linearToSrgb(float c)
{
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

const std::array<float, 256>& linearTable()
{
    // Filled on the first call and only read afterwards. Alpha does not go through it, being
    // linear already.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[i] = srgbToLinear(float(i) / 255.0f);
        return t;
    }();
    return table;
}

LinearImage toLinear(const QImage& argb)
{
    const auto& lin = linearTable();
    LinearImage out{argb.width(), argb.height(), std::vector<float>(std::size_t(argb.width()) * argb.height() * 4)};
    float* p = out.pixels.data();
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x, p += 4) {
            const float a = float(qAlpha(row[x])) / 255.0f;
            // Weighting by alpha keeps hidden colour out of later averages: opaque red beside
            // fully transparent green gives pure red at half alpha.
            p[0] = lin[qRed(row[x])] * a;
            p[1] = lin[qGreen(row[x])] * a;
            p[2] = lin[qBlue(row[x])] * a;
            p[3] = a;
        }
    }
    return out;
}

int toByte(float v)
{
    return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

QImage toImage(const LinearImage& level)
{
    QImage out(level.width, level.height, QImage::Format_ARGB32);
    const float* p = level.pixels.data();
    for (int y = 0; y < level.height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < level.width; ++x, p += 4) {
            const float a = p[3];
            // The sRGB curve needs plain colour, so the alpha weighting is undone first. A fully
            // transparent pixel has no colour to recover and becomes black instead of dividing by
            // zero.
            const float unpremultiply = a > 0.0f ? 1.0f / a : 0.0f;
            row[x] = qRgba(toByte(linearToSrgb(p[0] * unpremultiply)), toByte(linearToSrgb(p[1] * unpremultiply)),
                           toByte(linearToSrgb(p[2] * unpremultiply)), toByte(a));
        }
    }
    return out;
}

// Which source pixels cover destination pixel d, and how much of each: the box of width
// source/destination, so an odd size shares its middle pixel between neighbours.
struct Tap {
    int index;
    float weight;
};

// The weights for one destination pixel add up to 1, which keeps brightness. For 5 to 2 the scale
// is 2.5: pixel 0 takes sources 0, 1, 2 at 0.4, 0.4, 0.2 and pixel 1 takes 2, 3, 4 at 0.2, 0.4,
// 0.4.
std::vector<std::vector<Tap>> boxTaps(int source, int destination)
{
    std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(destination));
    const double scale = double(source) / destination;
    for (int d = 0; d < destination; ++d) {
        const double begin = d * scale, end = (d + 1) * scale;
        for (int s = int(begin); s < source && s < end; ++s) {
            const double covered = std::min<double>(end, s + 1) - std::max<double>(begin, s);
            // Skips slivers that come from rounding in begin and end.
            if (covered > 1e-9)
                taps[std::size_t(d)].push_back({s, float(covered / scale)});
        }
    }
    return taps;
}

LinearImage halve(const LinearImage& source)
{
    // A side already at 1 stays there with a single tap of weight 1, so 4 x 1 still shrinks to 2 x
    // 1.
    const int w = std::max(1, source.width / 2), h = std::max(1, source.height / 2);
    const auto columns = boxTaps(source.width, w);
    const auto rows = boxTaps(source.height, h);

    // Horizontal pass, then vertical: the box is separable.
    std::vector<float> narrow(std::size_t(w) * source.height * 4, 0.0f);
    for (int y = 0; y < source.height; ++y) {
        const float* in = source.pixels.data() + std::size_t(y) * source.width * 4;
        float* out = narrow.data() + std::size_t(y) * w * 4;
        for (int x = 0; x < w; ++x)
            for (const Tap& tap : columns[std::size_t(x)])
                for (int c = 0; c < 4; ++c)
                    out[x * 4 + c] += in[tap.index * 4 + c] * tap.weight;
    }
    LinearImage result{w, h, std::vector<float>(std::size_t(w) * h * 4, 0.0f)};
    for (int y = 0; y < h; ++y) {
        float* out = result.pixels.data() + std::size_t(y) * w * 4;
        for (const Tap& tap : rows[std::size_t(y)]) {
            const float* in = narrow.data() + std::size_t(tap.index) * w * 4;
            for (int i = 0; i < w * 4; ++i)
                out[i] += in[i] * tap.weight;
        }
    }
    return result;
}

} // namespace

QList<QImage> mipChain(const QImage& image)
{
    const QImage top = image.convertToFormat(QImage::Format_ARGB32);
    QList<QImage> levels = {top};
    LinearImage level = toLinear(top);
    // 8 x 2 goes on to 4 x 1, 2 x 1 and 1 x 1. A null image has zero sides, so it skips the loop
    // and comes back as the one level.
    while (level.width > 1 || level.height > 1) {
        level = halve(level);
        levels.append(toImage(level));
    }
    return levels;
}
