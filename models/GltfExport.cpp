#include "models/GltfExport.h"

#include "models/GltfAsset.h"
#include "models/Pose.h"
#include "renderware/CountText.h"
#include "renderware/Require.h"
#include "textures/TextureImage.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QUrl>
#include <QGenericMatrix>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuaternion>

#include <algorithm>
#include <cmath>

namespace {

// The games are Z-up, glTF is Y-up: one root turns the whole model by -90 degrees about X,
// so game (x, y, z) lands on glTF (x, z, -y).
const QQuaternion ZUpToYUp = QQuaternion::fromAxisAndAngle(1.0f, 0.0f, 0.0f, -90.0f);

// A frame matrix is written as translation, rotation and scale when they rebuild it this
// closely (relative to its largest entry).
constexpr float TrsTolerance = 1e-5f;

struct Trs {
    QVector3D translation;
    QQuaternion rotation;
    QVector3D scale{1.0f, 1.0f, 1.0f};
    bool exact = false; // T * R * S gives the matrix back
};

QMatrix4x4 composeTrs(const Trs& trs)
{
    QMatrix4x4 m;
    m.translate(trs.translation);
    m.rotate(trs.rotation);
    m.scale(trs.scale);
    return m;
}

// The nearest T * R * S of a local matrix; exact when it rebuilds the matrix. A mirrored frame
// gets a negative x scale.
Trs decompose(const QMatrix4x4& m)
{
    Trs trs;
    trs.translation = m.column(3).toVector3D();
    QVector3D axes[3] = {m.column(0).toVector3D(), m.column(1).toVector3D(), m.column(2).toVector3D()};
    const float determinant = QVector3D::dotProduct(QVector3D::crossProduct(axes[0], axes[1]), axes[2]);
    trs.scale = QVector3D(axes[0].length() * (determinant < 0 ? -1.0f : 1.0f), axes[1].length(), axes[2].length());
    if (trs.scale.x() == 0 || trs.scale.y() == 0 || trs.scale.z() == 0)
        return trs;
    float rotation[9];
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            rotation[r * 3 + c] = axes[c][r] / trs.scale[c];
    trs.rotation = QQuaternion::fromRotationMatrix(QMatrix3x3(rotation)).normalized();
    const QMatrix4x4 rebuilt = composeTrs(trs);
    float largest = 1.0f, error = 0.0f;
    for (int i = 0; i < 16; ++i) {
        largest = std::max(largest, std::abs(m.constData()[i]));
        error = std::max(error, std::abs(m.constData()[i] - rebuilt.constData()[i]));
    }
    trs.exact = error <= TrsTolerance * largest;
    return trs;
}

bool isUnitScale(const QVector3D& scale)
{
    return std::abs(scale.x() - 1.0f) <= TrsTolerance && std::abs(scale.y() - 1.0f) <= TrsTolerance
        && std::abs(scale.z() - 1.0f) <= TrsTolerance;
}

QJsonArray jsonVector(const QVector3D& v)
{
    return {double(v.x()), double(v.y()), double(v.z())};
}

// glTF stores quaternions as x, y, z, w.
QJsonArray jsonQuaternion(const QQuaternion& q)
{
    return {double(q.x()), double(q.y()), double(q.z()), double(q.scalar())};
}

// Unit length as glTF demands; the all-zero rotation a one-key track may keep draws as identity.
QQuaternion unitRotation(const QQuaternion& q)
{
    return q.lengthSquared() > 0.0f ? q.normalized() : QQuaternion();
}

void writeTransform(QJsonObject& node, const QMatrix4x4& matrix, bool animated)
{
    const Trs trs = decompose(matrix);
    if (!trs.exact && !animated) {
        if (!matrix.isIdentity()) {
            QJsonArray values;
            for (int i = 0; i < 16; ++i)
                values.append(double(matrix.constData()[i]));
            node.insert(QStringLiteral("matrix"), values);
        }
        return;
    }
    if (!trs.translation.isNull())
        node.insert(QStringLiteral("translation"), jsonVector(trs.translation));
    if (!trs.rotation.isIdentity())
        node.insert(QStringLiteral("rotation"), jsonQuaternion(trs.rotation));
    if (!isUnitScale(trs.scale))
        node.insert(QStringLiteral("scale"), jsonVector(trs.scale));
}

// The stored normals, else area-weighted face normals summed per vertex; all of unit length,
// as glTF wants: a zero one is replaced by the computed normal, and a vertex on no face or on
// degenerate faces only points up.
QList<QVector3D> unitNormals(const Geometry& geometry)
{
    QList<QVector3D> normals(geometry.positions.size());
    const bool stored = geometry.normals.size() == geometry.positions.size();
    for (const Triangle& triangle : geometry.triangles) {
        const QVector3D& a = geometry.positions[triangle.vertices[0]];
        const QVector3D& b = geometry.positions[triangle.vertices[1]];
        const QVector3D& c = geometry.positions[triangle.vertices[2]];
        const QVector3D face = QVector3D::crossProduct(b - a, c - a);
        for (const int v : triangle.vertices)
            normals[v] += face;
    }
    // Qt's normalized() gives zero below a length of 1e-5, which tiny faces reach.
    for (qsizetype v = 0; v < normals.size(); ++v) {
        QVector3D& normal = normals[v];
        if (stored && geometry.normals[v].lengthSquared() > 0.0f)
            normal = geometry.normals[v];
        const double length = std::sqrt(double(normal.x()) * normal.x() + double(normal.y()) * normal.y()
                                        + double(normal.z()) * normal.z());
        normal = length > 0.0 ? QVector3D(float(normal.x() / length), float(normal.y() / length), float(normal.z() / length))
                              : QVector3D(0.0f, 0.0f, 1.0f);
    }
    return normals;
}

QList<float> flatten(const QList<QVector3D>& vectors)
{
    QList<float> values;
    values.reserve(vectors.size() * 3);
    for (const QVector3D& v : vectors)
        values << v.x() << v.y() << v.z();
    return values;
}

// The smallest index type that fits; each type's largest value is glTF's primitive restart
// marker and may not appear.
int indexType(std::uint32_t largest)
{
    if (largest < 0xFF)
        return GltfCode::UnsignedByte;
    if (largest < 0xFFFF)
        return GltfCode::UnsignedShort;
    return GltfCode::UnsignedInt;
}

struct SkinAttributes {
    QList<std::uint32_t> joints;
    QList<float> weights;
    int unweighted = 0; // vertices whose stored weights are all zero
};

// The four bySlot with duplicate bones merged, weights scaled to sum 1 as glTF requires, and
// empty bySlot on joint 0 with weight 0. A vertex without any weight goes to joint 0 in full.
SkinAttributes skinAttributes(const Geometry& geometry)
{
    SkinAttributes out;
    out.joints.reserve(geometry.skinVertices.size() * 4);
    out.weights.reserve(geometry.skinVertices.size() * 4);
    for (const SkinVertex& vertex : geometry.skinVertices) {
        std::array<std::uint32_t, 4> bones{};
        std::array<double, 4> weights{};
        int used = 0;
        double sum = 0.0;
        for (int k = 0; k < 4; ++k) {
            if (vertex.weights[k] == 0.0f)
                continue;
            int slot = 0;
            while (slot < used && bones[slot] != vertex.bones[k])
                ++slot;
            bones[slot] = vertex.bones[k];
            weights[slot] += vertex.weights[k];
            used = std::max(used, slot + 1);
            sum += vertex.weights[k];
        }
        if (sum == 0.0) {
            weights[0] = 1.0;
            sum = 1.0;
            ++out.unweighted;
        }
        for (int k = 0; k < 4; ++k) {
            out.joints.append(bones[k]);
            out.weights.append(float(weights[k] / sum));
        }
    }
    return out;
}

// A texture filter mode (the low byte of its filter word) as glTF's minification and
// magnification filters; mode 0 (none) leaves the sampler's filters unset.
struct FilterMode {
    std::uint32_t mode;
    int minFilter;
    int magFilter;
};
constexpr FilterMode FilterModes[] = {
    {1, GltfCode::Nearest, GltfCode::Nearest},
    {2, GltfCode::Linear, GltfCode::Linear},
    {3, GltfCode::NearestMipmapNearest, GltfCode::Nearest},
    {4, GltfCode::NearestMipmapLinear, GltfCode::Nearest},
    {5, GltfCode::LinearMipmapNearest, GltfCode::Linear},
    {6, GltfCode::LinearMipmapLinear, GltfCode::Linear},
};

// Texture addressing 1 to 4 (wrap, mirror, clamp, border) as a glTF wrap mode; glTF has no
// border colour, so border clamps. 0 leaves the default (repeat).
int wrapMode(std::uint32_t addressing)
{
    switch (addressing) {
    case 1: return GltfCode::Repeat;
    case 2: return GltfCode::MirroredRepeat;
    case 3:
    case 4: return GltfCode::ClampToEdge;
    default: return 0;
    }
}

enum class Alpha { Opaque, Mask, Blend };

// The dictionary's textures as embedded images, each made once, and the glTF textures that
// pair an image with the sampler a material's texture asks for.
struct TextureCatalogue {
    const QList<AssetBlock>& dictionary;
    bool separateFiles;
    QList<GltfFile>& files;
    GltfSummary& summary;
    struct Image {
        int index = -1; // -1: not in the dictionary
        Alpha alpha = Alpha::Opaque;
    };
    QMap<QString, Image> images;   // by lower-case texture name
    QMap<QString, int> textures;   // by lower-case name and filter word
};

// The file name a texture's PNG gets beside a .gltf: its name with anything but letters,
// digits, '-', '_' and '.' replaced.
QString pngName(const QString& texture)
{
    QString name = texture;
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('_') && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    return name + QStringLiteral(".png");
}

TextureCatalogue::Image imageFor(GltfAsset& asset, TextureCatalogue& catalogue, const QString& name)
{
    const QString key = name.toLower();
    if (catalogue.images.contains(key))
        return catalogue.images[key];
    TextureCatalogue::Image image;
    const auto block = std::find_if(catalogue.dictionary.begin(), catalogue.dictionary.end(), [&](const AssetBlock& b) {
        return b.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (block == catalogue.dictionary.end()) {
        catalogue.summary.notes.append(
            (catalogue.dictionary.isEmpty() ? QStringLiteral("Texture %1 has no dictionary to come from: its materials keep their colour alone")
                                            : QStringLiteral("Texture %1 is not in the dictionary: its materials keep their colour alone"))
                .arg(name));
        catalogue.images.insert(key, image);
        return image;
    }
    const QImage pixels = textureToImage(block->data);
    bool translucent = false, partial = false;
    for (int y = 0; y < pixels.height() && !partial; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const int a = qAlpha(row[x]);
            translucent = translucent || a < 255;
            partial = partial || (a != 0 && a != 255);
        }
    }
    image.alpha = partial ? Alpha::Blend : translucent ? Alpha::Mask : Alpha::Opaque;
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    pixels.save(&png, "PNG");
    QJsonObject json{{"name", block->name}};
    if (catalogue.separateFiles) {
        QString file = pngName(block->name);
        for (int n = 2; std::any_of(catalogue.files.begin(), catalogue.files.end(),
                                    [&](const GltfFile& f) { return f.name.compare(file, Qt::CaseInsensitive) == 0; });
             ++n)
            file = pngName(block->name + QStringLiteral("_%1").arg(n));
        catalogue.files.append({file, png.data()});
        json.insert(QStringLiteral("uri"), QString::fromLatin1(QUrl::toPercentEncoding(file)));
    } else {
        json.insert(QStringLiteral("bufferView"), addBufferView(asset, png.data()));
        json.insert(QStringLiteral("mimeType"), QStringLiteral("image/png"));
    }
    image.index = appendTo(asset, QStringLiteral("images"), json);
    catalogue.summary.textures.append(block->name);
    catalogue.images.insert(key, image);
    return image;
}

int textureFor(GltfAsset& asset, TextureCatalogue& catalogue, int image, const Texture& texture)
{
    const QString key = texture.name.toLower() + QLatin1Char('/') + QString::number(texture.filterAddressing);
    if (catalogue.textures.contains(key))
        return catalogue.textures[key];
    QJsonObject sampler;
    for (const FilterMode& mode : FilterModes)
        if (mode.mode == texture.filter()) {
            sampler.insert(QStringLiteral("minFilter"), mode.minFilter);
            sampler.insert(QStringLiteral("magFilter"), mode.magFilter);
        }
    if (const int wrap = wrapMode(texture.addressU()))
        sampler.insert(QStringLiteral("wrapS"), wrap);
    if (const int wrap = wrapMode(texture.addressV()))
        sampler.insert(QStringLiteral("wrapT"), wrap);
    const int index = appendTo(asset, QStringLiteral("textures"),
                               QJsonObject{{"source", image}, {"sampler", appendTo(asset, QStringLiteral("samplers"), sampler)}});
    catalogue.textures.insert(key, index);
    return index;
}

// A material as glTF's metal-free PBR: the colour as base colour factor, its texture when the
// dictionary has it and the mesh has UVs, blending where texture or colour is translucent, and
// double sided, as the games draw most ped and car meshes from both sides.
int addMaterial(GltfAsset& asset, TextureCatalogue& catalogue, const Material& material, bool hasUvs)
{
    const Rgba& c = material.colour;
    QJsonObject pbr{{"baseColorFactor", QJsonArray{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0}},
                    {"metallicFactor", 0},
                    {"roughnessFactor", 1}};
    Alpha alpha = c.alpha < 255 ? Alpha::Blend : Alpha::Opaque;
    QJsonObject json{{"doubleSided", true}};
    if (material.texture && !material.texture->name.isEmpty()) {
        json.insert(QStringLiteral("name"), material.texture->name);
        const TextureCatalogue::Image image = imageFor(asset, catalogue, material.texture->name);
        if (image.index >= 0 && hasUvs) {
            pbr.insert(QStringLiteral("baseColorTexture"),
                       QJsonObject{{"index", textureFor(asset, catalogue, image.index, *material.texture)}});
            alpha = std::max(alpha, image.alpha);
        }
    }
    json.insert(QStringLiteral("pbrMetallicRoughness"), pbr);
    if (alpha != Alpha::Opaque)
        json.insert(QStringLiteral("alphaMode"), alpha == Alpha::Mask ? "MASK" : "BLEND");
    return appendTo(asset, QStringLiteral("materials"), json);
}

QList<float> flatten(const QList<QVector2D>& vectors)
{
    QList<float> values;
    values.reserve(vectors.size() * 2);
    for (const QVector2D& v : vectors)
        values << v.x() << v.y();
    return values;
}

int addMesh(GltfAsset& asset, TextureCatalogue& catalogue, const Geometry& geometry, GltfMeshInfo& info, QStringList& notes)
{
    QJsonObject attributes{
        {"POSITION", addFloatAccessor(asset, flatten(geometry.positions), 3, "VEC3", GltfCode::ArrayBuffer, true)},
        {"NORMAL", addFloatAccessor(asset, flatten(unitNormals(geometry)), 3, "VEC3", GltfCode::ArrayBuffer, false)}};
    for (qsizetype set = 0; set < std::min<qsizetype>(geometry.uvSets.size(), 2); ++set)
        attributes.insert(QStringLiteral("TEXCOORD_%1").arg(set),
                          addFloatAccessor(asset, flatten(geometry.uvSets[set]), 2, "VEC2", GltfCode::ArrayBuffer, false));
    if (!geometry.skinVertices.isEmpty()) {
        const SkinAttributes skin = skinAttributes(geometry);
        if (skin.unweighted > 0)
            notes.append(QStringLiteral("Mesh on frame %1: %2 without skin weights bound to the first bone")
                             .arg(info.node, countText(skin.unweighted, "vertex", "vertices")));
        attributes.insert(QStringLiteral("JOINTS_0"), addIntegerAccessor(asset, skin.joints, GltfCode::UnsignedByte, 4,
                                                                         "VEC4", GltfCode::ArrayBuffer));
        attributes.insert(QStringLiteral("WEIGHTS_0"),
                          addFloatAccessor(asset, skin.weights, 4, "VEC4", GltfCode::ArrayBuffer, false));
    }

    // One primitive per material slot, in slot order; triangles keep their order within it.
    QMap<std::uint16_t, QList<std::uint32_t>> bySlot;
    for (const Triangle& triangle : geometry.triangles)
        for (const int v : triangle.vertices)
            bySlot[triangle.material].append(std::uint32_t(v));
    QJsonArray primitives;
    for (auto slot = bySlot.cbegin(); slot != bySlot.cend(); ++slot) {
        const std::uint32_t largest = *std::max_element(slot->begin(), slot->end());
        QJsonObject primitive{
            {"attributes", attributes},
            {"indices", addIntegerAccessor(asset, *slot, indexType(largest), 1, "SCALAR", GltfCode::ElementArrayBuffer)}};
        if (slot.key() < geometry.materials.materials.size())
            primitive.insert(QStringLiteral("material"),
                             addMaterial(asset, catalogue, geometry.materials.materials[slot.key()], !geometry.uvSets.isEmpty()));
        primitives.append(primitive);
    }
    info.vertices = int(geometry.positions.size());
    info.triangles = int(geometry.triangles.size());
    info.primitives = int(primitives.size());
    info.skinned = !geometry.skinVertices.isEmpty();
    return appendTo(asset, QStringLiteral("meshes"), QJsonObject{{"primitives", primitives}});
}

int addSkin(GltfAsset& asset, const Model& model, const Geometry& geometry)
{
    QJsonArray joints;
    QList<float> matrices;
    for (qsizetype j = 0; j < geometry.inverseBindMatrices.size(); ++j) {
        joints.append(model.boneFrames[j] + 1);
        const float* m = geometry.inverseBindMatrices[j].constData();
        matrices.append(QList<float>(m, m + 16));
    }
    return appendTo(asset, QStringLiteral("skins"),
                    QJsonObject{{"joints", joints},
                                {"inverseBindMatrices", addFloatAccessor(asset, matrices, 16, "MAT4", 0, false)}});
}

// The times at which a track is written and what the clip player shows there. Between two
// neighbouring key times the player's bisection settles on the same pair of keys and slerps
// between them at a steady rate, so the key times alone carry it exactly when they ascend
// strictly. Keys that share a time, or come out of order, make the player jump at a key time:
// then the next representable time after each key time is written too. Negative times are
// clamped to 0, where glTF animations start.
struct SampledTrack {
    QList<float> times;
    QList<float> rotations;
    QList<float> translations;
};

SampledTrack sampledTrack(const AnimationTrack& track)
{
    bool ascending = true;
    for (qsizetype k = 1; k < track.keys.size(); ++k)
        ascending = ascending && track.keys[k].time > track.keys[k - 1].time;
    QList<float> times;
    times.reserve(track.keys.size() * (ascending ? 1 : 2));
    for (const Keyframe& key : track.keys) {
        times.append(std::max(0.0f, key.time));
        if (!ascending)
            times.append(std::max(0.0f, std::nextafter(key.time, INFINITY)));
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    SampledTrack out;
    out.times = times;
    QQuaternion previous;
    for (const float time : times) {
        const TrackSample sample = sampleTrack(track, time);
        QQuaternion rotation = unitRotation(sample.rotation);
        // Neighbours on one hemisphere: every slerp then takes the shorter arc, as the player's.
        if (QQuaternion::dotProduct(rotation, previous) < 0.0f)
            rotation = -rotation;
        previous = rotation;
        out.rotations << rotation.x() << rotation.y() << rotation.z() << rotation.scalar();
        if (track.hasTranslation)
            out.translations << sample.translation.x() << sample.translation.y() << sample.translation.z();
    }
    return out;
}

// Every animation's keys go into one buffer view, and tracks keyed at the same times (most
// tracks of a clip) share one input accessor: far fewer objects to write and to read.
struct AnimationData {
    int view = -1;
    QHash<QByteArray, int> inputs;

    int input(GltfAsset& asset, const QList<float>& times)
    {
        const QByteArray key(reinterpret_cast<const char*>(times.constData()), times.size() * qsizetype(sizeof(float)));
        if (const auto found = inputs.constFind(key); found != inputs.cend())
            return *found;
        return inputs[key] = addFloatAccessor(asset, times, 1, "SCALAR", 0, true, view);
    }
};

struct ClipBinding {
    const GltfClip* clip = nullptr;
    QList<int> tracks; // per frame, -1 when no track drives it
};

GltfAnimationInfo addAnimation(GltfAsset& asset, const Model& model, const ClipBinding& binding,
                               const QList<bool>& scaled, AnimationData& data)
{
    QJsonArray samplers, channels;
    auto channel = [&](int input, int output, int node, const char* path) {
        samplers.append(QJsonObject{{"input", input}, {"output", output}, {"interpolation", "LINEAR"}});
        channels.append(QJsonObject{{"sampler", int(samplers.size() - 1)},
                                    {"target", QJsonObject{{"node", node}, {"path", path}}}});
    };
    for (qsizetype f = 0; f < model.frames.size(); ++f) {
        if (binding.tracks[f] < 0)
            continue;
        const AnimationTrack& track = binding.clip->clip.tracks[binding.tracks[f]];
        const SampledTrack sampled = sampledTrack(track);
        const int node = int(f) + 1;
        const int input = data.input(asset, sampled.times);
        channel(input, addFloatAccessor(asset, sampled.rotations, 4, "VEC4", 0, false, data.view), node, "rotation");
        if (track.hasTranslation)
            channel(input, addFloatAccessor(asset, sampled.translations, 3, "VEC3", 0, false, data.view), node, "translation");
        // The player rebuilds a driven frame as translation and rotation alone.
        if (scaled[f]) {
            channel(data.input(asset, {0.0f}), addFloatAccessor(asset, {1.0f, 1.0f, 1.0f}, 3, "VEC3", 0, false, data.view),
                    node, "scale");
        }
    }
    GltfAnimationInfo info{binding.clip->name, 0.0f, int(channels.size())};
    for (const AnimationTrack& track : binding.clip->clip.tracks)
        for (const Keyframe& key : track.keys)
            info.duration = std::max(info.duration, key.time);
    appendTo(asset, QStringLiteral("animations"),
             QJsonObject{{"name", binding.clip->name}, {"samplers", samplers}, {"channels", channels}});
    return info;
}

} // namespace

GltfOutput exportGltf(const Model& model, const QList<AssetBlock>& dictionary, const QList<GltfClip>& clips,
                      const QString& fileName)
{
    require(!model.geometries.isEmpty(), QStringLiteral("This DFF contains no geometry."));
    const QFileInfo output(fileName);
    const bool separateFiles = output.suffix().compare(QLatin1String("gltf"), Qt::CaseInsensitive) == 0;
    const QString baseName = output.completeBaseName();

    GltfOutput result;
    GltfSummary& summary = result.summary;
    GltfAsset asset;
    asset.json.insert(QStringLiteral("asset"), QJsonObject{{"version", "2.0"}, {"generator", "Kelvane"}});

    // Which clips drive the model, and so which frames an animation moves.
    QList<ClipBinding> bindings;
    QList<bool> animated(model.frames.size(), false);
    for (const GltfClip& clip : clips) {
        ClipBinding binding{&clip, frameTracks(model, clip.clip)};
        if (std::all_of(binding.tracks.begin(), binding.tracks.end(), [](int t) { return t < 0; })) {
            summary.notes.append(QStringLiteral("Clip %1 skipped: it matches no bone").arg(clip.name));
            continue;
        }
        for (qsizetype f = 0; f < model.frames.size(); ++f)
            animated[f] = animated[f] || binding.tracks[f] >= 0;
        bindings.append(binding);
    }

    // Node 0 turns the axes; node f + 1 is frame f.
    QList<QJsonObject> nodes;
    QList<QJsonArray> children;
    QList<bool> scaled(model.frames.size(), false);
    nodes.append(QJsonObject{{"name", baseName}, {"rotation", jsonQuaternion(ZUpToYUp)}});
    children.append(QJsonArray());
    summary.nodes.append(baseName);
    for (qsizetype f = 0; f < model.frames.size(); ++f) {
        const Frame& frame = model.frames[f];
        QJsonObject node;
        if (!frame.name.isEmpty())
            node.insert(QStringLiteral("name"), frame.name);
        writeTransform(node, frame.matrix, animated[f]);
        scaled[f] = node.contains(QStringLiteral("scale"));
        nodes.append(node);
        children.append(QJsonArray());
        children[frame.parent + 1].append(int(f) + 1);
        summary.nodes.append(frame.name);
    }

    // Meshes. glTF ignores the node transform of a skinned mesh and wants such a node at the
    // root, so a skinned geometry gets a root node of its own; the others sit on their frame
    // (on a child of it when the frame already holds a mesh).
    QJsonArray sceneRoots{0};
    QList<GltfFile> images;
    TextureCatalogue catalogue{dictionary, separateFiles, images, summary, {}, {}};
    for (const Geometry& geometry : model.geometries) {
        const QString frameName = model.frames[geometry.frameIndex].name;
        if (geometry.triangles.isEmpty()) {
            summary.notes.append(QStringLiteral("Mesh on frame %1 skipped: it has no triangles").arg(frameName));
            continue;
        }
        GltfMeshInfo info;
        info.node = frameName;
        const int mesh = addMesh(asset, catalogue, geometry, info, summary.notes);
        summary.meshes.append(info);
        if (!geometry.skinVertices.isEmpty()) {
            QJsonObject node{{"mesh", mesh}, {"skin", addSkin(asset, model, geometry)}};
            if (!frameName.isEmpty())
                node.insert(QStringLiteral("name"), frameName);
            nodes.append(node);
            children.append(QJsonArray());
            sceneRoots.append(int(nodes.size() - 1));
            summary.nodes.append(frameName);
            continue;
        }
        const int frameNode = geometry.frameIndex + 1;
        if (!nodes[frameNode].contains(QStringLiteral("mesh"))) {
            nodes[frameNode].insert(QStringLiteral("mesh"), mesh);
            continue;
        }
        QJsonObject node{{"mesh", mesh}};
        if (!frameName.isEmpty())
            node.insert(QStringLiteral("name"), frameName);
        nodes.append(node);
        children.append(QJsonArray());
        children[frameNode].append(int(nodes.size() - 1));
        summary.nodes.append(frameName);
    }

    QJsonArray nodeArray;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        if (!children[i].isEmpty())
            nodes[i].insert(QStringLiteral("children"), children[i]);
        nodeArray.append(nodes[i]);
    }
    asset.arrays.insert(QStringLiteral("nodes"), nodeArray);
    asset.arrays.insert(QStringLiteral("scenes"), QJsonArray{QJsonObject{{"nodes", sceneRoots}}});
    asset.json.insert(QStringLiteral("scene"), 0);

    for (const Geometry& geometry : model.geometries)
        if (!geometry.skinVertices.isEmpty() && !geometry.triangles.isEmpty()) {
            for (qsizetype j = 0; j < geometry.inverseBindMatrices.size(); ++j)
                summary.joints.append(model.frames[model.boneFrames[j]].name);
            break;
        }

    if (!bindings.isEmpty()) {
        AnimationData data{openSharedView(asset), {}};
        for (const ClipBinding& binding : bindings)
            summary.animations.append(addAnimation(asset, model, binding, scaled, data));
        closeSharedView(asset, data.view);
    }

    if (!separateFiles) {
        result.files.append({output.fileName(), glbBytes(asset)});
        return result;
    }
    const QString binName = baseName + QStringLiteral(".bin");
    result.files.append({output.fileName(), gltfText(asset, binName)});
    if (!asset.binary.isEmpty())
        result.files.append({binName, asset.binary});
    result.files.append(images);
    return result;
}
