/*
 * Turns frames, meshes and atomics held in memory into the bytes of a RenderWare clump. dffClump
 * drives it: the frame list comes first, then one geometry per mesh, then the atomics that pair a
 * frame with a geometry by index. Each helper fills a byte array and wraps it in a chunk, so inner
 * chunks are finished before the outer one that holds them. The same stamp goes into every chunk
 * and also decides whether a geometry carries surface values, while the skin layout follows
 * usedBoneTable instead.
 */
#include "samples/DemoDff.h"

#include "models/GeometryLayout.h"
#include "models/GeometryWriting.h"
#include "renderware/ByteWriter.h"
#include "renderware/ChunkFraming.h"

#include <set>

namespace demo {
namespace {

constexpr std::uint32_t HAnimVersion = 0x100;
constexpr std::uint32_t HAnimKeyFrameBytes = 36;
// The older skin layout puts this before each inverse bind matrix.
constexpr std::uint32_t SkinMatrixMarker = 0xDEADDEAD;
constexpr std::uint32_t AtomicRenderFlags = 0x05;
// Texture filtering (linear mip-mapped) and wrap addressing on both axes.
constexpr std::uint32_t TextureFilterAndAddressing = 0x1106;

// A String chunk body: the text, a NUL, padding to four bytes.
QByteArray stringBody(const QString& text)
{
    QByteArray bytes = text.toLatin1();
    // Adds one to four zeros, never none, so the text is always terminated: "dxt1" grows from four
    // bytes to eight, and a text of five bytes also to eight.
    bytes.append(QByteArray(4 - bytes.size() % 4, '\0'));
    return bytes;
}

QByteArray frameList(const QList<DffFrame>& frames, std::uint32_t stamp)
{
    // All frame records share one Struct, and the extensions follow it in the same order. They are
    // matched by position, so a frame with neither name nor bone still gets an empty Extension.
    QByteArray records;
    appendU32(records, std::uint32_t(frames.size()));
    QByteArray extensions;
    for (const DffFrame& frame : frames) {
        // Three axis columns, then the translation, twelve floats in all. The fourth component of
        // each column is dropped, so the matrix has to be affine.
        for (int column = 0; column < 4; ++column)
            appendVector(records, frame.local.column(column).toVector3D());
        // A parent of -1 becomes 0xFFFFFFFF, which marks a root frame.
        appendU32(records, std::uint32_t(frame.parent));
        appendU32(records, 0);

        QByteArray plugins;
        // The name is stored without a closing NUL or padding, as the chunk's size gives its
        // length.
        if (!frame.name.isEmpty())
            plugins += makeChunk(ChunkId::NodeName, stamp, frame.name.toLatin1());
        // Zero is a valid bone id; only a negative one leaves the plugin out.
        if (frame.boneId >= 0) {
            QByteArray hanim;
            appendU32(hanim, HAnimVersion);
            appendU32(hanim, std::uint32_t(frame.boneId));
            appendU32(hanim, std::uint32_t(frame.hierarchy.size()));
            // Only a frame that is given a hierarchy carries the node table. Other bones stop
            // after a node count of zero, 12 bytes in all, while a table of 24 nodes makes 12 + 8
            // + 24 * 12 = 308 bytes.
            if (!frame.hierarchy.isEmpty()) {
                appendU32(hanim, 0);
                appendU32(hanim, HAnimKeyFrameBytes);
                for (qsizetype index = 0; index < frame.hierarchy.size(); ++index) {
                    appendU32(hanim, std::uint32_t(frame.hierarchy[index][0]));
                    // The node index is simply the place in the list, so the hierarchy must be in
                    // the same order as the skin's bones and inverse bind matrices.
                    appendU32(hanim, std::uint32_t(index));
                    appendU32(hanim, std::uint32_t(frame.hierarchy[index][1]));
                }
            }
            plugins += makeChunk(ChunkId::HAnimPlg, stamp, hanim);
        }
        extensions += makeChunk(ChunkId::Extension, stamp, plugins);
    }
    return makeChunk(ChunkId::FrameList, stamp, makeChunk(ChunkId::Struct, stamp, records) + extensions);
}

QByteArray geometryStruct(const DffMesh& mesh, std::uint32_t stamp)
{
    // The flags tell a reader which of the optional blocks below are present, so each flag uses
    // the same emptiness test as its data. Only the vertex count is written, so colours, UVs and
    // normals must each be empty or as long as the positions.
    std::uint32_t flags = GeometryPositionsFlag | GeometryLightFlag | GeometryModulateColourFlag;
    if (!mesh.uvs.isEmpty())
        flags |= GeometryTexturedFlag | (1u << GeometryUvSetShift);
    if (!mesh.prelit.isEmpty())
        flags |= GeometryPrelitFlag;
    if (!mesh.normals.isEmpty())
        flags |= GeometryNormalsFlag;

    QByteArray s;
    appendU32(s, flags);
    appendU32(s, std::uint32_t(mesh.triangles.size()));
    appendU32(s, std::uint32_t(mesh.positions.size()));
    appendU32(s, 1); // morph targets
    // Older library versions keep three surface values here; writing them for a newer stamp, or
    // leaving them out for an older one, would shift everything after them.
    if (decodeLibraryVersion(stamp) < SurfacePropertiesBelowVersion) {
        appendFloat(s, 1.0f);
        appendFloat(s, 1.0f);
        appendFloat(s, 1.0f);
    }
    for (const QRgb colour : mesh.prelit) {
        s.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour)));
        s.append(char(qAlpha(colour)));
    }
    for (const QVector2D& uv : mesh.uvs) {
        appendFloat(s, uv.x());
        appendFloat(s, uv.y());
    }
    // Stored as second, first, material, third.
    for (const auto& t : mesh.triangles) {
        // The triangle 7, 8, 9 is written as 8, 7, 0, 9. Indices are cut to 16 bits, so a mesh can
        // have at most 65536 vertices.
        appendU16(s, std::uint16_t(t[1]));
        appendU16(s, std::uint16_t(t[0]));
        appendU16(s, 0);
        appendU16(s, std::uint16_t(t[2]));
    }
    appendBoundingSphere(s, mesh.positions, 0.0f);
    appendU32(s, 1); // has positions
    appendU32(s, mesh.normals.isEmpty() ? 0 : 1);
    for (const QVector3D& p : mesh.positions)
        appendVector(s, p);
    for (const QVector3D& n : mesh.normals)
        appendVector(s, n);
    return makeChunk(ChunkId::Struct, stamp, s);
}

QByteArray materialList(const DffMesh& mesh, std::uint32_t stamp)
{
    QByteArray listStruct;
    appendU32(listStruct, 1);
    appendU32(listStruct, 0xFFFFFFFFu); // not an instance of an earlier material

    QByteArray materialStruct;
    appendU32(materialStruct, 0);
    materialStruct.append(char(qRed(mesh.colour))).append(char(qGreen(mesh.colour)));
    materialStruct.append(char(qBlue(mesh.colour))).append(char(qAlpha(mesh.colour)));
    appendU32(materialStruct, 0);
    // Tells the reader whether a Texture chunk follows, so it must use the same test as the block
    // below.
    appendU32(materialStruct, mesh.texture.isEmpty() ? 0 : 1);
    appendFloat(materialStruct, 1.0f); // ambient
    appendFloat(materialStruct, 1.0f); // specular
    appendFloat(materialStruct, 1.0f); // diffuse

    QByteArray material = makeChunk(ChunkId::Struct, stamp, materialStruct);
    if (!mesh.texture.isEmpty()) {
        QByteArray textureStruct;
        appendU32(textureStruct, TextureFilterAndAddressing);
        material += makeChunk(ChunkId::Texture, stamp,
                              makeChunk(ChunkId::Struct, stamp, textureStruct)
                                  + makeChunk(ChunkId::String, stamp, stringBody(mesh.texture))
                                  + makeChunk(ChunkId::String, stamp, stringBody(QString()))
                                  + makeChunk(ChunkId::Extension, stamp, {}));
    }
    material += makeChunk(ChunkId::Extension, stamp, {});
    return makeChunk(ChunkId::MaterialList, stamp,
                     makeChunk(ChunkId::Struct, stamp, listStruct) + makeChunk(ChunkId::Material, stamp, material));
}

// One triangle list of every index, all on material 0.
QByteArray binMesh(const DffMesh& mesh, std::uint32_t stamp)
{
    // Written twice below, first as the total over all meshes and then as the count of the single
    // mesh: two triangles give 6 and 6. Unlike in the geometry's Struct, the indices keep their
    // own order and take 32 bits each.
    const auto indices = std::uint32_t(mesh.triangles.size() * 3);
    QByteArray b;
    appendU32(b, 0); // triangle lists, not strips
    appendU32(b, 1);
    appendU32(b, indices);
    appendU32(b, indices);
    appendU32(b, 0);
    for (const auto& t : mesh.triangles)
        for (const int v : t)
            appendU32(b, std::uint32_t(v));
    return makeChunk(ChunkId::BinMeshPlg, stamp, b);
}

void appendInverseBindMatrix(QByteArray& bytes, const QMatrix4x4& m)
{
    // Unlike the frame records, this keeps the fourth component of each column, so a matrix takes
    // 64 bytes.
    for (int column = 0; column < 4; ++column) {
        const QVector4D c = m.column(column);
        appendFloat(bytes, c.x());
        appendFloat(bytes, c.y());
        appendFloat(bytes, c.z());
        appendFloat(bytes, c.w());
    }
}

QByteArray skinPlg(const DffSkin& skin, std::uint32_t stamp)
{
    // A set keeps the used bones free of duplicates and in ascending order. Slots with zero weight
    // are ignored, so their bone index does not count as used.
    std::set<int> used;
    int maxWeights = 0;
    for (qsizetype v = 0; v < skin.weights.size(); ++v)
        for (int k = 0; k < 4; ++k)
            if (skin.weights[v][k] != 0.0f) {
                used.insert(skin.bones[v][k]);
                // This is the highest slot in use plus one, not the number of weights: 0.5, 0,
                // 0.5, 0 gives 3.
                maxWeights = std::max(maxWeights, k + 1);
            }

    QByteArray b;
    // Counts and bone indices take one byte each, so a skin cannot have more than 255 bones.
    // Without a used-bone table the next two bytes stay zero.
    b.append(char(skin.boneCount));
    b.append(char(skin.usedBoneTable ? used.size() : 0));
    b.append(char(skin.usedBoneTable ? maxWeights : 0));
    b.append('\0');
    if (skin.usedBoneTable)
        for (const int bone : used)
            b.append(char(bone));
    // The bone indices of all vertices come before the first weight. No vertex count is written
    // here, so both lists need one item per vertex of the mesh.
    for (const auto& bones : skin.bones)
        for (const std::uint8_t bone : bones)
            b.append(char(bone));
    for (const auto& weights : skin.weights)
        for (const float w : weights)
            appendFloat(b, w);
    // One matrix per bone is expected, matching boneCount, as their number is not written again.
    // With the marker each takes 68 bytes instead of 64.
    for (const QMatrix4x4& m : skin.inverseBindMatrices) {
        if (!skin.usedBoneTable)
            appendU32(b, SkinMatrixMarker);
        appendInverseBindMatrix(b, m);
    }
    if (skin.usedBoneTable) {
        appendU32(b, 0); // bone limit
        appendU32(b, 0); // no mesh splits
        appendU32(b, 0); // no run-length entries
    }
    return makeChunk(ChunkId::SkinPlg, stamp, b);
}

QByteArray geometry(const DffMesh& mesh, std::uint32_t stamp)
{
    QByteArray plugins = binMesh(mesh, stamp);
    if (mesh.skin)
        plugins += skinPlg(*mesh.skin, stamp);
    return makeChunk(ChunkId::Geometry, stamp,
                     geometryStruct(mesh, stamp) + materialList(mesh, stamp)
                         + makeChunk(ChunkId::Extension, stamp, plugins));
}

} // namespace

QByteArray dffClump(const QList<DffFrame>& frames, const QList<DffMesh>& meshes, const QList<DffAtomic>& atomics,
                    std::uint32_t stamp)
{
    QByteArray clumpStruct;
    appendU32(clumpStruct, std::uint32_t(atomics.size()));
    appendU32(clumpStruct, 0); // lights
    appendU32(clumpStruct, 0); // cameras

    QByteArray listStruct;
    appendU32(listStruct, std::uint32_t(meshes.size()));
    QByteArray geometries = makeChunk(ChunkId::Struct, stamp, listStruct);
    for (const DffMesh& mesh : meshes)
        geometries += geometry(mesh, stamp);

    // The atomics come last because they refer to frames and geometries by their zero-based place
    // in these two lists. The indices are written as given, so the caller must keep them in range.
    QByteArray body = makeChunk(ChunkId::Struct, stamp, clumpStruct) + frameList(frames, stamp)
        + makeChunk(ChunkId::GeometryList, stamp, geometries);
    for (const DffAtomic& atomic : atomics) {
        QByteArray atomicStruct;
        appendU32(atomicStruct, std::uint32_t(atomic.frame));
        appendU32(atomicStruct, std::uint32_t(atomic.geometry));
        appendU32(atomicStruct, AtomicRenderFlags);
        appendU32(atomicStruct, 0);
        body += makeChunk(ChunkId::Atomic, stamp,
                          makeChunk(ChunkId::Struct, stamp, atomicStruct) + makeChunk(ChunkId::Extension, stamp, {}));
    }
    body += makeChunk(ChunkId::Extension, stamp, {});
    return makeChunk(ChunkId::Clump, stamp, body);
}

} // namespace demo
