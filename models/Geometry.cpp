#include "models/Geometry.h"

#include "renderware/ChunkFraming.h"
#include "renderware/Require.h"

namespace {

// The older skin layout puts a marker before each inverse bind matrix.
constexpr std::int64_t SkinMarkerBytes = 4;
constexpr float MaxSkinWeight = 1.01f;

} // namespace

Geometry readGeometry(ByteCursor& cursor, std::int32_t bodyOffset)
{
    Geometry geometry;
    geometry.rawChunk = cursor.data.mid(cursor.position);
    // Offsets in the file count from the body's first byte, where the Struct header lies.
    const std::int64_t bodyStart = cursor.position;
    ByteCursor data(expectChunk(cursor, ChunkId::Struct));
    const std::uint32_t stamp =
        loadU32(reinterpret_cast<const unsigned char*>(cursor.data.constData() + bodyStart + ChunkStampOffset));

    const std::uint32_t flags = data.readU32();
    const std::uint32_t triangleCount = data.readU32();
    const std::uint32_t vertexCount = data.readU32();
    const std::uint32_t morphTargets = data.readU32();
    require((flags & GeometryNativeFlag) == 0 && vertexCount <= MaxGeometryVertices
                && triangleCount <= MaxGeometryTriangles && morphTargets != 0,
            QStringLiteral("Unsupported DFF geometry"));
    if (decodeLibraryVersion(stamp) < SurfacePropertiesBelowVersion)
        data.skip(SurfacePropertiesBytes);
    if (flags & GeometryPrelitFlag)
        data.skip(std::int64_t(vertexCount) * PrelitColourBytes);
    data.skip(std::int64_t(vertexCount) * geometryUvSets(flags) * TexCoordBytes);

    // Counts come from the file: check the bytes are there before reserving for them.
    data.need(std::int64_t(triangleCount) * TriangleBytes);
    geometry.triangles.reserve(triangleCount);
    for (std::uint32_t i = 0; i < triangleCount; ++i) {
        const std::uint16_t second = data.readU16();
        const std::uint16_t first = data.readU16();
        data.skip(2); // material index
        const std::uint16_t third = data.readU16();
        require(first < vertexCount && second < vertexCount && third < vertexCount, InvalidAssetMessage);
        geometry.triangles.append(Triangle{{first, second, third}});
    }

    data.skip(BoundingSphereBytes);
    const std::uint32_t hasPositions = data.readU32();
    require(hasPositions != 0 || vertexCount == 0, QStringLiteral("Missing vertex positions"));
    data.skip(4); // has normals
    data.need(std::int64_t(vertexCount) * PositionBytes);
    geometry.positions.reserve(vertexCount);
    for (std::uint32_t v = 0; v < vertexCount; ++v) {
        const float x = data.readFiniteFloat();
        const float y = data.readFiniteFloat();
        const float z = data.readFiniteFloat();
        geometry.positions.append(QVector3D(x, y, z));
    }

    cursor.skip(enterChunk(cursor, ChunkId::MaterialList));
    const std::int64_t extensionStart = cursor.position + ChunkHeaderBytes - bodyStart;
    ByteCursor plugins(expectChunk(cursor, ChunkId::Extension));
    while (!plugins.atEnd()) {
        const std::int64_t headerAt = plugins.position;
        const Chunk plugin = readChunk(plugins);
        if (plugin.header.type != chunkType(ChunkId::SkinPlg))
            continue;
        ByteCursor skin(plugin.body);
        readSkin(geometry, skin, std::int32_t(bodyOffset + extensionStart + headerAt + ChunkHeaderBytes));
    }
    return geometry;
}

void readSkin(Geometry& geometry, ByteCursor& cursor, std::int32_t skinBodyOffset)
{
    const int boneCount = cursor.readU8();
    const int usedBones = cursor.readU8();
    cursor.skip(usedBones + 2); // maximum weights, padding, used-bone list
    geometry.usedBoneCount = usedBones;
    geometry.skinIndexOffset = skinBodyOffset + std::int32_t(SkinHeaderBytes) + usedBones;

    // A later Skin PLG of the same geometry replaces an earlier one whole, so indices,
    // weights and matrices always come from one skin.
    const qsizetype vertexCount = geometry.positions.size();
    geometry.skinVertices = QList<SkinVertex>(vertexCount);
    geometry.inverseBindMatrices.clear();
    for (SkinVertex& vertex : geometry.skinVertices)
        for (std::uint8_t& bone : vertex.bones)
            bone = cursor.readU8();
    const QString invalidWeights = QStringLiteral("Invalid skin weights");
    for (SkinVertex& vertex : geometry.skinVertices) {
        for (int slot = 0; slot < 4; ++slot) {
            const float weight = cursor.readFiniteFloat();
            if (!(weight >= 0.0f && weight <= MaxSkinWeight) || (weight != 0.0f && vertex.bones[slot] >= boneCount))
                fail(invalidWeights);
            vertex.weights[slot] = weight;
        }
    }

    geometry.inverseBindMatrices.reserve(boneCount);
    for (int bone = 0; bone < boneCount; ++bone) {
        if (usedBones == 0)
            cursor.skip(SkinMarkerBytes);
        QMatrix4x4 matrix;
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 3; ++row)
                matrix(row, column) = cursor.readFiniteFloat();
            matrix(3, column) = column == 3 ? 1.0f : 0.0f;
            cursor.skip(4);
        }
        geometry.inverseBindMatrices.append(matrix);
    }
}
