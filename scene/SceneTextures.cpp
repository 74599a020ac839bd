/*
 * Sorts each texture by its alpha when it is inserted, then hands out copies multiplied by a
 * colour. Names are folded to lower case both on insertion and on lookup, so the spelling's case
 * never matters. Shaded copies are built on first request and kept, so even the const lookup
 * writes to shared state.
 */
#include "scene/SceneTextures.h"

#include "archive/Package.h"
#include "textures/TextureImage.h"

#include <stdexcept>

namespace {

// Texels below this alpha are holes in a cut-out; a texture with more than a few texels
// between the bands is glass and is blended.
constexpr int CutOutThreshold = 128;
// Alphas 17 to 238 count as partial, while 16 and 239 still pass as solid.
constexpr int SolidBand = 16;
// In a 256 by 256 texture, 656 partial texels make it blended and 655 do not.
constexpr double BlendedShare = 0.01;

SceneTextures::Alpha alphaOf(const QImage& image)
{
    qsizetype holes = 0;
    qsizetype partial = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(line[x]);
            holes += a < CutOutThreshold;
            partial += a > SolidBand && a < 255 - SolidBand;
        }
    }
    // Blending is tested first, so glass with some holes is still blended; an empty image gives 0
    // > 0 and ends up opaque.
    if (double(partial) > BlendedShare * double(image.width()) * double(image.height()))
        return SceneTextures::Alpha::Blended;
    return holes > 0 ? SceneTextures::Alpha::CutOut : SceneTextures::Alpha::Opaque;
}

} // namespace

void SceneTextures::insert(const QString& name, const QImage& image)
{
    // alphaOf and shaded read scan lines as QRgb with unmultiplied colours, which this format
    // guarantees.
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    images.insert(name.toLower(), {straight, alphaOf(straight)});
}

SceneTextures::Alpha SceneTextures::alpha(const QString& name) const
{
    const auto found = images.constFind(name.toLower());
    return found == images.cend() ? Alpha::Opaque : found->alpha;
}

const QImage& SceneTextures::shaded(const QString& name, QRgb colour) const
{
    static const QImage None;
    const QString key = name.toLower();
    const auto found = images.constFind(key);
    if (found == images.cend())
        return None;
    const auto cached = shades.constFind({key, colour});
    if (cached != shades.cend())
        return *cached;
    const QImage& source = found->image;
    const bool cutOut = found->alpha == Alpha::CutOut;
    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    const int r = qRed(colour), g = qGreen(colour), b = qBlue(colour), a = qAlpha(colour);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            int alpha = qAlpha(in[x]);
            // The threshold applies to the texel's own alpha before the colour's is multiplied in,
            // so a faint colour punches no holes: 200 becomes 255, then 100 at colour alpha 100.
            if (cutOut)
                alpha = alpha < CutOutThreshold ? 0 : 255;
            alpha = alpha * a / 255;
            line[x] = qPremultiply(qRgba(qRed(in[x]) * r / 255, qGreen(in[x]) * g / 255, qBlue(in[x]) * b / 255, alpha));
        }
    }
    return *shades.insert({key, colour}, out);
}

SceneTextures readSceneTextures(const QByteArray& dictionary)
{
    SceneTextures textures;
    // Splitting is outside the try, so its failure reaches the caller.
    for (const AssetBlock& block : splitPackage(dictionary).blocks) {
        try {
            textures.insert(block.name, textureToImage(block.data));
        } catch (const std::runtime_error&) {
            // A texture that does not decode is missing, as if the dictionary lacked it.
        }
    }
    return textures;
}
