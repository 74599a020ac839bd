/*
 * Turns a source character's mesh into Vice City geometry and places it in the clump of a
 * reference DFF. vcGeometry does the main work: it copies the mesh layout, takes in the converted
 * positions, turns the normals, then has vcMaterials fill the materials and triangle groups and
 * applyVcSkin the skin. vcCharacter later swaps that geometry into a freshly read reference clump.
 * One stamp is handed down through these steps so that the rebuilt chunks carry the same version.
 * Input outside the supported forms is refused through require or fail rather than adjusted.
 */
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
// Upper bound on the material count, which comes straight from file data when the list was kept
// whole.
constexpr std::uint32_t MaxMaterials = 65536;
constexpr std::uint32_t MaxMeshes = 65536;
// Allows depths 0, 1 and 2: the children of the list, of a material and of a texture.
constexpr int MaxMaterialDepth = 3;
constexpr float BoundingSphereMargin = 0.001f;
// The two matrix layouts of a 24-bone Vice City skin: 68-byte matrices with a marker, or 64-byte
// matrices followed by 12 bytes of split data.
constexpr std::int64_t MarkedMatricesBytes = 24 * 68;
constexpr std::int64_t PlainMatricesAndSplitBytes = 24 * 64 + 12;
constexpr std::int64_t SplitDataBytes = 12;

// Checks a Bin Mesh PLG body against the geometry it groups.
void checkBinMesh(const QByteArray& body, std::uint32_t flags, std::uint32_t vertexCount, std::uint32_t materialCount)
{
    ByteCursor mesh(body);
    // The body states for itself whether its indices form strips, so this word must equal the
    // strip bit of the geometry's flags.
    require(mesh.readU32() == (flags & GeometryStripFlag), QStringLiteral("Inconsistent triangle strip flags"));
    const std::uint32_t meshCount = mesh.readU32();
    // Starts as the stated total of indices and falls by each mesh's count. With a total of 12,
    // meshes of 7 and 5 end at 0, while 7 and 6 fail at the second mesh because only 5 remain.
    std::uint32_t remaining = mesh.readU32();
    require(meshCount >= 1 && meshCount <= MaxMeshes && remaining != 0, QStringLiteral("Invalid mesh splits"));
    for (std::uint32_t m = 0; m < meshCount; ++m) {
        const std::uint32_t count = mesh.readU32();
        const std::uint32_t material = mesh.readU32();
        // Testing count against remaining before the subtraction below keeps the unsigned value
        // from wrapping.
        require(material < materialCount && count <= remaining, QStringLiteral("Invalid mesh material or count"));
        for (std::uint32_t k = 0; k < count; ++k)
            require(mesh.readU32() < vertexCount, QStringLiteral("Invalid mesh index"));
        remaining -= count;
    }
    // The counts must use up the stated total, and the body must end right after the last index.
    require(remaining == 0 && mesh.atEnd(), QStringLiteral("Truncated mesh indices"));
}

// Keeps an absent extension absent: a present one becomes an empty chunk with the new stamp, so no
// extension is added where the source had none.
std::optional<Extension> emptied(const std::optional<Extension>& extension, std::uint32_t stamp)
{
    if (!extension)
        return std::nullopt;
    return Extension{stamp, {}};
}

// The source materials restamped with every extension emptied; what lies after their chunks
// goes through the same rewrite as a list kept whole.
MaterialList restampedMaterials(const MaterialList& source, std::uint32_t stamp)
{
    // Works on a copy, so the source model keeps its stamps and extensions. The depths passed
    // below match the nesting: 2 inside a texture, 1 inside a material, 0 in the list itself.
    MaterialList list = source;
    list.stamp = list.structStamp = stamp;
    for (Material& material : list.materials) {
        material.stamp = material.structStamp = stamp;
        material.extension = emptied(material.extension, stamp);
        if (material.texture) {
            Texture& texture = *material.texture;
            texture.stamp = texture.structStamp = texture.nameStamp = texture.maskStamp = stamp;
            texture.extension = emptied(texture.extension, stamp);
            texture.tail = rewriteMaterialChunks(texture.tail, stamp, 2);
        }
        material.tail = rewriteMaterialChunks(material.tail, stamp, 1);
    }
    list.tail = rewriteMaterialChunks(list.tail, stamp, 0);
    return list;
}

// Fills either out.verbatimMaterials or out.materials, following the form the source holds, and
// then the triangle groups. The material count is settled first because checkBinMesh needs it to
// test each group's material index.
void vcMaterials(Geometry& out, const Geometry& mesh, std::uint32_t stamp)
{
    std::uint32_t materialCount = std::uint32_t(mesh.materials.materials.size());
    if (mesh.verbatimMaterials) {
        ByteCursor list(mesh.verbatimMaterials->body);
        // A list kept whole has its count read from the first word of its leading Struct instead
        // of from the parsed list.
        materialCount = ByteCursor(expectChunk(list, ChunkId::Struct)).readU32();
    }
    require(materialCount >= 1 && materialCount <= MaxMaterials, QStringLiteral("Invalid material list"));
    if (mesh.verbatimMaterials)
        out.verbatimMaterials = Chunk{{chunkType(ChunkId::MaterialList), 0, stamp},
                                      rewriteMaterialChunks(mesh.verbatimMaterials->body, stamp, 0)};
    else
        out.materials = restampedMaterials(mesh.materials, stamp);

    // Every Bin Mesh PLG is checked in order; the last one is kept.
    bool hasBinMesh = false;
    for (qsizetype at = 0; at < mesh.plugins.size(); ++at) {
        if (mesh.plugins[at].header.type != chunkType(ChunkId::BinMeshPlg))
            continue;
        QByteArray body = mesh.plugins[at].body;
        // For the plugin at this index the parsed binMesh is authoritative, so its body is
        // serialised again and the check covers that data, not the stored bytes.
        if (at == mesh.binMeshPlugin) {
            body.clear();
            appendBinMesh(body, mesh.binMesh);
        }
        checkBinMesh(body, mesh.flags, std::uint32_t(mesh.positions.size()), materialCount);
        // Checking comes before parsing, so readBinMesh only meets a body whose counts and indices
        // have passed.
        ByteCursor kept(body);
        out.binMesh = readBinMesh(kept);
        hasBinMesh = true;
    }
    require(hasBinMesh, QStringLiteral("Missing triangle groups"));
}

} // namespace

// Walks the chunks in order and recurses into materials and textures one level deeper. An empty
// body gives an empty result; a chunk type not listed in the switch stops the conversion instead
// of being copied or dropped.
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
            // The empty chunk stays in place, so the sequence of chunks is unchanged while the
            // plugin data goes.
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

void applyVcSkin(Geometry& geometry, const Geometry& reference, const QList<SkinVertex>& skin)
{
    // An ordered set without duplicates, so the bone table built from it below is ascending.
    std::set<int> usedBones;
    int weightsPerVertex = 0;
    for (const SkinVertex& vertex : skin)
        for (int slot = 0; slot < 4; ++slot)
            if (vertex.weights[slot] != 0) {
                // The count and the list must agree, so both see only the 24 bones.
                if (vertex.bones[slot] < VcSkinBones)
                    usedBones.insert(vertex.bones[slot]);
                // Records the highest slot in use plus one, not the number of nonzero weights:
                // weights of 0.5, 0, 0.5, 0 give 3, since a reader taking only two slots would
                // lose the last weight.
                weightsPerVertex = std::max(weightsPerVertex, slot + 1);
            }
    for (const SkinVertex& vertex : skin)
        for (float weight : vertex.weights)
            requireFiniteRigData(weight);

    require(reference.skinPlugin >= 0, QStringLiteral("Missing reference skin"));
    const SkinLayout& referenceSkin = reference.skin;
    const bool usedTable = !referenceSkin.usedBones.isEmpty();
    const qsizetype referenceVertices = reference.positions.size();
    // What follows the matrices' offset tells the layouts apart: 24 * 68 = 1632 bytes without a
    // used-bone table, 24 * 64 + 12 = 1548 bytes with one. A skin with another bone count or extra
    // data gives a different size and is refused.
    require(skinPlgBytes(referenceVertices, reference.inverseBindMatrices.size(), referenceSkin)
                == skinMatricesOffset(referenceVertices, referenceSkin)
                    + (usedTable ? PlainMatricesAndSplitBytes : MarkedMatricesBytes),
            QStringLiteral("Unsupported VC skin layout"));
    if (usedTable)
        require(referenceSkin.tail.right(SplitDataBytes) == QByteArray(SplitDataBytes, '\0'),
                QStringLiteral("Split skin templates are unsupported"));

    // Starting from the reference's layout keeps its remaining fields, such as the tail; only what
    // depends on the new vertices is replaced.
    SkinLayout layout = referenceSkin;
    layout.usedBones.clear();
    if (usedTable)
        for (int bone : usedBones)
            layout.usedBones.append(char(bone));
    // The weight count goes with the used-bone table; the layout without a table stores 0 here.
    layout.maxWeights = std::uint8_t(usedTable ? weightsPerVertex : 0);
    layout.padding = 0;
    geometry.skin = layout;
    geometry.skinVertices = skin;
    geometry.inverseBindMatrices = reference.inverseBindMatrices;
}

Geometry vcGeometry(const Model& source, const Model& reference, const Pose& alignedPose,
                    const QList<QVector3D>& convertedPositions, const QList<SkinVertex>& skin, std::uint32_t stamp)
{
    require(source.geometries.size() == 1 && reference.geometries.size() == 1
                && alignedPose.size() == source.frames.size(),
            QStringLiteral("Transfer needs two single-mesh characters"));
    const Geometry& mesh = source.geometries[0];
    require(morphTargetCount(mesh) == 1 && mesh.flags < FirstUnsupportedFlags,
            QStringLiteral("Expected one morph target and up to two UV sets"));
    const std::uint32_t hasNormals = (mesh.flags & GeometryNormalsFlag) ? 1u : 0u;
    require(mesh.hasPositions == 1 && mesh.hasNormals == hasNormals, QStringLiteral("Unsupported morph data"));
    // The new data must describe the same vertices as the layout it is written into.
    const qsizetype vertexCount = mesh.positions.size();
    // The loops below index these lists by vertex number. The source's own skin is needed only to
    // turn normals, so a mesh without normals may lack it.
    require(convertedPositions.size() == vertexCount && skin.size() == vertexCount
                && (hasNormals == 0 || mesh.skinVertices.size() == vertexCount),
            QStringLiteral("Unexpected geometry layout"));

    Geometry out;
    out.stamp = out.structStamp = out.extensionStamp = stamp;
    out.flags = mesh.flags;
    // Only the older geometry layout has surface properties, and they come from the reference, not
    // the source.
    if (stamp == VcOldVersionStamp)
        out.surface = reference.geometries[0].surface;
    out.prelitColours = mesh.prelitColours;
    out.uvSets = mesh.uvSets;
    out.triangles = mesh.triangles;
    out.bounds = boundingSphere(convertedPositions, BoundingSphereMargin);
    out.hasPositions = mesh.hasPositions;
    out.hasNormals = mesh.hasNormals;
    for (const QVector3D& p : convertedPositions)
        requireFiniteRigData(p);
    out.positions = convertedPositions;
    if (hasNormals) {
        // A Struct kept whole had too few bytes for its normals.
        require(mesh.normals.size() == vertexCount, InvalidAssetMessage);
        QList<QMatrix4x4> skinning;
        // The inverse bind matrix takes a vertex into the bone's space and the aligned pose brings
        // it back out. boneFrames links skin bone j to its frame, as the two orders can differ.
        for (qsizetype j = 0; j < mesh.inverseBindMatrices.size(); ++j)
            skinning.append(alignedPose[source.boneFrames[j]] * mesh.inverseBindMatrices[j]);
        out.normals.reserve(vertexCount);
        for (qsizetype v = 0; v < vertexCount; ++v) {
            const QVector3D& normal = mesh.normals[v];
            require(isUsableFloat(normal.x()) && isUsableFloat(normal.y()) && isUsableFloat(normal.z()),
                    InvalidAssetMessage);
            const SkinVertex& vertex = mesh.skinVertices[v];
            QVector3D turned;
            for (int slot = 0; slot < 4; ++slot)
                if (vertex.weights[slot] != 0) {
                    require(vertex.bones[slot] < skinning.size(), QStringLiteral("Invalid skin weights"));
                    // mapVector leaves out the translation, since a normal is a direction. The
                    // weighted sum is normalised once after all slots, because blending turned
                    // vectors shortens them.
                    turned += vertex.weights[slot] * skinning[vertex.bones[slot]].mapVector(normal);
                }
            const QVector3D written = turned.normalized();
            requireFiniteRigData(written);
            out.normals.append(written);
        }
    }
    require(mesh.structTail.isEmpty() && mesh.verbatimStruct.isEmpty(), QStringLiteral("Unexpected geometry layout"));

    vcMaterials(out, mesh, stamp);
    applyVcSkin(out, reference.geometries[0], skin);
    // The two entries fix the order of the plugins and are left empty, as their contents are in
    // out.binMesh and out.skin, set by the two calls above. The indices below must follow this
    // order.
    out.plugins = {Chunk{{chunkType(ChunkId::BinMeshPlg), 0, stamp}, {}}, Chunk{{chunkType(ChunkId::SkinPlg), 0, stamp}, {}}};
    out.binMeshPlugin = 0;
    out.skinPlugin = 1;
    return out;
}

Model vcCharacter(const QByteArray& referenceBytes, const Geometry& geometry, std::uint32_t stamp)
{
    ByteCursor file(referenceBytes);
    // The reference is parsed anew from its bytes, so changes made to another Model read from them
    // arrive here only through geometry.
    Model model = readClump(file);
    require(model.atomics.size() == 1, QStringLiteral("Expected a single VC atomic"));
    model.stamp = model.structStamp = model.frameListStamp = stamp;
    model.geometryListStamp = model.geometryListStructStamp = stamp;
    // Bytes that trailed the old geometry list are dropped along with it.
    model.geometryListStructTail.clear();
    model.geometryListTail.clear();
    model.geometries = {geometry};
    return model;
}
