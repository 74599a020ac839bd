/*
 * Turns the body of a Geometry chunk into editable fields and writes those fields back as a chunk.
 * Reading goes in file order: the Struct, the material list, then the plugins, where the skin
 * needs the vertex count the Struct gave. Parts that do not follow their layout but are not
 * essential are kept as raw bytes, and the writer prefers such a copy over the parsed fields. Skin
 * and Bin Mesh plugins are decoded and later rebuilt from the fields in their old places among the
 * other plugins.
 */
#include "models/Geometry.h"

#include "renderware/ByteWriter.h"
#include "renderware/ChunkFraming.h"
#include "renderware/Require.h"

namespace {

QList<QVector3D> readVectors(ByteCursor& data, std::uint32_t count)
{
    // Consuming first proves the bytes exist before a list of count vectors is allocated. The
    // pointer then walks the consumed range.
    const unsigned char* p = data.consume(std::int64_t(count) * PositionBytes);
    QList<QVector3D> vectors(count);
    for (QVector3D& v : vectors) {
        v = QVector3D(loadFloat(p), loadFloat(p + 4), loadFloat(p + 8));
        p += PositionBytes;
    }
    return vectors;
}

BoundingSphere readBounds(ByteCursor& data)
{
    BoundingSphere sphere;
    sphere.centre.setX(data.readFloat());
    sphere.centre.setY(data.readFloat());
    sphere.centre.setZ(data.readFloat());
    sphere.radius = data.readFloat();
    return sphere;
}

void appendFloats(QByteArray& out, const QVector3D& v)
{
    appendFloat(out, v.x());
    appendFloat(out, v.y());
    appendFloat(out, v.z());
}

// Room for n more bytes at the end of out: the large per-vertex arrays are stored in place
// rather than appended value by value.
unsigned char* grow(QByteArray& out, std::int64_t n)
{
    // The pointer holds only until out is resized again, so callers must fetch a new one for each
    // array.
    const qsizetype at = out.size();
    out.resize(at + qsizetype(n));
    return reinterpret_cast<unsigned char*>(out.data() + at);
}

void appendVectors(QByteArray& out, const QList<QVector3D>& vectors)
{
    unsigned char* p = grow(out, vectors.size() * PositionBytes);
    for (const QVector3D& v : vectors) {
        putFloat(p, v.x());
        putFloat(p + 4, v.y());
        putFloat(p + 8, v.z());
        p += PositionBytes;
    }
}

void appendBounds(QByteArray& out, const BoundingSphere& sphere)
{
    appendFloats(out, sphere.centre);
    appendFloat(out, sphere.radius);
}

// What the Struct holds after the first morph target's positions: its normals and the later
// targets. Throws when they do not fit, leaving geometry as it was.
void readMorphData(ByteCursor& data, std::uint32_t vertexCount, std::uint32_t morphTargets, Geometry& geometry)
{
    // Both lists are filled as locals and moved into geometry at the very end, so an exception
    // half way leaves no partial normals or targets behind.
    QList<QVector3D> normals;
    if (geometry.hasNormals != 0)
        normals = readVectors(data, vertexCount);
    QList<MorphTarget> later;
    // Starts at 1 because the first morph target lives in the geometry's own bounds, positions and
    // normals. A count of 3 therefore gives two later targets.
    for (std::uint32_t t = 1; t < morphTargets; ++t) {
        MorphTarget target;
        target.bounds = readBounds(data);
        target.hasPositions = data.readU32();
        target.hasNormals = data.readU32();
        if (target.hasPositions != 0)
            target.positions = readVectors(data, vertexCount);
        if (target.hasNormals != 0)
            target.normals = readVectors(data, vertexCount);
        later.append(std::move(target));
    }
    geometry.normals = std::move(normals);
    geometry.laterMorphTargets = std::move(later);
}

void readStruct(ByteCursor& data, Geometry& geometry)
{
    geometry.flags = data.readU32();
    const std::uint32_t triangleCount = data.readU32();
    const std::uint32_t vertexCount = data.readU32();
    const std::uint32_t morphTargets = data.readU32();
    // These limits come before any allocation sized by the counts. Native geometry is refused, and
    // so is a count of zero morph targets, since the code below always reads the first one.
    require((geometry.flags & GeometryNativeFlag) == 0 && vertexCount <= MaxGeometryVertices
                && triangleCount <= MaxGeometryTriangles && morphTargets != 0,
            QStringLiteral("Unsupported DFF geometry"));
    if (decodeLibraryVersion(geometry.structStamp) < SurfacePropertiesBelowVersion) {
        data.need(SurfacePropertiesBytes);
        // Braced initialisers are evaluated left to right, so the three floats are read in file
        // order. Turning this into a call with parentheses would lose that guarantee.
        geometry.surface = SurfaceProperties{data.readFloat(), data.readFloat(), data.readFloat()};
    }
    if (geometry.flags & GeometryPrelitFlag) {
        const unsigned char* p = data.consume(std::int64_t(vertexCount) * PrelitColourBytes);
        geometry.prelitColours.resize(vertexCount);
        for (Rgba& colour : geometry.prelitColours) {
            colour = Rgba{p[0], p[1], p[2], p[3]};
            p += PrelitColourBytes;
        }
    }
    const std::uint32_t uvSets = geometryUvSets(geometry.flags);
    // Checks the room for all the UV sets together, so a short file fails before the first list is
    // allocated.
    data.need(std::int64_t(vertexCount) * uvSets * TexCoordBytes);
    for (std::uint32_t set = 0; set < uvSets; ++set) {
        const unsigned char* p = data.consume(std::int64_t(vertexCount) * TexCoordBytes);
        QList<QVector2D> coordinates(vertexCount);
        for (QVector2D& uv : coordinates) {
            uv = QVector2D(loadFloat(p), loadFloat(p + 4));
            p += TexCoordBytes;
        }
        geometry.uvSets.append(std::move(coordinates));
    }

    // Counts come from the file: check the bytes are there before reserving for them.
    const unsigned char* p = data.consume(std::int64_t(triangleCount) * TriangleBytes);
    geometry.triangles.resize(triangleCount);
    for (Triangle& triangle : geometry.triangles) {
        // The file stores the second vertex first and the material between the second and third
        // fields. A triangle 10, 11, 12 with material 3 is stored as 11, 10, 3, 12; appendGeometry
        // applies the same swap.
        const std::uint16_t second = loadU16(p);
        const std::uint16_t first = loadU16(p + 2);
        triangle.material = loadU16(p + 4);
        const std::uint16_t third = loadU16(p + 6);
        // Every corner is checked here, so later code can index the positions with it directly.
        // The material is not checked; materialOf deals with one that is out of range.
        require(first < vertexCount && second < vertexCount && third < vertexCount, InvalidAssetMessage);
        triangle.vertices = {first, second, third};
        p += TriangleBytes;
    }

    geometry.bounds = readBounds(data);
    geometry.hasPositions = data.readU32();
    // The positions are read below whatever the flag says, so a zero flag is accepted only when
    // there are no vertices.
    require(geometry.hasPositions != 0 || vertexCount == 0, QStringLiteral("Missing vertex positions"));
    geometry.hasNormals = data.readU32();
    geometry.positions = readVectors(data, vertexCount);
    // One unusable coordinate rejects the whole geometry. Normals and later morph targets do not
    // go through this check.
    for (const QVector3D& position : geometry.positions)
        require(isUsableFloat(position.x()) && isUsableFloat(position.y()) && isUsableFloat(position.z()),
                InvalidAssetMessage);

    // Normals and later morph targets were never required of a file: where they do not fit
    // their flags the Struct is kept as read.
    const std::int64_t morphData = data.position;
    try {
        readMorphData(data, vertexCount, morphTargets, geometry);
        // Bytes left after the last morph target are kept, so that writing the Struct gives them
        // back.
        geometry.structTail = data.take(data.remaining());
    } catch (const std::runtime_error&) {
        // Goes back to the start of the Struct so the copy includes the fields already parsed.
        // Those stay available in geometry, but appendGeometry writes the raw copy, so changes to
        // flags, triangles or positions do not reach the output while it is set.
        data.position = 0;
        geometry.verbatimStruct = data.take(data.remaining());
        data.position = morphData;
    }
}

void readPlugins(ByteCursor& plugins, Geometry& geometry)
{
    while (!plugins.atEnd()) {
        const Chunk plugin = readChunk(plugins);
        if (plugin.header.type == chunkType(ChunkId::SkinPlg)) {
            // A later Skin PLG replaces an earlier one whole, so indices, weights and matrices
            // always come from one skin.
            ByteCursor body(plugin.body);
            // An exception from a bad skin is not caught here and fails the whole geometry, unlike
            // a bad Bin Mesh below.
            readSkinPlg(body, geometry.positions.size(), geometry.skinVertices, geometry.inverseBindMatrices,
                        geometry.skin);
            // The plugin is appended only at the end of the loop body, so the current size is the
            // index it will get: 2 for the third plugin.
            geometry.skinPlugin = geometry.plugins.size();
        } else if (plugin.header.type == chunkType(ChunkId::BinMeshPlg)) {
            try {
                ByteCursor body(plugin.body);
                // The assignment happens only once the read has succeeded, so a bad Bin Mesh
                // leaves an earlier good one and its index in place.
                geometry.binMesh = readBinMesh(body);
                geometry.binMeshPlugin = geometry.plugins.size();
            } catch (const std::runtime_error&) {
                // Kept as read: the program only needs the triangle list.
            }
        }
        // Every plugin is kept, including an earlier duplicate of a decoded one. Only the plugin
        // at the recorded index loses its body below, so the duplicate is written back as it was
        // read.
        geometry.plugins.append(plugin);
    }
    // The interpreted plugins are written from the fields.
    for (qsizetype at : {geometry.skinPlugin, geometry.binMeshPlugin})
        if (at >= 0)
            geometry.plugins[at].body.clear();
}

} // namespace

const Material* Geometry::materialOf(const Triangle& triangle) const
{
    // Gives null for a slot beyond the list, which covers every triangle when the materials were
    // kept raw and the list is empty. The pointer refers into the list and ends with any change
    // that reallocates it.
    return triangle.material < materials.materials.size() ? &materials.materials[triangle.material] : nullptr;
}

std::uint32_t morphTargetCount(const Geometry& geometry)
{
    // The 1 stands for the first target, held in the geometry itself. With a raw Struct the later
    // targets were not parsed, so the count is read from the stored bytes instead.
    if (geometry.verbatimStruct.isEmpty())
        return std::uint32_t(1 + geometry.laterMorphTargets.size());
    ByteCursor counts(geometry.verbatimStruct);
    counts.skip(GeometryMorphCountOffset);
    return counts.readU32();
}

// The cursor must stand just after the Geometry chunk's own header and cover only its body,
// because whatever remains at the end is taken as the tail. The stamp of that header is not set
// here.
Geometry readGeometry(ByteCursor& cursor)
{
    Geometry geometry;
    ByteCursor data = chunkInPlace(cursor, ChunkId::Struct, geometry.structStamp);
    readStruct(data, geometry);

    const std::int64_t listAt = cursor.position;
    // Entered only to learn the list's size; the cursor then returns to the header, which both
    // readMaterialList and readChunk expect to read themselves.
    const std::int64_t listSize = enterChunk(cursor, ChunkId::MaterialList);
    cursor.position = listAt;
    // Materials were never required to follow their layout: one that does not is kept whole.
    try {
        geometry.materials = readMaterialList(cursor);
    } catch (const std::runtime_error&) {
        geometry.materials = MaterialList();
        cursor.position = listAt;
        geometry.verbatimMaterials = readChunk(cursor);
    }
    // Continues right after the list however far its reader got. With the list at 100, a 12-byte
    // header and a size of 200, the Extension is read from 312.
    cursor.position = listAt + ChunkHeaderBytes + listSize;

    ByteCursor plugins = chunkInPlace(cursor, ChunkId::Extension, geometry.extensionStamp);
    readPlugins(plugins, geometry);
    geometry.tail = cursor.take(cursor.remaining());
    return geometry;
}

// Mirrors readGeometry field by field, so a change to the layout in one must be made in the other.
void appendGeometry(QByteArray& out, const Geometry& geometry)
{
    const qsizetype header = beginChunk(out, chunkType(ChunkId::Geometry), geometry.stamp);
    const qsizetype fields = beginChunk(out, chunkType(ChunkId::Struct), geometry.structStamp);
    if (!geometry.verbatimStruct.isEmpty()) {
        out.append(geometry.verbatimStruct);
    } else {
        appendU32(out, geometry.flags);
        appendU32(out, std::uint32_t(geometry.triangles.size()));
        // The vertex count comes from the positions alone. Prelit colours, UV sets and normals are
        // written at whatever length they have, so a caller that changes the vertices must keep
        // those lists at one entry per vertex and in step with the flags.
        appendU32(out, std::uint32_t(geometry.positions.size()));
        appendU32(out, std::uint32_t(1 + geometry.laterMorphTargets.size()));
        // Uses the same version test as the reader. Changing structStamp across that limit
        // therefore also adds or drops these three floats.
        if (decodeLibraryVersion(geometry.structStamp) < SurfacePropertiesBelowVersion) {
            appendFloat(out, geometry.surface.ambient);
            appendFloat(out, geometry.surface.specular);
            appendFloat(out, geometry.surface.diffuse);
        }
        unsigned char* p = grow(out, geometry.prelitColours.size() * PrelitColourBytes);
        for (const Rgba& colour : geometry.prelitColours) {
            *p++ = colour.red;
            *p++ = colour.green;
            *p++ = colour.blue;
            *p++ = colour.alpha;
        }
        for (const QList<QVector2D>& set : geometry.uvSets) {
            // Growing out may move its buffer, so the pointer from the previous array cannot be
            // carried on.
            p = grow(out, set.size() * TexCoordBytes);
            for (const QVector2D& uv : set) {
                putFloat(p, uv.x());
                putFloat(p + 4, uv.y());
                p += TexCoordBytes;
            }
        }
        p = grow(out, geometry.triangles.size() * TriangleBytes);
        for (const Triangle& triangle : geometry.triangles) {
            putU16(p, std::uint16_t(triangle.vertices[1]));
            putU16(p + 2, std::uint16_t(triangle.vertices[0]));
            putU16(p + 4, triangle.material);
            putU16(p + 6, std::uint16_t(triangle.vertices[2]));
            p += TriangleBytes;
        }
        appendBounds(out, geometry.bounds);
        appendU32(out, geometry.hasPositions);
        appendU32(out, geometry.hasNormals);
        appendVectors(out, geometry.positions);
        appendVectors(out, geometry.normals);
        for (const MorphTarget& target : geometry.laterMorphTargets) {
            appendBounds(out, target.bounds);
            appendU32(out, target.hasPositions);
            appendU32(out, target.hasNormals);
            appendVectors(out, target.positions);
            appendVectors(out, target.normals);
        }
        out.append(geometry.structTail);
    }
    endChunk(out, fields);

    if (geometry.verbatimMaterials)
        appendChunk(out, *geometry.verbatimMaterials);
    else
        appendMaterialList(out, geometry.materials);

    const qsizetype extension = beginChunk(out, chunkType(ChunkId::Extension), geometry.extensionStamp);
    for (qsizetype at = 0; at < geometry.plugins.size(); ++at) {
        const Chunk& plugin = geometry.plugins[at];
        // An index of -1, for a plugin that was not found, never equals at, so such geometry has
        // all its plugins copied unchanged.
        if (at != geometry.skinPlugin && at != geometry.binMeshPlugin) {
            appendChunk(out, plugin);
            continue;
        }
        // The type and stamp come from the stored plugin, whose body was cleared on reading; the
        // body is built anew from the fields.
        const qsizetype body = beginChunk(out, plugin.header.type, plugin.header.stamp);
        if (at == geometry.skinPlugin)
            appendSkinPlg(out, geometry.skinVertices, geometry.inverseBindMatrices, geometry.skin);
        else
            appendBinMesh(out, geometry.binMesh);
        endChunk(out, body);
    }
    endChunk(out, extension);
    out.append(geometry.tail);
    // Chunks are closed from the inside out, the Geometry last, so that its size takes in the tail
    // as well.
    endChunk(out, header);
}
