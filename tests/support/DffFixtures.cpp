/*
 * Turns the plain fixture structs into DFF bytes from the inside out: a body is filled in a
 * ByteBuilder and then wrapped, so chunk sizes come from the finished bytes. dffClump joins the
 * frame list, the geometry chunks and the atomics. Count overrides change only the stored numbers,
 * while the records written still follow the lists. Clump-level chunks take the clump's stamp and
 * geometry chunks their own, so a caller changing the version has to set both.
 */
#include "support/DffFixtures.h"

#include "support/ByteBuilder.h"

namespace {

// The RenderWare chunk ids of a DFF, written out here rather than taken from the reader's enum.
constexpr std::uint32_t StructId = 0x01, StringId = 0x02, ExtensionId = 0x03, TextureId = 0x06,
                        MaterialId = 0x07, MaterialListId = 0x08, FrameListId = 0x0E, GeometryId = 0x0F,
                        ClumpId = 0x10, AtomicId = 0x14, GeometryListId = 0x1A, UvAnimDictionaryId = 0x2B,
                        UvAnimationId = 0x1B, SkinId = 0x116, HAnimId = 0x11E, BinMeshId = 0x50E,
                        NodeNameId = 0x0253F2FE;

QByteArray chunk(std::uint32_t type, std::uint32_t stamp, const QByteArray& body)
{
    return ByteBuilder().chunk(type, stamp, body);
}

// Library version as 0x3XYZZ, for the surface-property rule of old geometry.
std::uint32_t libraryVersion(std::uint32_t stamp)
{
    // A short stamp such as 0x310 becomes 0x31000.
    if (stamp < 0x10000)
        return stamp << 8;
    // 0x0C02FFFF gives 0x30 x 256 + 0x30000 = 0x33000, with 2 in the low bits: 0x33002.
    return ((stamp >> 22) * 256 + 0x30000) | ((stamp >> 16) & 0x3F);
}

// A count in bits 16 to 23 wins over the two flag bits: 0x00020004 means two sets, 0x04 alone one,
// and 0x84 two.
int uvSets(std::uint32_t flags)
{
    const int explicitSets = int((flags >> 16) & 0xFF);
    if (explicitSets != 0)
        return explicitSets;
    return (flags & 0x80) ? 2 : (flags & 0x04) ? 1 : 0;
}

// Writes twelve floats, column by column; the bottom row is left out.
void matrixColumns(ByteBuilder& b, const QMatrix4x4& m)
{
    for (int column = 0; column < 4; ++column)
        b.f32(m(0, column)).f32(m(1, column)).f32(m(2, column));
}

QByteArray stringChunk(const QByteArray& text, std::uint32_t stamp)
{
    QByteArray body = text;
    // Adds one to four zeros, so the text is terminated even when its length is already a multiple
    // of 4: 3 bytes become 4, 4 become 8, and an empty text becomes 4 zeros.
    body.append(QByteArray(4 - text.size() % 4, '\0'));
    return chunk(StringId, stamp, body);
}

QByteArray frameExtension(const DffFrame& frame, std::uint32_t stamp)
{
    ByteBuilder plugins;
    if (!frame.name.isEmpty())
        plugins.chunk(NodeNameId, stamp, frame.name);
    // Tests whether an id is present, not its value, since 0 is a valid bone id.
    if (frame.boneId) {
        ByteBuilder hanim;
        const std::uint32_t nodes = frame.nodeCount.value_or(std::uint32_t(frame.hierarchy.size()));
        hanim.u32(0x100).i32(*frame.boneId).u32(nodes);
        // A stored count of 0 leaves out the two words and the table, even if the hierarchy has
        // nodes. A non-zero override keeps the words and writes whatever nodes the list holds.
        if (nodes != 0) {
            hanim.u32(0).u32(36);
            for (const DffHAnimNode& node : frame.hierarchy)
                hanim.i32(node.id).i32(node.index).u32(node.flags);
        }
        plugins.chunk(HAnimId, stamp, hanim);
    }
    plugins.bytes(frame.extraPlugins);
    return chunk(ExtensionId, stamp, plugins);
}

QByteArray geometryStruct(const DffGeometry& g)
{
    const std::uint32_t vertices = g.vertexCount.value_or(std::uint32_t(g.positions.size()));
    ByteBuilder b;
    b.u32(g.flags)
        .u32(g.triangleCount.value_or(std::uint32_t(g.triangles.size())))
        .u32(vertices)
        .u32(g.morphTargetCount.value_or(g.morphTargets));
    // Versions before 3.4 carry three surface floats between the counts and the vertex data.
    if (libraryVersion(g.stamp) < 0x34000)
        b.f32(1.0f).f32(0.5f).f32(0.25f);
    // The arrays follow the real number of positions, not the stored count. A non-empty prelit, UV
    // or normal list must therefore have an entry for each position.
    const int count = int(g.positions.size());
    if (g.flags & 0x08)
        for (int v = 0; v < count; ++v)
            b.u32(g.prelit.isEmpty() ? 0xFF808080 : g.prelit[v]);
    for (int set = 0; set < uvSets(g.flags); ++set)
        for (int v = 0; v < count; ++v) {
            const QVector2D uv = g.uvs.isEmpty() ? QVector2D(0.25f * float(set), 0.5f) : g.uvs[set][v];
            b.f32(uv.x()).f32(uv.y());
        }
    // The stored order differs from the struct's: triangle 0, 1, 2 with material 5 is written as
    // 1, 0, 5, 2.
    for (const DffTriangle& t : g.triangles)
        b.u16(t.second).u16(t.first).u16(t.material).u16(t.third);
    const bool normals = (g.flags & 0x10) != 0;
    for (std::uint32_t target = 0; target < g.morphTargets; ++target) {
        // These four floats are fixed, not computed from the positions.
        b.f32(0.0f).f32(1.0f).f32(0.0f).f32(2.0f);
        b.u32(g.hasPositions ? 1 : 0).u32(normals ? 1 : 0);
        if (g.hasPositions)
            for (const QVector3D& p : g.positions)
                b.f32(p.x()).f32(p.y()).f32(p.z());
        if (normals)
            for (int v = 0; v < count; ++v) {
                const QVector3D n = g.normals.isEmpty() ? QVector3D(0, 0, 1) : g.normals[v];
                b.f32(n.x()).f32(n.y()).f32(n.z());
            }
    }
    // Appended before wrapping, so the Struct's size includes the tail.
    b.bytes(g.structTail);
    return chunk(StructId, g.stamp, b);
}

} // namespace

QByteArray dffFrameList(const DffClump& clump)
{
    ByteBuilder records;
    records.u32(clump.frameCount.value_or(std::uint32_t(clump.frames.size())));
    // The fixed-size records, 56 bytes a frame, come first inside the Struct. The extensions
    // follow it in the same frame order, which is what ties a name or bone to its frame, so a
    // frame without plugins still gets an empty one.
    for (const DffFrame& frame : clump.frames) {
        matrixColumns(records, frame.matrix);
        records.i32(frame.parent).u32(0x00020003);
    }
    ByteBuilder body;
    body.chunk(StructId, clump.stamp, records);
    for (const DffFrame& frame : clump.frames)
        body.bytes(frameExtension(frame, clump.stamp));
    return chunk(FrameListId, clump.stamp, body);
}

QByteArray dffMaterialList(const QList<DffMaterial>& materials, std::uint32_t stamp)
{
    ByteBuilder header;
    header.u32(std::uint32_t(materials.size()));
    // One -1 per material, matching the full Material chunk written for each below; equal
    // materials are not shared.
    for (qsizetype i = 0; i < materials.size(); ++i)
        header.i32(-1);
    ByteBuilder body;
    body.chunk(StructId, stamp, header);
    for (const DffMaterial& m : materials) {
        ByteBuilder material;
        // The last integer says whether a Texture chunk follows, so it uses the same test as the
        // branch below.
        material.chunk(StructId, stamp,
                       ByteBuilder().u32(0).u32(m.colour).u32(0).u32(m.texture.isEmpty() ? 0 : 1)
                           .f32(1.0f).f32(1.0f).f32(1.0f));
        if (!m.texture.isEmpty()) {
            ByteBuilder texture;
            texture.chunk(StructId, stamp, ByteBuilder().u32(m.filterAddressing));
            // The mask's string chunk is written even when the mask is empty, keeping the order of
            // children fixed.
            texture.bytes(stringChunk(m.texture, stamp)).bytes(stringChunk(m.mask, stamp));
            texture.chunk(ExtensionId, stamp, m.textureExtension);
            material.chunk(TextureId, stamp, texture);
        }
        material.chunk(ExtensionId, stamp, m.extension);
        body.chunk(MaterialId, stamp, material);
    }
    return chunk(MaterialListId, stamp, body);
}

// Collects the triangles' vertex indices into one list per material, three per triangle, and
// writes the non-empty lists with their material numbers.
QByteArray dffBinMesh(const QList<DffTriangle>& triangles, std::uint32_t stamp)
{
    QList<QList<std::uint32_t>> meshes;
    for (const DffTriangle& t : triangles) {
        // Grows the list up to this material, leaving empty lists for the numbers skipped.
        // Triangles on materials 0 and 2 make three lists, of which two are counted and written,
        // with a total of 6 indices.
        while (meshes.size() <= t.material)
            meshes.append(QList<std::uint32_t>());
        for (std::uint16_t index : {t.first, t.second, t.third})
            meshes[t.material].append(index);
    }
    std::uint32_t meshCount = 0, total = 0;
    for (const auto& mesh : meshes)
        if (!mesh.isEmpty())
            ++meshCount, total += std::uint32_t(mesh.size());
    ByteBuilder b;
    b.u32(0).u32(meshCount).u32(total);
    for (qsizetype material = 0; material < meshes.size(); ++material) {
        if (meshes[material].isEmpty())
            continue;
        b.u32(std::uint32_t(meshes[material].size())).u32(std::uint32_t(material));
        for (std::uint32_t index : meshes[material])
            b.u32(index);
    }
    return chunk(BinMeshId, stamp, b);
}

QByteArray dffSkinPlg(const DffSkin& skin, std::uint32_t stamp)
{
    ByteBuilder b;
    // The bone count is stored as given, not taken from the matrices, and the used-bone count has
    // to fit in one byte.
    b.u8(skin.boneCount).u8(std::uint8_t(skin.usedBones.size())).u8(skin.maxWeights).u8(0);
    b.bytes(skin.usedBones);
    // The indices of all vertices precede all the weights, and no vertex count is stored, so both
    // lists need one slot per vertex of the geometry.
    for (const auto& slot : skin.indices)
        b.u8(slot[0]).u8(slot[1]).u8(slot[2]).u8(slot[3]);
    for (const auto& slot : skin.weights)
        b.f32(slot[0]).f32(slot[1]).f32(slot[2]).f32(slot[3]);
    for (const QMatrix4x4& m : skin.inverseBind) {
        if (skin.usedBones.isEmpty())
            b.u32(skin.marker);
        // Sixteen floats here, bottom row included, unlike the frame matrices.
        for (int column = 0; column < 4; ++column)
            b.f32(m(0, column)).f32(m(1, column)).f32(m(2, column)).f32(m(3, column));
    }
    b.bytes(skin.tail);
    return chunk(SkinId, stamp, b);
}

QByteArray dffGeometryChunk(const DffGeometry& g)
{
    // Plugins go in the order Bin Mesh, extra chunks, skin, so a test can put a chunk in front of
    // the skin.
    ByteBuilder plugins;
    if (g.binMesh)
        plugins.bytes(dffBinMesh(g.triangles, g.stamp));
    plugins.bytes(g.extraPlugins);
    if (g.skin)
        plugins.bytes(dffSkinPlg(*g.skin, g.stamp));
    ByteBuilder body;
    body.bytes(geometryStruct(g)).bytes(dffMaterialList(g.materials, g.stamp));
    body.chunk(ExtensionId, g.stamp, plugins);
    return chunk(GeometryId, g.stamp, body);
}

QByteArray dffUvAnimationDictionary(std::uint32_t stamp)
{
    ByteBuilder animation;
    // Six 4-byte fields and a 32-byte name, 56 bytes in all.
    animation.u32(0x100).u32(0x1C1).u32(1).u32(0).f32(1.0f).u32(0).fixed("water", 32);
    ByteBuilder body;
    body.chunk(StructId, stamp, ByteBuilder().u32(1));
    body.chunk(UvAnimationId, stamp, ByteBuilder().chunk(StructId, stamp, animation));
    return chunk(UvAnimDictionaryId, stamp, body);
}

QByteArray dffClump(const DffClump& clump)
{
    ByteBuilder geometryList;
    geometryList.chunk(StructId, clump.stamp,
                       ByteBuilder().u32(clump.geometryCount.value_or(std::uint32_t(clump.geometries.size()))));
    for (const DffGeometry& g : clump.geometries)
        geometryList.bytes(dffGeometryChunk(g));

    // The counts come first, then frames, geometries and atomics.
    ByteBuilder body;
    body.chunk(StructId, clump.stamp,
               ByteBuilder().u32(clump.atomicCount.value_or(std::uint32_t(clump.atomics.size()))).u32(0).u32(0));
    body.bytes(dffFrameList(clump));
    body.chunk(GeometryListId, clump.stamp, geometryList);
    for (const DffAtomic& atomic : clump.atomics) {
        ByteBuilder atomicBody;
        // Frame and geometry numbers are written unchecked, so a test can make them point outside
        // the lists.
        atomicBody.chunk(StructId, clump.stamp, ByteBuilder().i32(atomic.frame).u32(atomic.geometry).u32(5).u32(0));
        atomicBody.chunk(ExtensionId, clump.stamp, atomic.plugins);
        body.chunk(AtomicId, clump.stamp, atomicBody);
    }
    // A value that is set but empty writes nothing here, which gives a clump without its closing
    // Extension.
    if (clump.afterAtomics)
        body.bytes(*clump.afterAtomics);
    else
        body.chunk(ExtensionId, clump.stamp, {});
    return chunk(ClumpId, clump.stamp, body);
}

DffClump dffStaticClump(std::uint32_t stamp)
{
    DffClump clump;
    clump.stamp = stamp;
    // A default clump already has one frame, so index 0 exists.
    clump.frames[0].name = "box";
    DffGeometry g;
    g.stamp = stamp;
    g.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    g.triangles = {{0, 1, 2, 0}, {0, 2, 3, 0}};
    clump.geometries = {g};
    clump.atomics = {{0, 0}};
    return clump;
}

DffClump dffBoneChainClump(bool usedBoneTable, std::uint32_t stamp)
{
    DffClump clump;
    clump.stamp = stamp;
    DffFrame root;
    root.name = "Root";
    DffFrame bone0;
    bone0.name = "Bone0";
    // Parents are frame indices, not bone ids: the root takes frame 0, so bone n is frame n + 1.
    bone0.parent = 0;
    bone0.boneId = 0;
    bone0.hierarchy = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}};
    DffFrame bone1;
    bone1.name = "Bone1";
    bone1.parent = 1;
    bone1.boneId = 1;
    bone1.matrix.translate(0, 1, 0);
    // The copy keeps the one-unit translation, which is relative to the parent, so this bone
    // stands at (0, 2, 0).
    DffFrame bone2 = bone1;
    bone2.name = "Bone2";
    bone2.parent = 2;
    bone2.boneId = 2;
    clump.frames = {root, bone0, bone1, bone2};

    DffSkin skin;
    skin.boneCount = 3;
    // The length is given because the data starts with a zero byte, which would otherwise end the
    // string at once.
    if (usedBoneTable)
        skin.usedBones = QByteArray("\x00\x01\x02", 3);
    // Index and weight slots pair up by position. Slots of weight 0 name bone 0 without effect.
    skin.indices = {{0, 0, 0, 0}, {0, 1, 0, 0}, {2, 0, 0, 0}, {1, 0, 0, 0}};
    skin.weights = {{1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    // Bone n rests at (0, n, 0), so its inverse moves by -n: vertex 2 at (0, 2, 0) lands on its
    // bone's origin.
    QMatrix4x4 up1, up2;
    up1.translate(0, -1, 0);
    up2.translate(0, -2, 0);
    skin.inverseBind = {QMatrix4x4(), up1, up2};

    DffGeometry g;
    g.stamp = stamp;
    g.positions = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {1, 1, 0}};
    g.triangles = {{0, 3, 1, 0}, {1, 3, 2, 0}};
    g.skin = skin;
    clump.geometries = {g};
    clump.atomics = {{0, 0}};
    return clump;
}
