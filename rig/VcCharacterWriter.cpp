#include "rig/VcCharacterWriter.h"

#include "models/GeometryLayout.h"
#include "models/GeometryWriting.h"
#include "renderware/ByteWriter.h"
#include "renderware/ChunkFraming.h"
#include "renderware/Require.h"
#include "rig/SurfaceTransfer.h"

#include <set>

namespace {

// Flags from this value on mean more than two UV sets or native data.
constexpr std::uint32_t FirstUnsupportedFlags = 0x30000;
constexpr std::uint32_t MaxMaterials = 65536;
constexpr std::uint32_t MaxMeshes = 65536;
constexpr int MaxMaterialDepth = 3;
constexpr float BoundingSphereMargin = 0.001f;
// Skin PLG: per-vertex bytes before the matrices, and the two matrix layouts of a 24-bone skin
// (68-byte matrices with a marker, or 64-byte matrices followed by 12 bytes of split data).
constexpr std::int64_t SkinBytesPerVertex = 20;
constexpr std::int64_t MarkedMatricesBytes = 24 * 68;
constexpr std::int64_t PlainMatricesAndSplitBytes = 24 * 64 + 12;
constexpr std::int64_t SplitDataBytes = 12;

// Checks a Bin Mesh PLG body against the geometry it groups.
void checkBinMesh(const QByteArray& body, std::uint32_t flags, std::uint32_t vertexCount, std::uint32_t materialCount)
{
    ByteCursor mesh(body);
    require(mesh.readU32() == (flags & GeometryStripFlag), QStringLiteral("Inconsistent triangle strip flags"));
    const std::uint32_t meshCount = mesh.readU32();
    std::uint32_t remaining = mesh.readU32();
    require(meshCount >= 1 && meshCount <= MaxMeshes && remaining != 0, QStringLiteral("Invalid mesh splits"));
    for (std::uint32_t m = 0; m < meshCount; ++m) {
        const std::uint32_t count = mesh.readU32();
        const std::uint32_t material = mesh.readU32();
        require(material < materialCount && count <= remaining, QStringLiteral("Invalid mesh material or count"));
        for (std::uint32_t k = 0; k < count; ++k)
            require(mesh.readU32() < vertexCount, QStringLiteral("Invalid mesh index"));
        remaining -= count;
    }
    require(remaining == 0 && mesh.atEnd(), QStringLiteral("Truncated mesh indices"));
}

} // namespace

QByteArray rewriteMaterialChunks(const QByteArray& body, std::uint32_t stamp, int depth)
{
    require(depth < MaxMaterialDepth, QStringLiteral("Invalid material nesting"));
    ByteCursor cursor(body);
    QByteArray out;
    while (!cursor.atEnd()) {
        const Chunk chunk = readChunk(cursor);
        const auto type = ChunkId(chunk.header.type);
        switch (type) {
        case ChunkId::Struct:
        case ChunkId::String:
            out += makeChunk(type, stamp, chunk.body);
            break;
        case ChunkId::Extension:
            out += makeChunk(type, stamp, {});
            break;
        case ChunkId::Material:
        case ChunkId::Texture:
            out += makeChunk(type, stamp, rewriteMaterialChunks(chunk.body, stamp, depth + 1));
            break;
        default:
            fail(QStringLiteral("Unsupported material chunk"));
        }
    }
    return out;
}

QByteArray buildVcSkin(const Geometry& reference, const QList<SkinVertex>& skin, std::uint32_t stamp)
{
    std::set<int> usedBones;
    int weightsPerVertex = 0;
    for (const SkinVertex& vertex : skin)
        for (int slot = 0; slot < 4; ++slot)
            if (vertex.weights[slot] != 0) {
                // The count and the list must agree, so both see only the 24 bones.
                if (vertex.bones[slot] < VcSkinBones)
                    usedBones.insert(vertex.bones[slot]);
                weightsPerVertex = std::max(weightsPerVertex, slot + 1);
            }
    const bool usedTable = reference.usedBoneCount != 0;
    QByteArray body;
    body.append(char(VcSkinBones));
    body.append(char(usedTable ? usedBones.size() : 0));
    body.append(char(usedTable ? weightsPerVertex : 0));
    body.append('\0');
    if (usedTable)
        for (int bone : usedBones)
            body.append(char(bone));
    for (const SkinVertex& vertex : skin)
        for (std::uint8_t bone : vertex.bones)
            body.append(char(bone));
    for (const SkinVertex& vertex : skin)
        for (float weight : vertex.weights)
            appendFiniteFloat(body, weight);

    ByteCursor geometry(reference.rawChunk);
    expectChunk(geometry, ChunkId::Struct);
    expectChunk(geometry, ChunkId::MaterialList);
    ByteCursor extension(expectChunk(geometry, ChunkId::Extension));
    QByteArray referenceSkin;
    bool found = false;
    while (!extension.atEnd() && !found) {
        Chunk plugin = readChunk(extension);
        if (plugin.header.type == chunkType(ChunkId::SkinPlg)) {
            referenceSkin = plugin.body;
            found = true;
        }
    }
    require(found, QStringLiteral("Missing reference skin"));
    const std::int64_t perVertex = std::int64_t(reference.positions.size()) * SkinBytesPerVertex
        + reference.usedBoneCount + SkinHeaderBytes;
    require(referenceSkin.size() == perVertex + (usedTable ? PlainMatricesAndSplitBytes : MarkedMatricesBytes),
            QStringLiteral("Unsupported VC skin layout"));
    if (usedTable)
        require(referenceSkin.right(SplitDataBytes) == QByteArray(SplitDataBytes, '\0'),
                QStringLiteral("Split skin templates are unsupported"));
    body += referenceSkin.mid(perVertex);
    return makeChunk(ChunkId::SkinPlg, stamp, body);
}

QByteArray writeVcGeometry(const Model& source, const Model& reference, const Pose& alignedPose,
                           const QList<QVector3D>& convertedPositions, const QList<SkinVertex>& skin,
                           std::uint32_t stamp)
{
    require(source.geometries.size() == 1 && reference.geometries.size() == 1
                && alignedPose.size() == source.frames.size(),
            QStringLiteral("Transfer needs two single-mesh characters"));
    const Geometry& mesh = source.geometries[0];
    ByteCursor chunk(mesh.rawChunk);
    ByteCursor geometry(expectChunk(chunk, ChunkId::Struct));
    const std::uint32_t flags = geometry.readU32();
    const std::uint32_t triangleCount = geometry.readU32();
    const std::uint32_t vertexCount = geometry.readU32();
    const std::uint32_t morphTargets = geometry.readU32();
    require(morphTargets == 1 && flags < FirstUnsupportedFlags,
            QStringLiteral("Expected one morph target and up to two UV sets"));
    // In 64 bits: a 32-bit product could wrap and pass an impossible layout.
    const std::int64_t perVertex = ((flags & GeometryPrelitFlag) ? PrelitColourBytes : 0)
        + TexCoordBytes * geometryUvSets(flags);
    const QByteArray verbatim = geometry.take(perVertex * vertexCount + TriangleBytes * triangleCount);
    geometry.skip(BoundingSphereBytes);
    const std::uint32_t hasPositions = geometry.readU32();
    const std::uint32_t hasNormals = geometry.readU32();
    require(hasPositions == 1 && hasNormals == ((flags & GeometryNormalsFlag) ? 1u : 0u),
            QStringLiteral("Unsupported morph data"));
    geometry.skip(PositionBytes * vertexCount);
    // The new data must describe the same vertices as the layout it is written into.
    require(std::int64_t(convertedPositions.size()) == vertexCount && std::int64_t(skin.size()) == vertexCount
                && (hasNormals == 0 || std::int64_t(mesh.skinVertices.size()) == vertexCount),
            QStringLiteral("Unexpected geometry layout"));

    QByteArray body;
    appendU32(body, flags);
    appendU32(body, triangleCount);
    appendU32(body, vertexCount);
    appendU32(body, 1);
    if (stamp == VcOldVersionStamp) {
        ByteCursor referenceChunk(reference.geometries[0].rawChunk);
        ByteCursor referenceStruct(expectChunk(referenceChunk, ChunkId::Struct));
        referenceStruct.skip(SurfacePropertiesOffset);
        body += referenceStruct.take(SurfacePropertiesBytes);
    }
    body += verbatim;

    appendBoundingSphere(body, convertedPositions, BoundingSphereMargin);
    appendU32(body, hasPositions);
    appendU32(body, hasNormals);
    for (const QVector3D& p : convertedPositions)
        appendVector(body, p);
    if (hasNormals) {
        QList<QMatrix4x4> skinning;
        for (qsizetype j = 0; j < mesh.inverseBindMatrices.size(); ++j)
            skinning.append(alignedPose[source.boneFrames[j]] * mesh.inverseBindMatrices[j]);
        for (const SkinVertex& vertex : mesh.skinVertices) {
            QVector3D normal;
            normal.setX(geometry.readFiniteFloat());
            normal.setY(geometry.readFiniteFloat());
            normal.setZ(geometry.readFiniteFloat());
            QVector3D turned;
            for (int slot = 0; slot < 4; ++slot)
                if (vertex.weights[slot] != 0) {
                    require(vertex.bones[slot] < skinning.size(), QStringLiteral("Invalid skin weights"));
                    turned += vertex.weights[slot] * skinning[vertex.bones[slot]].mapVector(normal);
                }
            appendVector(body, turned.normalized());
        }
    }
    require(geometry.atEnd(), QStringLiteral("Unexpected geometry layout"));

    const QByteArray materialList = expectChunk(chunk, ChunkId::MaterialList);
    ByteCursor materials(materialList);
    ByteCursor materialStruct(expectChunk(materials, ChunkId::Struct));
    const std::uint32_t materialCount = materialStruct.readU32();
    require(materialCount >= 1 && materialCount <= MaxMaterials, QStringLiteral("Invalid material list"));
    const QByteArray newMaterials = rewriteMaterialChunks(materialList, stamp, 0);

    ByteCursor extension(expectChunk(chunk, ChunkId::Extension));
    QByteArray binMesh;
    bool hasBinMesh = false;
    while (!extension.atEnd()) {
        const Chunk plugin = readChunk(extension);
        if (plugin.header.type != chunkType(ChunkId::BinMeshPlg))
            continue;
        checkBinMesh(plugin.body, flags, vertexCount, materialCount);
        binMesh = plugin.body;
        hasBinMesh = true;
    }
    require(hasBinMesh, QStringLiteral("Missing triangle groups"));
    const QByteArray skinChunk = buildVcSkin(reference.geometries[0], skin, stamp);

    return makeChunk(ChunkId::Geometry, stamp,
                     makeChunk(ChunkId::Struct, stamp, body) + makeChunk(ChunkId::MaterialList, stamp, newMaterials)
                         + makeChunk(ChunkId::Extension, stamp, makeChunk(ChunkId::BinMeshPlg, stamp, binMesh) + skinChunk));
}

QByteArray writeVcCharacter(const QByteArray& referenceBytes, const QByteArray& geometryChunk, std::uint32_t stamp)
{
    ByteCursor file(referenceBytes);
    ByteCursor clump(expectChunk(file, ChunkId::Clump));
    const QByteArray clumpStruct = expectChunk(clump, ChunkId::Struct);
    ByteCursor counts(clumpStruct);
    require(counts.readU32() == 1, QStringLiteral("Expected a single VC atomic"));
    const QByteArray frameList = expectChunk(clump, ChunkId::FrameList);
    expectChunk(clump, ChunkId::GeometryList);
    const QByteArray rest = clump.take(clump.remaining());

    QByteArray geometryCount;
    appendU32(geometryCount, 1);
    return makeChunk(ChunkId::Clump, stamp,
                     makeChunk(ChunkId::Struct, stamp, clumpStruct) + makeChunk(ChunkId::FrameList, stamp, frameList)
                         + makeChunk(ChunkId::GeometryList, stamp,
                                     makeChunk(ChunkId::Struct, stamp, geometryCount) + geometryChunk)
                         + rest);
}
