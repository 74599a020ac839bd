#include "thumbnails/ModelThumbnail.h"

#include "archive/AssetFile.h"
#include "archive/RegularFile.h"
#include "models/ModelVariants.h"
#include "renderware/ChunkId.h"
#include "renderware/LittleEndian.h"
#include "renderware/Require.h"
#include "scene/ModelPicture.h"
#include "rig/FrontView.h"
#include "scene/SceneTextures.h"
#include "scene/TextureLookup.h"

#include <QFile>

#include <algorithm>

namespace {

// From the front view a further turn, so a thumbnail shows the model's front and one side.
constexpr float ThreeQuarterTurn = 25.0f;
// Drawn at this many times the thumbnail's size and scaled down smoothly: the scaling
// smooths the painter's edges.
constexpr int Supersampling = 2;

// The smallest rectangle holding every pixel that is not fully transparent.
QRect drawnArea(const QImage& image)
{
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

bool startsWithClump(const QString& path)
{
    QFile file;
    if (openRegularFile(file, path) != RegularOpen::Opened)
        return false;
    const QByteArray head = file.read(4);
    return head.size() == 4 && loadU32(reinterpret_cast<const unsigned char*>(head.constData())) == chunkType(ChunkId::Clump);
}

QImage modelThumbnail(const QString& path, int size)
{
    const QList<Model> variants = readModelVariants(readAssetFile(path));
    require(!variants.isEmpty(), QStringLiteral("The model has no clump"));
    const Model& model = variants.first();
    const int side = std::clamp(size, 1, MaxModelThumbnail);

    PictureOptions options;
    options.size = QSize(side, side) * Supersampling;
    options.yaw = frontYaw(model) + ThreeQuarterTurn;
    // A companion dictionary that does not read leaves the model untextured, as in the window.
    SceneTextures textures;
    try {
        const FoundDictionary found = findFileDictionary(path);
        if (!found.bytes.isEmpty())
            textures = readSceneTextures(found.bytes);
    } catch (const std::runtime_error&) {
    }
    if (textures.size() > 0)
        options.textures = &textures;
    const QImage picture = renderModelPicture(model, options);
    const QRect drawn = drawnArea(picture);
    require(drawn.isValid(), QStringLiteral("The model has nothing to draw"));
    // The longer side becomes side, the shorter keeps the aspect ratio and at least a pixel.
    const int longer = std::max(drawn.width(), drawn.height());
    const QSize fitted(std::max(1, drawn.width() * side / longer), std::max(1, drawn.height() * side / longer));
    return picture.copy(drawn).scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
