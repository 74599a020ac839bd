/*
 * Checks VC skin, geometry and clump writing by laying out the expected bytes by hand and
 * comparing. Small builders make a Writing: a source model read from an SA humanoid, a VC
 * reference model, positions and weights. It then goes through vcGeometry and appendGeometry to
 * bytes, which children and bodyOf take apart again chunk by chunk. The refusal tests change one
 * piece of an otherwise accepted input and compare the exact error text, so rewording a message in
 * the writer or reader breaks them. Offsets into Struct bodies depend on the geometry's flags and
 * stamp.
 */
#include "RigTesting.h"

#include "models/Pose.h"
#include "rig/VcCharacterWriter.h"
#include "support/ByteBuilder.h"
#include "support/ChunkTree.h"
#include "support/ErrorMessage.h"
#include "support/U32At.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The chunks laid end to end in body, headers included.
QList<QByteArray> children(const QByteArray& body)
{
    // A header is 12 bytes: type, body size at offset 4, stamp. Fewer than 12 bytes left over end
    // the walk without an error, so a test that cares about leftovers has to check the count or
    // the size itself.
    QList<QByteArray> out;
    for (qsizetype at = 0; at + 12 <= body.size(); at += 12 + u32At(body, at + 4))
        out.append(body.mid(at, 12 + u32At(body, at + 4)));
    return out;
}

QByteArray bodyOf(const QByteArray& chunk) { return chunk.mid(12); }

// Struct, Material List and Extension of a geometry written by the fixture builder.
QList<QByteArray> geometryParts(const DffGeometry& g) { return children(bodyOf(dffGeometryChunk(g))); }

QByteArray chunk(std::uint32_t type, const QByteArray& body, std::uint32_t stamp = DffStampSa)
{
    return ByteBuilder().chunk(type, stamp, body);
}

// Everything vcGeometry needs except the stamp. The lists converted and skin run parallel to the
// source's vertices, one entry each.
struct Writing {
    Model source;
    Model reference;
    QList<QVector3D> converted;
    QList<SkinVertex> skin;
};

// The result is accepted as it stands, so a refusal test can spoil one field and know which one
// caused the message. The given geometry takes the place of the humanoid's own, while the skeleton
// stays.
Writing writing(const DffGeometry& sourceGeometry, const DffClump& referenceClump = vcHumanoid())
{
    DffClump sa = saHumanoid();
    sa.geometries[0] = sourceGeometry;
    Writing w;
    w.source = modelOf(sa);
    w.reference = modelOf(referenceClump);
    // The positions are the source's own, unmoved, and every vertex hangs on bone 1 with full
    // weight. These tests look at layout, so the simplest valid rig is enough.
    w.converted = w.source.geometries[0].positions;
    SkinVertex one;
    one.bones[0] = 1;
    one.weights[0] = 1;
    w.skin = QList<SkinVertex>(w.converted.size(), one);
    return w;
}

QByteArray written(const Geometry& geometry)
{
    QByteArray out;
    appendGeometry(out, geometry);
    return out;
}

// The source is always passed in its bind pose. Errors from vcGeometry and from appendGeometry
// both surface here, which is why the refusal tests go through this one path.
QByteArray write(const Writing& w, std::uint32_t stamp = DffStampVc33)
{
    return written(vcGeometry(w.source, w.reference, bindPose(w.source), w.converted, w.skin, stamp));
}

// The Skin PLG body applyVcSkin gives a geometry.
QByteArray vcSkinBody(const Geometry& reference, const QList<SkinVertex>& skin)
{
    Geometry geometry;
    applyVcSkin(geometry, reference, skin);
    QByteArray body;
    appendSkinPlg(body, geometry.skinVertices, geometry.inverseBindMatrices, geometry.skin);
    return body;
}

// When nothing is thrown the text is "<no error>", so an input wrongly accepted fails the
// comparison too.
std::string failureOf(const Writing& w, std::uint32_t stamp = DffStampVc33)
{
    return messageOf([&] { write(w, stamp); });
}

// Entries fill the slots in the order given and zero weights keep their place: {{2, 0.5f}, {7,
// 0.0f}, {9, 0.5f}} leaves bone 7 in slot 1. Slots not named keep the defaults of SkinVertex.
SkinVertex weighted(std::initializer_list<std::pair<int, float>> entries)
{
    SkinVertex v;
    int k = 0;
    for (const auto& [bone, weight] : entries) {
        v.bones[k] = std::uint8_t(bone);
        v.weights[k++] = weight;
    }
    return v;
}

} // namespace

TEST(ApplyVcSkin, WritesBothSkinLayoutsByteForByte)
{
    // Vertex 1 has weight in slots 0 and 2, so up to three weights per vertex are used.
    const QList<SkinVertex> skin = {weighted({{5, 1.0f}}), weighted({{2, 0.5f}, {7, 0.0f}, {9, 0.5f}}),
                                    weighted({{5, 0.7f}, {2, 0.3f}})};
    // The same weights are written against a reference without and with a used-bone table, since
    // the reference's layout decides which of the two forms comes out.
    for (bool usedTable : {false, true}) {
        SCOPED_TRACE(usedTable);
        const DffClump vc = vcHumanoid(DffStampVc34, usedTable);
        const Geometry reference = modelOf(vc).geometries[0];
        ByteBuilder expected;
        // Four header bytes: 24 bones, the size of the used-bone table, the most weights on a
        // vertex, and a zero. Bones 2, 5 and 9 carry weight, so the table has three entries in
        // ascending order. Bone 7 has weight 0 and stays out of the table, though its index is
        // still written with the vertex. Without a table both middle bytes are 0.
        expected.u8(24).u8(usedTable ? 3 : 0).u8(usedTable ? 3 : 0).u8(0);
        if (usedTable)
            expected.u8(2).u8(5).u8(9);
        for (const SkinVertex& v : skin)
            expected.u8(v.bones[0]).u8(v.bones[1]).u8(v.bones[2]).u8(v.bones[3]);
        for (const SkinVertex& v : skin)
            expected.f32(v.weights[0]).f32(v.weights[1]).f32(v.weights[2]).f32(v.weights[3]);
        for (const QMatrix4x4& m : vc.geometries[0].skin->inverseBind) {
            // Only the form without a table puts the reference's marker before each matrix, making
            // 4 + 64 = 68 bytes a bone instead of 64. The matrix goes out column by column.
            if (!usedTable)
                expected.u32(vc.geometries[0].skin->marker);
            for (int column = 0; column < 4; ++column)
                expected.f32(m(0, column)).f32(m(1, column)).f32(m(2, column)).f32(m(3, column));
        }
        // The form with a table ends in twelve zero bytes; the other ends at its last matrix.
        if (usedTable)
            expected.zeros(12);
        EXPECT_EQ(vcSkinBody(reference, skin), expected.build());
    }
}

TEST(ApplyVcSkin, RefusesReferenceSkinsItCannotReuse)
{
    const auto failure = [](const DffClump& vc) {
        // An empty weight list will do, because every message expected here is about the reference
        // alone.
        return messageOf([&] { vcSkinBody(modelOf(vc).geometries[0], {}); });
    };
    DffClump unskinned = vcHumanoid();
    unskinned.geometries[0].skin.reset();
    EXPECT_EQ(failure(unskinned), "Missing reference skin");
    DffClump longer = vcHumanoid();
    // Four bytes after the last matrix fit neither known layout, even though they are all zero.
    longer.geometries[0].skin->tail = QByteArray(4, '\0');
    EXPECT_EQ(failure(longer), "Unsupported VC skin layout");
    DffClump split = vcHumanoid(DffStampVc34, true);
    // This is the last of the twelve closing bytes. One nonzero byte there is enough for the
    // template to count as split.
    split.geometries[0].skin->tail[11] = 1;
    EXPECT_EQ(failure(split), "Split skin templates are unsupported");
}

TEST(VcGeometry, KeepsTheSourceLayoutAndTakesSurfacePropertiesFromAnOldReference)
{
    DffGeometry g = saHumanoid().geometries[0];
    g.materials = {DffMaterial{"skin", "skin_a", 0xFF112233, chunk(0x120, QByteArray(8, 'x'))}};
    g.extraPlugins = chunk(0x253F2F3, QByteArray(16, 'b')); // a plugin the writer drops
    // The two rounds cover opposite layouts. 0x16 has positions, one UV set and normals; 0x8A has
    // positions, two UV sets and prelit colours but no normals.
    for (const auto& [flags, stamp] :
         {std::pair{0x02u | 0x10u | 0x04u, DffStampVc33}, {0x02u | 0x80u | 0x08u, DffStampVc34}}) {
        SCOPED_TRACE(flags);
        g.flags = flags;
        const Writing w = writing(g);
        const QByteArray out = write(w, stamp);
        EXPECT_EQ(u32At(out, 0), 0x0Fu);
        EXPECT_EQ(u32At(out, 8), stamp);
        const QList<QByteArray> parts = children(bodyOf(out));
        ASSERT_EQ(parts.size(), 3);
        const QByteArray written = bodyOf(parts[0]);
        const QByteArray source = bodyOf(geometryParts(g)[0]);
        // The first 12 bytes are the flags, triangle count and vertex count. The morph target
        // count follows at 12 and must be 1.
        EXPECT_EQ(written.left(12), source.left(12));
        EXPECT_EQ(u32At(written, 12), 1u);
        // Three surface floats sit after the 16-byte head under the Vc33 stamp only. They push
        // everything behind them 12 bytes on, so each later offset in the written Struct adds
        // surface.
        const qsizetype surface = stamp == DffStampVc33 ? 12 : 0;
        if (surface)
            EXPECT_EQ(written.mid(16, 12), ByteBuilder().f32(1.0f).f32(0.5f).f32(0.25f).build());
        // Prelit colours, UV sets and triangles verbatim: 4 + 16 or 8 bytes a vertex.
        const qsizetype vertices = w.converted.size();
        // Each triangle takes 8 bytes. A vertex takes 8 for one UV set, or 4 + 16 = 20 for a
        // colour and two sets.
        const qsizetype block = vertices * ((flags & 0x08) ? 4 + 16 : 8) + 8 * w.source.geometries[0].triangles.size();
        EXPECT_EQ(written.mid(16 + surface, block), source.mid(16, block));
        const bool normals = flags & 0x10;
        // The 24 bytes are the bounding sphere (16) and the two flags for positions and normals,
        // the latter at +20. With V vertices and T triangles, flags 0x16 give 16 + 12 + 8V + 8T +
        // 24 + 24V bytes.
        EXPECT_EQ(written.size(), 16 + surface + block + 24 + vertices * 12 * (normals ? 2 : 1));
        EXPECT_EQ(u32At(written, 16 + surface + block + 20), normals ? 1u : 0u);
        // Materials keep colour and texture names and lose their plugins.
        const QList<QByteArray> material = children(bodyOf(children(bodyOf(parts[1]))[1]));
        ASSERT_EQ(material.size(), 3);
        EXPECT_EQ(bodyOf(material[0]), bodyOf(children(bodyOf(children(bodyOf(geometryParts(g)[1]))[1]))[0]));
        EXPECT_TRUE(bodyOf(children(bodyOf(material[1]))[1]).startsWith("skin"));
        EXPECT_TRUE(bodyOf(children(bodyOf(material[1]))[2]).startsWith("skin_a"));
        EXPECT_EQ(material[2], chunk(0x03, {}, stamp));
        // The large foreign plugin is gone: only the triangle groups and the skin remain, in that
        // order.
        const QList<QByteArray> plugins = children(bodyOf(parts[2]));
        ASSERT_EQ(plugins.size(), 2);
        EXPECT_EQ(bodyOf(plugins[0]), bodyOf(dffBinMesh(g.triangles, stamp)));
        EXPECT_EQ(u32At(plugins[1], 0), 0x116u);
    }
}

TEST(VcGeometry, RefusesEverySourcePieceItDoesNotUnderstand)
{
    const DffGeometry plain = saHumanoid().geometries[0];
    const QList<QByteArray> parts = geometryParts(plain);
    // The source geometry read from these parts of its chunk body.
    const auto withParts = [&](const QByteArray& structChunk, const QByteArray& materials, const QByteArray& extension) {
        Writing w = writing(plain);
        return messageOf([&] {
            ByteCursor body(structChunk + materials + extension);
            w.source.geometries[0] = readGeometry(body);
            write(w);
        });
    };
    // Edits the geometry after it has been read, which reaches the writer's own checks without
    // passing the reader's.
    const auto withField = [&](const std::function<void(Geometry&)>& edit) {
        Writing w = writing(plain);
        edit(w.source.geometries[0]);
        return failureOf(w);
    };
    // The offset counts from the Struct body, hence the 12 for its header. Replacing four bytes by
    // four keeps the stored size right.
    const auto withStruct = [&](qsizetype offset, std::uint32_t value) {
        QByteArray s = parts[0];
        const QByteArray v = ByteBuilder().u32(value);
        s.replace(12 + offset, 4, v);
        return withParts(s, parts[1], parts[2]);
    };
    const auto withMaterials = [&](const QByteArray& body) { return withParts(parts[0], chunk(0x08, body), parts[2]); };
    const qsizetype vertices = plain.positions.size();
    // Holds for a Struct with one UV set, no prelit colours and no surface floats; another default
    // fixture layout would move this offset.
    const qsizetype normalsAt = 16 + vertices * 8 + 8 * plain.triangles.size() + 20;
    const QByteArray oneMaterial = chunk(0x01, ByteBuilder().u32(1).i32(-1));
    const QByteArray materialStruct = chunk(0x01, QByteArray(28, '\0'));
    const QByteArray skinPlugin = children(bodyOf(parts[2])).last();
    // The body is flags, mesh count and total index count, then for each mesh its index count,
    // material and indices. The skin plugin is kept so that only this body differs.
    const auto binMeshOnly = [&](const QByteArray& body) {
        return withParts(parts[0], parts[1], chunk(0x03, chunk(0x50E, body) + skinPlugin));
    };

    EXPECT_EQ(withStruct(12, 2), "Expected one morph target and up to two UV sets");
    // Bits 16 to 23 of the flags hold an explicit UV set count, so 0x30000 asks for three.
    EXPECT_EQ(withField([](Geometry& g) { g.flags = 0x30000 | 0x16; }), "Expected one morph target and up to two UV sets");
    EXPECT_EQ(withField([](Geometry& g) { g.hasPositions = 0; }), "Unsupported morph data");
    EXPECT_EQ(withStruct(normalsAt, 0), "Unsupported morph data");
    // The header's size grows with the body, so the chunk itself stays well formed and the four
    // surplus bytes are what gets refused.
    QByteArray longer = parts[0];
    longer.append(QByteArray(4, '\0'));
    longer.replace(4, 4, ByteBuilder().u32(u32At(longer, 4) + 4).build());
    EXPECT_EQ(withParts(longer, parts[1], parts[2]), "Unexpected geometry layout");
    EXPECT_EQ(withMaterials(chunk(0x01, ByteBuilder().u32(0))), "Invalid material list");
    EXPECT_EQ(withMaterials(chunk(0x01, ByteBuilder().u32(65537))), "Invalid material list");
    EXPECT_EQ(withMaterials(oneMaterial + chunk(0x07, materialStruct + chunk(0x0F, {}))), "Unsupported material chunk");
    EXPECT_EQ(withMaterials(oneMaterial + chunk(0x07, chunk(0x06, chunk(0x07, materialStruct)))),
              "Invalid material nesting");
    const std::uint32_t indexCount = std::uint32_t(plain.triangles.size() * 3);
    ByteBuilder indices;
    for (std::uint32_t k = 0; k < indexCount; ++k)
        indices.u32(k % std::uint32_t(vertices));
    // This is the accepted case that the following ones vary, a single triangle-list mesh with
    // every index in range.
    EXPECT_EQ(binMeshOnly(ByteBuilder().u32(0).u32(1).u32(indexCount).u32(indexCount).u32(0).bytes(indices)),
              "<no error>");
    EXPECT_EQ(binMeshOnly(ByteBuilder().u32(1).u32(1).u32(indexCount).u32(indexCount).u32(0).bytes(indices)),
              "Inconsistent triangle strip flags");
    EXPECT_EQ(binMeshOnly(ByteBuilder().u32(0).u32(0).u32(indexCount)), "Invalid mesh splits");
    EXPECT_EQ(binMeshOnly(ByteBuilder().u32(0).u32(1).u32(0)), "Invalid mesh splits");
    EXPECT_EQ(binMeshOnly(ByteBuilder().u32(0).u32(1).u32(indexCount).u32(indexCount).u32(1).bytes(indices)),
              "Invalid mesh material or count");
    EXPECT_EQ(binMeshOnly(ByteBuilder().u32(0).u32(1).u32(indexCount).u32(indexCount + 1).u32(0).bytes(indices)),
              "Invalid mesh material or count");
    // Vertex indices start at 0, so the vertex count itself is the first index out of range.
    EXPECT_EQ(binMeshOnly(ByteBuilder().u32(0).u32(1).u32(3).u32(3).u32(0).u32(0).u32(1).u32(std::uint32_t(vertices))),
              "Invalid mesh index");
    // The total promises four indices but the mesh holds three. The next case has one index too
    // many after a correct total, and both give the same message.
    EXPECT_EQ(binMeshOnly(ByteBuilder().u32(0).u32(1).u32(4).u32(3).u32(0).u32(0).u32(1).u32(2)),
              "Truncated mesh indices");
    EXPECT_EQ(binMeshOnly(ByteBuilder().u32(0).u32(1).u32(3).u32(3).u32(0).u32(0).u32(1).u32(2).u32(0)),
              "Truncated mesh indices");
    EXPECT_EQ(withParts(parts[0], parts[1], chunk(0x03, skinPlugin)), "Missing triangle groups");
    EXPECT_EQ(withParts(parts[0], parts[2], parts[1]), "Unexpected RenderWare chunk");

    // Only the converted positions are spoiled; the source geometry stays finite, so the check has
    // to cover the caller's data as well.
    Writing infinite = writing(plain);
    infinite.converted[3].setY(std::numeric_limits<float>::infinity());
    EXPECT_EQ(failureOf(infinite), "Non-finite rig data");
}

TEST(VcCharacter, ReplacesTheGeometryListAndKeepsTheRestOfTheReference)
{
    DffClump vc = vcHumanoid(DffStampVc34);
    // Something after the atomics shows that chunks behind the geometry list are carried over too.
    // The 16 zero bytes appended next stand after the clump and must not reach the output.
    vc.afterAtomics = chunk(0x03, chunk(0x1F, QByteArray(8, 'r'), DffStampVc34), DffStampVc34);
    const QByteArray reference = dffClump(vc) + QByteArray(16, '\0');
    Geometry geometry = modelOf(dffStaticClump(DffStampVc34)).geometries[0];
    geometry.stamp = DffStampVc34;
    const QByteArray out = writeModel(vcCharacter(reference, geometry, DffStampVc34));
    EXPECT_EQ(chunkTreeFault(out), QString());
    // The padding is cut first because children would take its first 12 zero bytes for an empty
    // chunk and the counts would differ.
    const QList<QByteArray> in = children(bodyOf(reference.left(reference.size() - 16)));
    const QList<QByteArray> got = children(bodyOf(out));
    ASSERT_EQ(got.size(), in.size());
    EXPECT_EQ(got[0], in[0]);
    EXPECT_EQ(got[1], in[1]);
    // The list is rebuilt whole: a Struct holding the count 1, then the geometry. Struct and frame
    // list before it, and all that follows, must match byte for byte.
    EXPECT_EQ(got[2], chunk(0x1A, chunk(0x01, ByteBuilder().u32(1), DffStampVc34) + written(geometry), DffStampVc34));
    for (qsizetype k = 3; k < in.size(); ++k)
        EXPECT_EQ(got[k], in[k]);

    DffClump two = vc;
    two.atomics.append(two.atomics[0]);
    EXPECT_EQ(messageOf([&] { vcCharacter(dffClump(two), geometry, DffStampVc34); }), "Expected a single VC atomic");
    EXPECT_EQ(messageOf([&] { vcCharacter(dffUvAnimationDictionary() + dffClump(vc), geometry, DffStampVc34); }),
              "Unexpected RenderWare chunk");
    EXPECT_EQ(messageOf([&] { vcCharacter(dffClump(vc).left(40), geometry, DffStampVc34); }),
              "Invalid or truncated asset");
}
