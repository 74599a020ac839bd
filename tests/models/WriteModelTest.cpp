/*
 * Checks that a model survives reading and writing byte for byte, using clumps built in memory
 * instead of sample files. Each test builds a clump, turns it into file bytes, reads those into a
 * Model and compares what writeModel gives with the same bytes. The first test also checks the
 * decoded values, the second runs many unusual layouts through the round trip, and the third edits
 * the model between reading and writing.
 */
#include "models/ModelFile.h"

#include "support/ByteBuilder.h"
#include "support/ChunkTree.h"
#include "support/DffFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The result is a complete chunk, header included, so it can be joined to others or serve as the
// body of an outer chunk. The stamp comes last here but before the body in ByteBuilder.
QByteArray chunk(std::uint32_t type, const QByteArray& body, std::uint32_t stamp = DffStampSa)
{
    return ByteBuilder().chunk(type, stamp, body);
}

// A quad with prelit colours, two UV sets and normals, drawn with two materials: a textured
// one and a plain one.
DffClump texturedQuad()
{
    DffClump clump = dffStaticClump();
    DffGeometry& g = clump.geometries[0];
    // The flags are set by hand and have to go with the lists filled in below. Each of those lists
    // has four entries, one per corner of the quad.
    g.flags = 0x02 | 0x04 | 0x08 | 0x10 | 0x80;
    g.prelit = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
    g.uvs = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0.5f, 2}, {0.25f, 2}, {0.125f, 2}, {1, -1}}};
    g.normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
    // The values are picked so that the fields can be told apart once read: 0x3206 comes back as
    // filter 6, U addressing 2 and V addressing 3, and 0x80402010 as red 0x10 and alpha 0x80.
    g.materials = {DffMaterial{"brick", "brickm", 0xFF0000FF, {}, 0x3206, {}}, DffMaterial{"", "", 0x80402010, {}}};
    g.triangles[1].material = 1;
    return clump;
}

} // namespace

TEST(WriteModel, TexturedPrelitGeometryWithTwoUvSetsReadsAndWritesBack)
{
    const QByteArray file = dffClump(texturedQuad());
    const Model model = readModel(file);
    const Geometry& g = model.geometries[0];
    // Stored little-endian: 0x11223344 is the bytes 44 33 22 11, red first.
    ASSERT_EQ(g.prelitColours.size(), 4);
    EXPECT_EQ((std::array{g.prelitColours[0].red, g.prelitColours[0].green, g.prelitColours[0].blue,
                          g.prelitColours[0].alpha}),
              (std::array<std::uint8_t, 4>{0x44, 0x33, 0x22, 0x11}));
    // 0xDDEEFF00 is stored as 00 FF EE DD, so alpha, the last byte, is 0xDD.
    EXPECT_EQ(g.prelitColours[3].alpha, 0xDD);
    ASSERT_EQ(g.uvSets.size(), 2);
    EXPECT_EQ(g.uvSets[0][2], QVector2D(1, 1));
    EXPECT_EQ(g.uvSets[1][3], QVector2D(1, -1));
    EXPECT_EQ(g.normals, (QList<QVector3D>{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}}));
    EXPECT_EQ(g.triangles[0].material, 0);
    EXPECT_EQ(g.triangles[1].material, 1);

    ASSERT_EQ(g.materials.materials.size(), 2);
    const Material& brick = g.materials.materials[0];
    EXPECT_EQ((std::array{brick.colour.red, brick.colour.green, brick.colour.blue, brick.colour.alpha}),
              (std::array<std::uint8_t, 4>{0xFF, 0, 0, 0xFF}));
    ASSERT_TRUE(brick.texture.has_value());
    EXPECT_EQ(brick.texture->name, "brick");
    EXPECT_EQ(brick.texture->mask, "brickm");
    EXPECT_EQ(brick.texture->filter(), 6u);
    EXPECT_EQ(brick.texture->addressU(), 2u);
    EXPECT_EQ(brick.texture->addressV(), 3u);
    ASSERT_TRUE(brick.surface.has_value());
    EXPECT_EQ(brick.surface->diffuse, 1.0f);
    const Material& plain = g.materials.materials[1];
    EXPECT_FALSE(plain.texture.has_value());
    EXPECT_EQ(plain.colour.red, 0x10);
    EXPECT_EQ(plain.colour.alpha, 0x80);
    // Compares addresses: materialOf has to return the element in the geometry's own list, not an
    // equal copy.
    EXPECT_EQ(g.materialOf(g.triangles[1]), &plain);

    EXPECT_EQ(writeModel(model), file);
}

// Every chunk the program does not read, at every level, comes back where it was.
TEST(WriteModel, UnknownPluginsAndOddLayoutsComeBackAsRead)
{
    // A whole chunk with an arbitrary body, so the cases can place it at any level or put two in a
    // row.
    const QByteArray plugin = chunk(0x0253F2F3, "opaque data");
    // Each case changes a fresh skinned clump before it becomes bytes. The lambdas hold plugin by
    // reference, so it has to outlive the table.
    const struct {
        const char* what;
        std::function<void(DffClump&)> change;
    } cases[] = {
        {"skinned ped", [](DffClump&) {}},
        {"a skinned ped with a plugin at every level",
         [&](DffClump& c) {
             for (DffFrame& f : c.frames)
                 f.extraPlugins = plugin;
             c.geometries[0].extraPlugins = plugin;
             c.geometries[0].materials = {DffMaterial{"skin", "mask", 0xFF102030, plugin, 0x1102, plugin}};
             c.atomics[0].plugins = plugin;
             c.afterAtomics = chunk(0x03, plugin);
         }},
        {"a plugin on every frame", [&](DffClump& c) { for (DffFrame& f : c.frames) f.extraPlugins = plugin; }},
        {"a geometry plugin", [&](DffClump& c) { c.geometries[0].extraPlugins = plugin; }},
        {"material and texture plugins",
         [&](DffClump& c) {
             c.geometries[0].materials = {DffMaterial{"skin", "", 0xFF102030, plugin, 0x1102, plugin}};
         }},
        {"an atomic plugin", [&](DffClump& c) { c.atomics[0].plugins = plugin + plugin; }},
        {"the clump's extension and stray bytes",
         [&](DffClump& c) { c.afterAtomics = chunk(0x03, plugin) + QByteArray("\x01\x02\x03\x04\x05", 5); }},
        {"a light", [&](DffClump& c) { c.afterAtomics = chunk(0x01, ByteBuilder().i32(0)) + chunk(0x12, plugin); }},
        {"bytes after the last morph target", [](DffClump& c) { c.geometries[0].structTail = "tail!"; }},
        {"more morph targets declared than stored", [](DffClump& c) { c.geometries[0].morphTargetCount = 3; }},
        {"a Bin Mesh whose total disagrees",
         [](DffClump& c) {
             // The builder's own Bin Mesh is switched off so that the handwritten one stands in
             // for it. That one declares a total of 9 indices, but its single mesh lists just one,
             // index 2; the writer must keep the 9 and not recount.
             c.geometries[0].binMesh = false;
             c.geometries[0].extraPlugins = chunk(0x50E, ByteBuilder().u32(0).u32(1).u32(9).u32(1).u32(0).u32(2));
         }},
        {"bone limits after the skin matrices",
         [](DffClump& c) { c.geometries[0].skin->tail = QByteArray(24, '\x5a'); }},
        {"an earlier Skin PLG", [](DffClump& c) {
             // Built from the clump's own skin but with another stamp, so the two Skin PLG chunks
             // are not the same bytes.
             c.geometries[0].extraPlugins = dffSkinPlg(*c.geometries[0].skin, DffStampVc34);
         }},
        {"the older skin layout", [](DffClump& c) { c = dffBoneChainClump(false, DffStampVc33); }},
        {"bytes after the last frame record",
         [](DffClump& c) { c.frames[0].extraPlugins = chunk(0x0253F2FE, QByteArray("a\0garbage", 9)); }},
    };
    for (const auto& c : cases) {
        // Built anew for each case so that changes don't add up. Two cases dereference the first
        // geometry's skin, so the starting clump must have one.
        DffClump clump = dffBoneChainClump(true);
        c.change(clump);
        const QByteArray file = dffClump(clump);
        EXPECT_EQ(writeModel(readModel(file)), file) << c.what;
    }
}

TEST(WriteModel, AnEditedValueWritesBackWithThatChangeAlone)
{
    DffClump clump = dffBoneChainClump(true);
    clump.geometries[0].materials = {DffMaterial{"skin", "skin_a", 0xFF102030, {}}};
    const QByteArray file = dffClump(clump);
    Model model = readModel(file);
    Geometry& g = model.geometries[0];
    g.materials.materials[0].texture->name = "a much longer texture"; // the chunk sizes grow
    // Kept for the undo at the end, which needs the exact bones and weights that were read.
    const SkinVertex before = g.skinVertices[2];
    g.skinVertices[2] = SkinVertex{{1, 2, 0, 0}, {0.75f, 0.25f, 0, 0}};

    const QByteArray edited = writeModel(model);
    // An empty string means no fault was found in the chunk tree; it is checked before reading
    // back, so a wrong size shows up here by itself.
    EXPECT_EQ(chunkTreeFault(edited), QString());
    Model back = readModel(edited);
    Geometry& r = back.geometries[0];
    EXPECT_EQ(r.materials.materials[0].texture->name, "a much longer texture");
    // The mask was not edited and must survive its neighbour growing from 4 to 21 characters.
    EXPECT_EQ(r.materials.materials[0].texture->mask, "skin_a");
    EXPECT_EQ(r.skinVertices[2].bones, (std::array<std::uint8_t, 4>{1, 2, 0, 0}));
    EXPECT_EQ(r.skinVertices[2].weights, (std::array<float, 4>{0.75f, 0.25f, 0, 0}));
    // Undoing both edits on what was read back gives the original file: nothing else changed.
    r.materials.materials[0].texture->name = "skin";
    // The undo is made on the model read from the edited bytes, so the chunk sizes have to shrink
    // again as well.
    r.skinVertices[2] = before;
    EXPECT_EQ(writeModel(back), file);
}
