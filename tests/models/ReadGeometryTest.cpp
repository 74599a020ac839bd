/*
 * Checks how a geometry body is decoded and refused, using chunks built in memory from editable
 * descriptions. A test takes a stock geometry, changes some fields, serialises it and feeds the
 * bytes through the reader. It then compares decoded values, the error text, or the bytes that
 * come out when the result is written again. That last comparison covers content the reader
 * carries along without exposing it as vertices or triangles. Counts in a description can be
 * overridden separately from the data, which is how headers that disagree with their contents are
 * made.
 */
#include "models/Model.h"

#include "support/ByteBuilder.h"
#include "support/DffFixtures.h"
#include "support/ErrorMessage.h"
#include "support/U32At.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// Errors are told apart by their full text, so these must match the reader's messages exactly.
const std::string Invalid = "Invalid or truncated asset";
const std::string Unexpected = "Unexpected RenderWare chunk";
const std::string Unsupported = "Unsupported DFF geometry";
const std::string BadWeights = "Invalid skin weights";

// Reads one geometry chunk the way the clump reader hands it over.
Geometry read(const QByteArray& geometryChunk)
{
    // The 12-byte header holds type, size and stamp. The reader gets only what follows, so a
    // layout that depends on the version must be worked out from the body itself.
    ByteCursor body(geometryChunk.mid(12));
    Geometry geometry = readGeometry(body);
    // The stamp was cut off with the header, so it is put back here for tests that write the
    // geometry out again.
    geometry.stamp = u32At(geometryChunk, 8);
    return geometry;
}

// Counterpart of read(): its result is compared with the whole chunk, header included, so one
// wrong size, stamp or padding byte fails the test.
QByteArray written(const Geometry& geometry)
{
    QByteArray out;
    appendGeometry(out, geometry);
    return out;
}

// Yields "<no error>" when reading succeeds, which lets accepted and refused inputs share one
// table of expected strings.
std::string failure(const DffGeometry& g)
{
    return messageOf([&] { read(dffGeometryChunk(g)); });
}

// Four vertices and two triangles without a skin. The caller gets its own copy to alter.
DffGeometry quad(std::uint32_t stamp = DffStampSa)
{
    return dffStaticClump(stamp).geometries[0];
}

// Four vertices weighted to three bones; the argument picks which of the two skin layouts is
// serialised.
DffGeometry skinned(bool usedBoneTable)
{
    return dffBoneChainClump(usedBoneTable).geometries[0];
}

// Must stay equal to the positions the static fixture carries.
const QList<QVector3D> QuadPositions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// Every layout of vertex data before the positions: the positions must still come out right.
TEST(ReadGeometry, DataBeforeThePositionsIsPassedOver)
{
    struct Layout {
        std::uint32_t stamp;
        std::uint32_t flags;
        std::uint32_t morphTargets;
    };
    // Colours take 4 bytes per vertex and each UV set 8, so a wrong set count shifts everything
    // behind it. With four vertices, 0x8C means 16 + 2 * 32 = 80 bytes to skip. In 0x00030084 the
    // bits from 16 upward give 3 sets, hence 96 bytes and no colours.
    const Layout layouts[] = {
        {DffStampVc33, 0x02, 1},       // surface properties present
        {DffStampVc34, 0x02, 1},       // none from 3.4 on
        {DffStampSa, 0x02, 1},
        {0x0310, 0x02, 1},             // old bare version 3.1
        {DffStampSa, 0x8C, 1},         // prelit and two UV sets from flag 0x80
        {DffStampSa, 0x0C, 1},         // prelit and one UV set from flag 0x04
        {DffStampSa, 0x00030084, 1},   // three UV sets whatever 0x04 and 0x80 say
        {DffStampVc33, 0x0001007E, 3}, // normals and further morph targets follow the first
    };
    for (const Layout& layout : layouts) {
        DffGeometry g = quad(layout.stamp);
        g.flags = layout.flags;
        g.morphTargets = layout.morphTargets;
        // Unlike materials, a triangle on the second one and a foreign plugin give the byte
        // comparison below more to get wrong than vertex data alone.
        g.materials = {DffMaterial{"skin", "", 0xFF00FFFF, {}}, DffMaterial{}};
        g.triangles[1].material = 1;
        g.extraPlugins = ByteBuilder().chunk(0x0253F2F3, g.stamp, QByteArray(10, 'm')); // another plugin
        const QByteArray chunk = dffGeometryChunk(g);
        const Geometry geometry = read(chunk);
        EXPECT_EQ(geometry.positions, QuadPositions) << std::hex << layout.stamp << " " << layout.flags;
        EXPECT_EQ(geometry.triangles.size(), 2);
        // Data passed over on the way to the positions still has to survive into the written
        // chunk.
        EXPECT_EQ(written(geometry), chunk);
    }
}

TEST(ReadGeometry, TriangleFieldsAreSecondFirstMaterialThird)
{
    DffGeometry g = quad();
    // Ten vertices make index 9, the highest used below, valid.
    g.positions = QList<QVector3D>(10);
    g.triangles = {{2, 5, 9, 7}};
    const QByteArray chunk = dffGeometryChunk(g);
    // Pins the stored order as little-endian 16-bit values: 5, 2, 7, 9. All four differ, so a swap
    // of any two shows, and checking the bytes first keeps a matching mistake in builder and
    // reader from passing.
    ASSERT_TRUE(chunk.contains(QByteArray::fromHex("0500020007000900")));
    EXPECT_EQ(read(chunk).triangles[0].vertices, (std::array<std::int32_t, 3>{2, 5, 9}));
}

TEST(ReadGeometry, EmptyGeometry)
{
    DffGeometry g = quad();
    g.positions.clear();
    g.triangles.clear();
    // Positions may be absent only because there are no vertices; the same setting with four
    // vertices is refused in the table further down.
    g.hasPositions = false;
    g.binMesh = false;
    const Geometry geometry = read(dffGeometryChunk(g));
    EXPECT_TRUE(geometry.positions.isEmpty());
    EXPECT_TRUE(geometry.triangles.isEmpty());
    EXPECT_TRUE(geometry.skinVertices.isEmpty());
}

TEST(ReadGeometry, CountLimits)
{
    // Both limits are inclusive: 65536 vertices and 500000 triangles pass, one more fails. The
    // extra element really is in the bytes, so the refusal comes from the limit and not from
    // running out of data.
    DffGeometry big = quad();
    big.binMesh = false;
    big.triangles.clear();
    big.positions = QList<QVector3D>(65536, QVector3D(1, 2, 3));
    EXPECT_EQ(read(dffGeometryChunk(big)).positions.size(), 65536);
    big.positions.append(QVector3D());
    EXPECT_EQ(failure(big), Unsupported);

    DffGeometry many = quad();
    many.binMesh = false;
    many.triangles = QList<DffTriangle>(500000, DffTriangle{0, 1, 2, 0});
    EXPECT_EQ(read(dffGeometryChunk(many)).triangles.size(), 500000);
    many.triangles.append(DffTriangle{0, 1, 2, 0});
    EXPECT_EQ(failure(many), Unsupported);
}

// Counts that promise far more than the bytes hold fail on the bytes.
TEST(ReadGeometry, CountsBeyondTheBytesFail)
{
    DffGeometry g = quad();
    // Overrides the stored count while four positions remain. The value sits exactly on the
    // permitted maximum, so the limit check lets it through and the missing bytes must stop it:
    // 65536 positions alone would need 786432 bytes.
    g.vertexCount = 65536;
    const QByteArray chunk = dffGeometryChunk(g);
    EXPECT_LT(chunk.size(), 400);
    EXPECT_EQ(failure(g), Invalid);
    g = quad();
    g.triangleCount = 500000;
    EXPECT_EQ(failure(g), Invalid);
}

// One edit to the reference geometry, with the message it must lead to, or "<no error>".
struct GeometryCase {
    const char* what;
    std::function<void(DffGeometry&)> change;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's description instead of
// the raw bytes of the struct.
void PrintTo(const GeometryCase& c, std::ostream* os)
{
    *os << c.what;
}

class GeometryCases : public testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryCases, Message)
{
    // Starting with a skin is required, as many of the edits dereference it.
    DffGeometry g = skinned(true);
    GetParam().change(g);
    EXPECT_EQ(failure(g), GetParam().expected) << GetParam().what;
    // What is accepted is written back byte for byte.
    if (GetParam().expected == "<no error>") {
        const QByteArray chunk = dffGeometryChunk(g);
        EXPECT_EQ(written(read(chunk)), chunk) << GetParam().what;
    }
}

// Sets weight and bone of one of a vertex's four slots together; the geometry must have a skin.
void weight(DffGeometry& g, int vertex, int slot, float value, std::uint8_t bone)
{
    g.skin->weights[vertex][slot] = value;
    g.skin->indices[vertex][slot] = bone;
}

const float Inf = std::numeric_limits<float>::infinity();

// Cases sit on either side of a boundary. With four vertices, index 4 is the first bad one; with
// three bones, bone 3 is refused at weight 0.5, while bone 250 passes at weight zero. Weights may
// overshoot to 1.01 but not 1.02, and may not be negative. An infinite weight gives the general
// message, not the weight one. Where weights are cut short the matrices are cleared too, since
// their bytes would otherwise be read as the missing weights.
INSTANTIATE_TEST_SUITE_P(
    ReadGeometry, GeometryCases,
    testing::Values(
        GeometryCase{"reference geometry", [](DffGeometry&) {}, "<no error>"},
        GeometryCase{"native geometry", [](DffGeometry& g) { g.flags |= 0x01000000; }, Unsupported},
        GeometryCase{"no morph target", [](DffGeometry& g) { g.morphTargetCount = 0; }, Unsupported},
        GeometryCase{"triangle names vertex V", [](DffGeometry& g) { g.triangles[1].third = 4; }, Invalid},
        GeometryCase{"triangle names vertex V first", [](DffGeometry& g) { g.triangles[0].first = 4; }, Invalid},
        GeometryCase{"no positions", [](DffGeometry& g) { g.hasPositions = false; }, "Missing vertex positions"},
        GeometryCase{"infinite position", [](DffGeometry& g) { g.positions[2].setX(Inf); }, Invalid},
        GeometryCase{"position 1e10", [](DffGeometry& g) { g.positions[2].setY(-1e10f); }, Invalid},
        GeometryCase{"more vertices than positions", [](DffGeometry& g) { g.vertexCount = 5; }, Invalid},
        GeometryCase{"weight 1.01", [](DffGeometry& g) { weight(g, 3, 0, 1.01f, 1); }, "<no error>"},
        GeometryCase{"weight 1.02", [](DffGeometry& g) { weight(g, 3, 0, 1.02f, 1); }, BadWeights},
        GeometryCase{"weight -0.0001", [](DffGeometry& g) { weight(g, 3, 2, -0.0001f, 1); }, BadWeights},
        GeometryCase{"zero weight on bone 250", [](DffGeometry& g) { weight(g, 3, 3, 0.0f, 250); }, "<no error>"},
        GeometryCase{"weight on bone B", [](DffGeometry& g) { weight(g, 1, 1, 0.5f, 3); }, BadWeights},
        GeometryCase{"infinite weight", [](DffGeometry& g) { weight(g, 0, 0, Inf, 0); }, Invalid},
        GeometryCase{"weights cut short", [](DffGeometry& g) { g.skin->weights.removeLast(); g.skin->inverseBind.clear(); },
                     Invalid},
        GeometryCase{"matrices cut short", [](DffGeometry& g) { g.skin->inverseBind.removeLast(); }, Invalid},
        GeometryCase{"non-finite matrix", [](DffGeometry& g) { g.skin->inverseBind[1](2, 3) = Inf; }, Invalid},
        GeometryCase{"used-bone list cut short",
                     [](DffGeometry& g) {
                         // The regular skin is removed so that this handmade one is the only one
                         // read. Its header announces four used bones, but a single byte follows.
                         g.skin.reset();
                         g.extraPlugins = ByteBuilder().chunk(0x116, DffStampSa, QByteArray::fromHex("0304040000"));
                     },
                     Invalid},
        GeometryCase{"empty material list", [](DffGeometry& g) { g.materials.clear(); }, "<no error>"}));

// Chunks of the geometry body out of place, on the bytes.
TEST(ReadGeometry, ChunksOutOfPlaceAreUnexpected)
{
    const QByteArray chunk = dffGeometryChunk(quad());
    const QByteArray body = chunk.mid(12);
    // Takes a body directly, because the damage below is done to serialised bytes and cannot go
    // through a description.
    auto failureOf = [](const QByteArray& body) {
        return messageOf([&] {
            ByteCursor cursor(body);
            readGeometry(cursor);
        });
    };
    // The body is a Struct, a material list and an extension in a row. Each size at offset 4
    // excludes its own 12-byte header, so these sums locate the second and third chunk.
    const qsizetype structSize = 12 + qsizetype(u32At(body, 4));
    const qsizetype listSize = 12 + qsizetype(u32At(body, structSize + 4));
    QByteArray noStruct = body;
    // Types are little-endian, so changing the first byte changes the type and leaves the size
    // intact.
    noStruct[0] = 0x08;
    EXPECT_EQ(failureOf(noStruct), Unexpected);
    // Without the list, the extension stands in its place and has the wrong type. Without the
    // extension, nothing is left to read a header from, hence the other message.
    EXPECT_EQ(failureOf(body.left(structSize) + body.mid(structSize + listSize)), Unexpected);
    EXPECT_EQ(failureOf(body.left(structSize + listSize)), Invalid);
    QByteArray extensionAsList = body;
    extensionAsList[structSize + listSize] = 0x08;
    EXPECT_EQ(failureOf(extensionAsList), Unexpected);
    EXPECT_EQ(failureOf(body + QByteArray(12, 'x')), "<no error>"); // bytes after the extension
}

TEST(ReadSkin, BothLayoutsReadTheSameSkin)
{
    for (bool usedBoneTable : {false, true}) {
        const DffGeometry g = skinned(usedBoneTable);
        const QByteArray chunk = dffGeometryChunk(g);
        const Geometry geometry = read(chunk);
        // The used-bone list is the visible difference between the layouts; everything checked
        // after it must be equal for both.
        EXPECT_EQ(geometry.skin.usedBones.size(), usedBoneTable ? 3 : 0);
        ASSERT_EQ(geometry.skinVertices.size(), 4);
        EXPECT_EQ(geometry.skinVertices[1].bones, (std::array<std::uint8_t, 4>{0, 1, 0, 0}));
        EXPECT_EQ(geometry.skinVertices[1].weights, (std::array<float, 4>{0.5f, 0.5f, 0, 0}));
        EXPECT_EQ(geometry.skinVertices[2].bones[0], 2);
        ASSERT_EQ(geometry.inverseBindMatrices.size(), 3);
        EXPECT_EQ(geometry.inverseBindMatrices[2], g.skin->inverseBind[2]);
        EXPECT_EQ(written(geometry), chunk) << usedBoneTable;
    }
}

TEST(ReadSkin, MatrixBottomRowIsAlwaysZeroZeroZeroOne)
{
    DffGeometry g = skinned(false);
    // The constructor takes values row by row, so the fives fill the bottom row. They must be
    // replaced by 0, 0, 0, 1 while the other three rows come through unchanged.
    QMatrix4x4 stored(2, 0, 0, 7, 0, 3, 0, 8, 0, 0, 4, 9, 5, 5, 5, 5);
    g.skin->inverseBind[0] = stored;
    const QMatrix4x4 m = read(dffGeometryChunk(g)).inverseBindMatrices[0];
    EXPECT_EQ(m, QMatrix4x4(2, 0, 0, 7, 0, 3, 0, 8, 0, 0, 4, 9, 0, 0, 0, 1));
}

TEST(ReadSkin, TrailingSkinDataIsIgnored)
{
    DffGeometry g = skinned(true);
    // 24 extra bytes behind the last matrix: the bone count decides how many matrices are read,
    // not the space left.
    g.skin->tail = QByteArray(12 + 3 * 4, '\x5a');
    EXPECT_EQ(read(dffGeometryChunk(g)).inverseBindMatrices.size(), 3);
}

TEST(ReadSkin, NoSkinPlg)
{
    const Geometry geometry = read(dffGeometryChunk(quad()));
    EXPECT_TRUE(geometry.skinVertices.isEmpty());
    EXPECT_TRUE(geometry.inverseBindMatrices.isEmpty());
    // -1 marks a geometry without a skin plugin.
    EXPECT_EQ(geometry.skinPlugin, -1);
}

// A second Skin PLG replaces the first whole: matrices of two skins are never mixed.
TEST(ReadSkin, LaterSkinReplacesEarlier)
{
    DffGeometry g = skinned(true);
    DffSkin first = *g.skin;
    // The earlier skin has one bone holding every vertex at full weight, so leftovers would show
    // in the list sizes, the matrices or the weights.
    first.boneCount = 1;
    first.usedBones = QByteArray(1, '\0');
    first.indices = QList<std::array<std::uint8_t, 4>>(4);
    first.weights = QList<std::array<float, 4>>(4, {1, 0, 0, 0});
    first.inverseBind = {QMatrix4x4(5, 0, 0, 0, 0, 5, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1)};
    // Extra plugins come ahead of the geometry's own skin in the extension, which makes the
    // three-bone skin the later one.
    g.extraPlugins = dffSkinPlg(first, g.stamp);
    const QByteArray chunk = dffGeometryChunk(g);
    const Geometry geometry = read(chunk);
    EXPECT_EQ(geometry.inverseBindMatrices, g.skin->inverseBind);
    EXPECT_EQ(geometry.skin.usedBones.size(), 3);
    EXPECT_EQ(geometry.skinVertices[1].weights[1], 0.5f);
    EXPECT_EQ(written(geometry), chunk); // the earlier skin kept as read
}

} // namespace
