#include "models/GltfExport.h"

#include "models/GltfAsset.h"
#include "models/Pose.h"
#include "renderware/Require.h"

#include <QFileInfo>
#include <QGenericMatrix>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuaternion>

#include <algorithm>
#include <cmath>
#include <map>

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

// Area-weighted face normals summed per vertex; a vertex on no face or on degenerate faces
// only points up, since glTF wants every normal of unit length.
QList<QVector3D> computedNormals(const Geometry& geometry)
{
    QList<QVector3D> normals(geometry.positions.size());
    for (const Triangle& triangle : geometry.triangles) {
        const QVector3D& a = geometry.positions[triangle.vertices[0]];
        const QVector3D& b = geometry.positions[triangle.vertices[1]];
        const QVector3D& c = geometry.positions[triangle.vertices[2]];
        const QVector3D face = QVector3D::crossProduct(b - a, c - a);
        for (const int v : triangle.vertices)
            normals[v] += face;
    }
    // Qt's normalized() gives zero below a length of 1e-5, which tiny faces reach.
    for (QVector3D& normal : normals) {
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

// The four slots with duplicate bones merged, weights scaled to sum 1 as glTF requires, and
// empty slots on joint 0 with weight 0. A vertex without any weight goes to joint 0 in full.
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

int addMesh(GltfAsset& asset, const Geometry& geometry, GltfMeshInfo& info, QStringList& notes)
{
    QJsonObject attributes{
        {"POSITION", addFloatAccessor(asset, flatten(geometry.positions), 3, "VEC3", GltfCode::ArrayBuffer, true)},
        {"NORMAL", addFloatAccessor(asset, flatten(computedNormals(geometry)), 3, "VEC3", GltfCode::ArrayBuffer, false)}};
    if (!geometry.skinVertices.isEmpty()) {
        const SkinAttributes skin = skinAttributes(geometry);
        if (skin.unweighted > 0)
            notes.append(QStringLiteral("Mesh on frame %1: %2 vertices without skin weights bound to the first bone")
                             .arg(info.node).arg(skin.unweighted));
        attributes.insert(QStringLiteral("JOINTS_0"), addIntegerAccessor(asset, skin.joints, GltfCode::UnsignedByte, 4,
                                                                         "VEC4", GltfCode::ArrayBuffer));
        attributes.insert(QStringLiteral("WEIGHTS_0"),
                          addFloatAccessor(asset, skin.weights, 4, "VEC4", GltfCode::ArrayBuffer, false));
    }

    QList<std::uint32_t> indices;
    indices.reserve(geometry.triangles.size() * 3);
    std::uint32_t largest = 0;
    for (const Triangle& triangle : geometry.triangles)
        for (const int v : triangle.vertices) {
            indices.append(std::uint32_t(v));
            largest = std::max(largest, std::uint32_t(v));
        }
    const QJsonObject primitive{
        {"attributes", attributes},
        {"indices", addIntegerAccessor(asset, indices, indexType(largest), 1, "SCALAR", GltfCode::ElementArrayBuffer)}};
    info.vertices = int(geometry.positions.size());
    info.triangles = int(geometry.triangles.size());
    info.primitives = 1;
    info.skinned = !geometry.skinVertices.isEmpty();
    return appendTo(asset, QStringLiteral("meshes"), QJsonObject{{"primitives", QJsonArray{primitive}}});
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

struct ClipBinding {
    const GltfClip* clip = nullptr;
    QList<int> tracks; // per frame, -1 when no track drives it
};

GltfAnimationInfo addAnimation(GltfAsset& asset, const Model& model, const ClipBinding& binding,
                               const QList<bool>& scaled, int& unitScaleInput)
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
        const int input = addFloatAccessor(asset, sampled.times, 1, "SCALAR", 0, true);
        channel(input, addFloatAccessor(asset, sampled.rotations, 4, "VEC4", 0, false), node, "rotation");
        if (track.hasTranslation)
            channel(input, addFloatAccessor(asset, sampled.translations, 3, "VEC3", 0, false), node, "translation");
        // The player rebuilds a driven frame as translation and rotation alone.
        if (scaled[f]) {
            if (unitScaleInput < 0)
                unitScaleInput = addFloatAccessor(asset, {0.0f}, 1, "SCALAR", 0, true);
            channel(unitScaleInput, addFloatAccessor(asset, {1.0f, 1.0f, 1.0f}, 3, "VEC3", 0, false), node, "scale");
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
    Q_UNUSED(dictionary);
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
    for (const Geometry& geometry : model.geometries) {
        const QString frameName = model.frames[geometry.frameIndex].name;
        if (geometry.triangles.isEmpty()) {
            summary.notes.append(QStringLiteral("Mesh on frame %1 skipped: it has no triangles").arg(frameName));
            continue;
        }
        GltfMeshInfo info;
        info.node = frameName;
        const int mesh = addMesh(asset, geometry, info, summary.notes);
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
    asset.json.insert(QStringLiteral("nodes"), nodeArray);
    asset.json.insert(QStringLiteral("scenes"), QJsonArray{QJsonObject{{"nodes", sceneRoots}}});
    asset.json.insert(QStringLiteral("scene"), 0);

    for (const Geometry& geometry : model.geometries)
        if (!geometry.skinVertices.isEmpty() && !geometry.triangles.isEmpty()) {
            for (qsizetype j = 0; j < geometry.inverseBindMatrices.size(); ++j)
                summary.joints.append(model.frames[model.boneFrames[j]].name);
            break;
        }

    int unitScaleInput = -1;
    for (const ClipBinding& binding : bindings)
        summary.animations.append(addAnimation(asset, model, binding, scaled, unitScaleInput));

    if (!separateFiles) {
        result.files.append({output.fileName(), glbBytes(asset)});
        return result;
    }
    const QString binName = baseName + QStringLiteral(".bin");
    result.files.append({output.fileName(), gltfText(asset, binName)});
    if (!asset.binary.isEmpty())
        result.files.append({binName, asset.binary});
    return result;
}
