/*
 * Turns glTF bytes back into plain numbers and posed vertex positions. The two readers produce a
 * JSON object and one binary buffer; accessorValues is the only route from that pair to numbers,
 * and posedGltfPositions uses it for key times, key values, vertices, bind matrices, joint indices
 * and weights. Posing has a fixed order: rest transforms, animation written over them, world
 * matrices from the scene roots down, then vertices. Faults that are checked for become gtest
 * failures, and the code carries on with a fallback value instead of throwing.
 */
#include "GltfReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMatrix4x4>
#include <QQuaternion>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

std::uint32_t u32At(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<std::uint32_t>(bytes.constData() + at);
}

// Unknown codes also get 4 bytes here; component is what reports them, once accessorValues reaches
// the first value.
int componentBytes(int componentType)
{
    switch (componentType) {
    case 5120: case 5121: return 1;
    case 5122: case 5123: return 2;
    default: return 4;
    }
}

// An unknown type records a failure and counts as one component, so the caller still has a usable
// element size.
int componentCount(const QString& type)
{
    if (type == QLatin1String("SCALAR")) return 1;
    if (type == QLatin1String("VEC2")) return 2;
    if (type == QLatin1String("VEC3")) return 3;
    if (type == QLatin1String("VEC4")) return 4;
    if (type == QLatin1String("MAT4")) return 16;
    ADD_FAILURE() << "unexpected accessor type " << type.toStdString();
    return 1;
}

// Integers come back as stored, without normalising: a 16-bit 65535 gives 65535.0, not 1.0. The
// caller must already have checked that the whole component lies inside the buffer.
double component(const char* at, int componentType)
{
    switch (componentType) {
    case 5121: return *reinterpret_cast<const std::uint8_t*>(at);
    case 5123: return qFromLittleEndian<std::uint16_t>(at);
    case 5125: return qFromLittleEndian<std::uint32_t>(at);
    case 5126: return qFromLittleEndian<float>(at);
    default: ADD_FAILURE() << "unexpected component type " << componentType; return 0;
    }
}

// glTF's reference slerp: the shorter arc, linear when the two are nearly equal.
QQuaternion slerp(QQuaternion a, QQuaternion b, double u)
{
    double dot = QQuaternion::dotProduct(a, b);
    // q and -q are the same rotation, so negating one end changes the path taken but not the pose
    // reached.
    if (dot < 0) {
        b = -b;
        dot = -dot;
    }
    // As the dot product nears 1, sin(theta) nears 0 and the divisions below would end in 0/0. A
    // linear mix of unit quaternions is slightly shorter than 1, hence the normalising.
    if (dot > 0.9995) {
        return (a * float(1 - u) + b * float(u)).normalized();
    }
    const double theta = std::acos(dot);
    const double sa = std::sin((1 - u) * theta) / std::sin(theta), sb = std::sin(u * theta) / std::sin(theta);
    return a * float(sa) + b * float(sb);
}

// A node's transform relative to its parent, identity until filled. hasMatrix makes the walk use
// matrix alone; otherwise it composes the three parts. Animation writes only the parts, so it does
// not move a node that has a matrix.
struct Local {
    QVector3D translation;
    QQuaternion rotation;
    QVector3D scale{1, 1, 1};
    bool hasMatrix = false;
    QMatrix4x4 matrix;
};

QVector3D vector3(const QJsonArray& a)
{
    return {float(a[0].toDouble()), float(a[1].toDouble()), float(a[2].toDouble())};
}

} // namespace

GltfDocument readGlb(const QByteArray& bytes)
{
    GltfDocument document;
    // 20 bytes are the 12-byte file header and the first chunk's 8-byte header. The size test
    // comes first because it guards the fixed-offset reads in this condition and just after it.
    if (bytes.size() < 20 || u32At(bytes, 0) != 0x46546C67 || u32At(bytes, 4) != 2 || u32At(bytes, 8) != std::uint32_t(bytes.size())) {
        ADD_FAILURE() << "not a version 2 GLB of its stated length";
        return document;
    }
    const std::uint32_t jsonLength = u32At(bytes, 12);
    EXPECT_EQ(u32At(bytes, 16), 0x4E4F534Au);
    document.json = QJsonDocument::fromJson(bytes.mid(20, jsonLength)).object();
    // With a jsonLength of 100, the second chunk has its length at 120, its type at 124 and its
    // data at 128. Without room for that chunk's header, binary stays empty.
    const qsizetype binAt = 20 + jsonLength;
    if (binAt + 8 <= bytes.size()) {
        EXPECT_EQ(u32At(bytes, binAt + 4), 0x004E4942u);
        document.binary = bytes.mid(binAt + 8, u32At(bytes, binAt));
    }
    return document;
}

GltfDocument readGltf(const QByteArray& text, const QByteArray& buffer)
{
    return {QJsonDocument::fromJson(text).object(), buffer};
}

QList<double> accessorValues(const GltfDocument& document, int index)
{
    const QJsonObject accessor = document.json["accessors"].toArray()[index].toObject();
    const QJsonObject view = document.json["bufferViews"].toArray()[accessor["bufferView"].toInt()].toObject();
    const int type = accessor["componentType"].toInt();
    const int components = componentCount(accessor["type"].toString());
    const int size = componentBytes(type);
    // Without byteStride the elements are packed: a VEC3 of 4-byte components steps 12 bytes.
    const int stride = view.contains("byteStride") ? view["byteStride"].toInt() : components * size;
    // An absent offset reads as 0 through toInt, so neither needs a contains check.
    const qsizetype start = view["byteOffset"].toInt() + accessor["byteOffset"].toInt();
    QList<double> values;
    for (int i = 0; i < accessor["count"].toInt(); ++i)
        for (int c = 0; c < components; ++c) {
            const qsizetype at = start + qsizetype(i) * stride + c * size;
            // Tested for each component before it is read; on a short buffer the caller gets the
            // values read so far.
            if (at + size > document.binary.size()) {
                ADD_FAILURE() << "accessor " << index << " reads past its buffer";
                return values;
            }
            values.append(component(document.binary.constData() + at, type));
        }
    return values;
}

QList<QVector3D> posedGltfPositions(const GltfDocument& document, int animation, float time)
{
    const QJsonArray nodes = document.json["nodes"].toArray();
    QList<Local> locals(nodes.size());
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const QJsonObject node = nodes[i].toObject();
        Local& local = locals[i];
        if (node.contains("matrix")) {
            local.hasMatrix = true;
            const QJsonArray m = node["matrix"].toArray();
            float values[16];
            for (int k = 0; k < 16; ++k)
                values[k] = float(m[k].toDouble());
            // The QMatrix4x4 array constructor takes rows, so the transpose is what moves values
            // 12 to 14, the translation, into the last column.
            local.matrix = QMatrix4x4(values).transposed(); // glTF is column-major
        }
        if (node.contains("translation"))
            local.translation = vector3(node["translation"].toArray());
        if (node.contains("scale"))
            local.scale = vector3(node["scale"].toArray());
        if (node.contains("rotation")) {
            const QJsonArray r = node["rotation"].toArray();
            // The file order is x, y, z, w, but QQuaternion takes the scalar first.
            local.rotation = QQuaternion(float(r[3].toDouble()), float(r[0].toDouble()), float(r[1].toDouble()), float(r[2].toDouble()));
        }
    }

    // A channel replaces just the property it targets; the node's other properties keep their rest
    // values.
    if (animation >= 0) {
        const QJsonObject clip = document.json["animations"].toArray()[animation].toObject();
        const QJsonArray samplers = clip["samplers"].toArray();
        for (const QJsonValue& value : clip["channels"].toArray()) {
            const QJsonObject channel = value.toObject();
            const QJsonObject sampler = samplers[channel["sampler"].toInt()].toObject();
            EXPECT_EQ(sampler["interpolation"].toString("LINEAR"), QStringLiteral("LINEAR"));
            const QList<double> times = accessorValues(document, sampler["input"].toInt());
            const QList<double> output = accessorValues(document, sampler["output"].toInt());
            const QString path = channel["target"].toObject()["path"].toString();
            const int width = path == QLatin1String("rotation") ? 4 : 3;
            qsizetype a = 0, b = 0;
            double u = 0;
            // Times outside the keys hold the end key: a and b are then equal and u is 0. Testing
            // the last key first also guarantees that the search below stops, since the last time
            // is then greater than time.
            if (time >= times.last()) {
                a = b = times.size() - 1;
            } else if (time > times.first()) {
                // For key times 0, 1, 3 and time 2, b stops at 2, a is 1 and u is (2 - 1) / (3 -
                // 1) = 0.5.
                while (times[b] <= time)
                    ++b;
                a = b - 1;
                u = (time - times[a]) / (times[b] - times[a]);
            }
            auto at = [&](qsizetype key, int c) { return float(output[key * width + c]); };
            Local& local = locals[channel["target"].toObject()["node"].toInt()];
            if (width == 4) {
                local.rotation = slerp(QQuaternion(at(a, 3), at(a, 0), at(a, 1), at(a, 2)),
                                       QQuaternion(at(b, 3), at(b, 0), at(b, 1), at(b, 2)), u);
            } else {
                const QVector3D va(at(a, 0), at(a, 1), at(a, 2)), vb(at(b, 0), at(b, 1), at(b, 2));
                (path == QLatin1String("translation") ? local.translation : local.scale) = va * float(1 - u) + vb * float(u);
            }
        }
    }

    QList<QMatrix4x4> world(nodes.size());
    // Fills world from parent to child, so each parent matrix is final before its children
    // multiply by it. Nodes that no scene root reaches keep the identity.
    std::function<void(int, const QMatrix4x4&)> walk = [&](int index, const QMatrix4x4& parent) {
        const Local& local = locals[index];
        QMatrix4x4 m = local.matrix;
        if (!local.hasMatrix) {
            m.setToIdentity();
            // Each call multiplies on the right, so a vertex is scaled first, then rotated, then
            // translated.
            m.translate(local.translation);
            m.rotate(local.rotation);
            m.scale(local.scale);
        }
        world[index] = parent * m;
        for (const QJsonValue& child : nodes[index].toObject()["children"].toArray())
            walk(child.toInt(), world[index]);
    };
    const QJsonObject scene = document.json["scenes"].toArray()[document.json["scene"].toInt()].toObject();
    for (const QJsonValue& root : scene["nodes"].toArray())
        walk(root.toInt(), QMatrix4x4());

    const QJsonArray meshes = document.json["meshes"].toArray();
    // Grouping by mesh index keeps the result in mesh order even when nodes refer to meshes in
    // another order. Nodes that share a mesh append to the same group in node order.
    QList<QList<QVector3D>> byMesh(meshes.size());
    for (qsizetype n = 0; n < nodes.size(); ++n) {
        const QJsonObject node = nodes[n].toObject();
        if (!node.contains("mesh"))
            continue;
        // Only the mesh's first primitive is read.
        const QJsonObject attributes =
            meshes[node["mesh"].toInt()].toObject()["primitives"].toArray()[0].toObject()["attributes"].toObject();
        const QList<double> p = accessorValues(document, attributes["POSITION"].toInt());
        QList<QVector3D>& out = byMesh[node["mesh"].toInt()];
        // An unskinned mesh follows its own node. A skinned one ignores its node's world matrix
        // and is placed by its joints alone.
        if (!node.contains("skin")) {
            for (qsizetype v = 0; v + 2 < p.size(); v += 3)
                out.append(world[n].map(QVector3D(float(p[v]), float(p[v + 1]), float(p[v + 2]))));
            continue;
        }
        const QJsonObject skin = document.json["skins"].toArray()[node["skin"].toInt()].toObject();
        const QList<double> ibm = accessorValues(document, skin["inverseBindMatrices"].toInt());
        const QJsonArray joints = skin["joints"].toArray();
        QList<QMatrix4x4> jointMatrices;
        for (qsizetype j = 0; j < joints.size(); ++j) {
            float values[16];
            for (int k = 0; k < 16; ++k)
                values[k] = float(ibm[j * 16 + k]);
            jointMatrices.append(world[joints[j].toInt()] * QMatrix4x4(values).transposed());
        }
        const QList<double> jointIndices = accessorValues(document, attributes["JOINTS_0"].toInt());
        const QList<double> weights = accessorValues(document, attributes["WEIGHTS_0"].toInt());
        for (qsizetype v = 0; v * 3 + 2 < p.size(); ++v) {
            const QVector3D position{float(p[v * 3]), float(p[v * 3 + 1]), float(p[v * 3 + 2])};
            QVector3D sum;
            // The weights are used as stored, not rescaled to sum to 1. With weights 0.25 and 0.75
            // on joints that take the vertex to x = 0 and x = 4, it ends at x = 3.
            for (int k = 0; k < 4; ++k)
                sum += float(weights[v * 4 + k]) * jointMatrices[int(jointIndices[v * 4 + k])].map(position);
            out.append(sum);
        }
    }
    QList<QVector3D> all;
    for (const QList<QVector3D>& mesh : byMesh)
        all.append(mesh);
    return all;
}
