/*
 * Exercises the reading of whole model files: the frame tree, bone hierarchies, geometries, and
 * the atomics that tie a geometry to a frame. Most tests edit an in-memory clump description,
 * serialise it and look at the resulting model or the error text. Damage that a description cannot
 * express is applied to the finished bytes instead. Some tests also write the model back and
 * compare it with the input. The table of cases changes one aspect at a time of a clump known to
 * read, so a refusal can be pinned on that change.
 */
#include "models/Model.h"

#include "support/ByteBuilder.h"
#include "support/DffFixtures.h"
#include "support/ErrorMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// Invalid stands for bad values and missing bytes, Unexpected for a chunk of the wrong type; the
// tests rely on that difference.
const std::string Invalid = "Invalid or truncated asset";
const std::string Unexpected = "Unexpected RenderWare chunk";

// Works on finished bytes, so serialised descriptions and hand-damaged files go through the same
// path.
std::string failure(const QByteArray& bytes)
{
    return messageOf([&] { readModel(bytes); });
}

// Parent -1 makes a root. Leaving out the bone id gives a frame that no hierarchy entry can
// resolve to.
DffFrame frame(QByteArray name, std::int32_t parent, std::optional<std::int32_t> boneId = {})
{
    DffFrame f;
    f.name = std::move(name);
    f.parent = parent;
    f.boneId = boneId;
    return f;
}

TEST(ReadModel, StaticClumpReadsFramesGeometryAndAtomic)
{
    DffClump clump = dffStaticClump();
    QMatrix4x4 placed;
    // Qt multiplies each step on the right, so the rotation does not turn the translation: the
    // last column stays 1.5, -2, 3.
    placed.translate(1.5f, -2.0f, 3.0f);
    placed.rotate(90.0f, 0.0f, 0.0f, 1.0f);
    clump.frames = {frame("root", -1), frame("box", 0)};
    clump.frames[1].matrix = placed;
    // Frame first, then geometry: geometry 0 hangs on frame 1, "box".
    clump.atomics = {{1, 0}};

    const Model model = readModel(dffClump(clump));
    ASSERT_EQ(model.frames.size(), 2);
    EXPECT_EQ(model.frames[0].name, "root");
    EXPECT_EQ(model.frames[0].parent, -1);
    EXPECT_EQ(model.frames[1].parent, 0);
    // -1 stands for a frame without a bone id.
    EXPECT_EQ(model.frames[1].boneId, -1);
    EXPECT_TRUE(model.frames[0].matrix.isIdentity());
    // Compared with a tolerance to allow for float rounding; a failure prints row and column side
    // by side, so "13" is row 1, column 3.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(model.frames[1].matrix(row, column), placed(row, column), 1e-6) << row << column;
    EXPECT_TRUE(model.boneFrames.isEmpty());
    ASSERT_EQ(model.geometries.size(), 1);
    const Geometry& g = model.geometries[0];
    EXPECT_EQ(g.frameIndex, 1);
    EXPECT_EQ(g.positions, (QList<QVector3D>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    ASSERT_EQ(g.triangles.size(), 2);
    EXPECT_EQ(g.triangles[1].vertices, (std::array<std::int32_t, 3>{0, 2, 3}));
    EXPECT_TRUE(g.skinVertices.isEmpty());
}

TEST(ReadModel, FrameNames)
{
    DffClump clump = dffStaticClump();
    // The explicit length of 14 keeps the zero byte and the text after it in the stored name;
    // reading must stop at the zero.
    clump.frames = {frame("", -1), frame(QByteArray("Pelvis\0garbage", 14), 0), frame("first", 0)};
    // The same frame now carries two name plugins, and the later one wins. A plugin of unknown
    // type, as on frame 0, leaves the name alone.
    clump.frames[2].extraPlugins = ByteBuilder().chunk(0x0253F2FE, DffStampSa, "second");
    clump.frames[0].extraPlugins = ByteBuilder().chunk(0x1234, DffStampSa, "ignored");
    const Model model = readModel(dffClump(clump));
    EXPECT_EQ(model.frames[0].name, "");
    EXPECT_EQ(model.frames[1].name, "Pelvis");
    EXPECT_EQ(model.frames[2].name, "second");
}

TEST(ReadModel, HAnimHierarchyResolvesInIndexOrder)
{
    DffClump clump = dffStaticClump();
    // Ids 30, 10, 20 at indices 2, 0, 1; id 20 is carried twice, the first carrier wins.
    clump.frames = {frame("root", -1), frame("b30", 0, 30), frame("b10", 1, 10), frame("b20", 2, 20),
                    frame("again20", 3, 20)};
    clump.frames[1].hierarchy = {{30, 2}, {10, 0}, {20, 1}};
    const Model model = readModel(dffClump(clump));
    // Index 0 holds id 10 on frame 2, index 1 holds id 20 on frame 3, and index 2 holds id 30 on
    // frame 1. Frame 4 also carries 20 but comes after frame 3.
    EXPECT_EQ(model.boneFrames, (QList<std::int32_t>{2, 3, 1}));
    EXPECT_EQ(model.frames[0].boneId, -1);
    EXPECT_EQ(model.frames[4].boneId, 20);

    // A later table entry for an index replaces its id, from whichever frame it comes.
    clump.frames[4].hierarchy = {{10, 2}};
    // Index 2 now asks for id 10 instead of 30, so frame 2 serves two indices.
    EXPECT_EQ(readModel(dffClump(clump)).boneFrames, (QList<std::int32_t>{2, 3, 2}));
}

// A clump that reads, changed in one way; the table says what that change must give.
struct ClumpCase {
    const char* what;
    // Edits the description before it is serialised. Setting a count field overrides the number
    // stored in the file without adding or removing any records.
    std::function<void(DffClump&)> change;
    std::string expected;
};

// Makes GoogleTest name a failing case by its description.
void PrintTo(const ClumpCase& c, std::ostream* os)
{
    *os << c.what;
}

class ClumpCases : public testing::TestWithParam<ClumpCase> {};

TEST_P(ClumpCases, Message)
{
    // Four frames, a root and three bones, with one skinned geometry and one atomic; the
    // out-of-range numbers in the table are chosen against these sizes.
    DffClump clump = dffBoneChainClump(true);
    GetParam().change(clump);
    EXPECT_EQ(failure(dffClump(clump)), GetParam().expected) << GetParam().what;
}

// Identity except for the y translation, so that one number alone can cause a refusal.
QMatrix4x4 withValue(float value)
{
    QMatrix4x4 m;
    m(1, 3) = value;
    return m;
}

// Replaces the frames with a root and a chain of bones: node i is frame i + 1, has parent i and id
// 100 + i. The hierarchy sits on frame 1, so at least one node is needed. Returning the clump lets
// the call be nested in skinBones().
DffClump& withBones(DffClump& clump, int nodes)
{
    clump.frames = {frame("root", -1)};
    for (int i = 0; i < nodes; ++i)
        clump.frames.append(frame("bone", i, 100 + i));
    clump.frames[1].hierarchy.clear();
    for (int i = 0; i < nodes; ++i)
        clump.frames[1].hierarchy.append({100 + i, i, 0});
    return clump;
}

// Changes count, used-bone table and matrices together, so the skin stays consistent in itself and
// can only clash with the hierarchy. The vertices keep their bone indices, so the count must not
// drop below three, and it has to fit in one byte.
void skinBones(DffClump& clump, int bones)
{
    DffSkin& skin = *clump.geometries[0].skin;
    skin.boneCount = std::uint8_t(bones);
    skin.usedBones = QByteArray(bones, '\0');
    skin.inverseBind = QList<QMatrix4x4>(bones);
}

// A parent must be -1 or an earlier frame. A node count of 5 exceeds the four frames, while 4 fits
// them but runs past the three table entries. A skin with 32 bones needs at least 32 nodes, so 33
// are fine and 31 are not. An atomic count of 2 fails in two ways: with nothing after the single
// atomic the bytes run out, otherwise the clump extension is met where an atomic should be.
INSTANTIATE_TEST_SUITE_P(
    ReadModel, ClumpCases,
    testing::Values(
        ClumpCase{"reference clump", [](DffClump&) {}, "<no error>"},
        ClumpCase{"parent is the frame itself", [](DffClump& c) { c.frames[2].parent = 2; }, Invalid},
        ClumpCase{"parent -2", [](DffClump& c) { c.frames[1].parent = -2; }, Invalid},
        ClumpCase{"parent after the frame", [](DffClump& c) { c.frames[1].parent = 3; }, Invalid},
        ClumpCase{"several roots", [](DffClump& c) { c.frames[2].parent = -1; c.frames[3].parent = -1; },
                  "<no error>"},
        ClumpCase{"frame count 0", [](DffClump& c) { c.frameCount = 0; }, Invalid},
        ClumpCase{"frame count above the records", [](DffClump& c) { c.frameCount = 5; }, Invalid},
        ClumpCase{"non-finite frame matrix",
                  [](DffClump& c) { c.frames[2].matrix = withValue(std::numeric_limits<float>::infinity()); },
                  Invalid},
        ClumpCase{"frame matrix value 1e10", [](DffClump& c) { c.frames[2].matrix = withValue(1e10f); }, Invalid},
        ClumpCase{"node indices 0, 1, 3", [](DffClump& c) { c.frames[1].hierarchy[2].index = 3; }, Invalid},
        ClumpCase{"node index -1", [](DffClump& c) { c.frames[1].hierarchy[0].index = -1; }, Invalid},
        ClumpCase{"node id no frame carries", [](DffClump& c) { c.frames[1].hierarchy[2].id = 7; },
                  "Missing HAnim bone"},
        ClumpCase{"node count above the frame count", [](DffClump& c) { c.frames[1].nodeCount = 5; }, Invalid},
        ClumpCase{"node count above the table", [](DffClump& c) { c.frames[1].nodeCount = 4; }, Invalid},
        ClumpCase{"HAnim PLG cut after the node id",
                  [](DffClump& c) {
                      // Dropping the bone id removes the regular plugin from this frame. The
                      // handmade one ends after eight bytes, before the node count.
                      c.frames[2].boneId.reset();
                      c.frames[2].extraPlugins = ByteBuilder().chunk(0x11E, DffStampSa, ByteBuilder().u32(0x100).i32(1));
                  },
                  Invalid},
        ClumpCase{"32 skin bones, 31 nodes", [](DffClump& c) { skinBones(withBones(c, 31), 32); },
                  "Skin has no matching HAnim hierarchy"},
        ClumpCase{"32 skin bones, 33 nodes", [](DffClump& c) { skinBones(withBones(c, 33), 32); }, "<no error>"},
        ClumpCase{"skin without hierarchy",
                  [](DffClump& c) {
                      // The comma joins both resets into the loop's single statement, so each
                      // frame loses its id and its table.
                      for (DffFrame& f : c.frames)
                          f.boneId.reset(), f.hierarchy.clear();
                  },
                  "Skin has no matching HAnim hierarchy"},
        ClumpCase{"no geometries", [](DffClump& c) { c.geometries.clear(); c.atomics.clear(); }, "<no error>"},
        ClumpCase{"geometry count 4097", [](DffClump& c) { c.geometryCount = 4097; }, Invalid},
        ClumpCase{"geometry count above the list", [](DffClump& c) { c.geometryCount = 2; }, Invalid},
        ClumpCase{"atomic frame -1", [](DffClump& c) { c.atomics[0].frame = -1; }, Invalid},
        ClumpCase{"atomic frame past the last", [](DffClump& c) { c.atomics[0].frame = 4; }, Invalid},
        ClumpCase{"atomic geometry past the last", [](DffClump& c) { c.atomics[0].geometry = 1; }, Invalid},
        ClumpCase{"atomic count above the atomics", [](DffClump& c) { c.atomicCount = 2; c.afterAtomics = QByteArray(); }, Invalid},
        ClumpCase{"atomic count reaching the clump extension", [](DffClump& c) { c.atomicCount = 2; }, Unexpected},
        ClumpCase{"lights, extension and more after the atomics",
                  [](DffClump& c) { c.afterAtomics = ByteBuilder().chunk(0x12, DffStampSa, QByteArray(40, 'x')).zeros(7); },
                  "<no error>"},
        ClumpCase{"plugin header cut short in a frame extension",
                  [](DffClump& c) { c.frames[3].extraPlugins = ByteBuilder().u32(0x03).u32(1); },
                  Invalid}));

// Byte-level damage to a chunk layout that a well-formed builder cannot express.
QByteArray replaceChunkType(QByteArray bytes, std::uint32_t from, std::uint32_t to, int occurrence = 0)
{
    // Searches for the four little-endian bytes of the type at any offset, without following the
    // chunk structure, so a size or data value with the same bytes counts as a match too. The
    // occurrence is zero-based and must exist in the input.
    const QByteArray needle = ByteBuilder().u32(from);
    // Starting at -1 lets the first search begin at offset 0; later ones begin one byte past the
    // previous match.
    qsizetype at = -1;
    for (int i = 0; i <= occurrence; ++i)
        at = bytes.indexOf(needle, at + 1);
    const QByteArray replacement = ByteBuilder().u32(to);
    bytes.replace(at, 4, replacement);
    return bytes;
}

TEST(ReadModel, ChunksOutOfPlaceAreUnexpected)
{
    const QByteArray good = dffClump(dffBoneChainClump(true));
    EXPECT_EQ(failure(replaceChunkType(good, 0x10, 0x16)), Unexpected);           // not a clump
    EXPECT_EQ(failure(replaceChunkType(good, 0x0E, 0x1A)), Unexpected);           // no frame list
    EXPECT_EQ(failure(replaceChunkType(good, 0x1A, 0x0E)), Unexpected);           // no geometry list
    EXPECT_EQ(failure(replaceChunkType(good, 0x0F, 0x14)), Unexpected);           // list child not a geometry
    EXPECT_EQ(failure(replaceChunkType(good, 0x14, 0x0F)), Unexpected);           // not an atomic
    EXPECT_EQ(failure(replaceChunkType(good, 0x03, 0x02, 1)), Unexpected);        // frame 1 without extension
    // The atomic's Struct is the last Struct id in the file before its Extension.
    QByteArray atomicStruct = good;
    // Twelve bytes past the start of the atomic's header is the type of its Struct, whose low byte
    // is then changed.
    const qsizetype atomic = good.lastIndexOf(ByteBuilder().u32(0x14).build());
    atomicStruct[atomic + 12] = 0x03;
    EXPECT_EQ(failure(atomicStruct), Unexpected);
    // Three bytes cannot hold a type. Four bytes can, and a wrong type is reported before the
    // missing size is noticed.
    EXPECT_EQ(failure(QByteArray::fromHex("100000")), Invalid);
    EXPECT_EQ(failure(QByteArray::fromHex("0f000000")), Unexpected);
    EXPECT_EQ(failure({}), Invalid);
}

TEST(ReadModel, FrameCountLimits)
{
    DffClump clump = dffStaticClump();
    // The limit of 4096 is inclusive. The frame added afterwards is really written, so its refusal
    // is due to the limit.
    clump.frames = QList<DffFrame>(4096);
    EXPECT_EQ(readModel(dffClump(clump)).frames.size(), 4096);
    clump.frames.append(DffFrame{});
    EXPECT_EQ(failure(dffClump(clump)), Invalid);
}

TEST(ReadModel, LaterAtomicWinsAndUnnamedGeometryStaysOnFrameZero)
{
    DffClump clump = dffStaticClump();
    clump.frames = {frame("a", -1), frame("b", 0), frame("c", 0)};
    clump.geometries = {clump.geometries[0], clump.geometries[0]};
    // Both atomics name geometry 1, so the second moves it from frame 1 to frame 2. No atomic
    // names geometry 0, which keeps frame 0.
    clump.atomics = {{1, 1}, {2, 1}};
    const Model model = readModel(dffClump(clump));
    EXPECT_EQ(model.geometries[0].frameIndex, 0);
    EXPECT_EQ(model.geometries[1].frameIndex, 2);
}

TEST(ReadModel, UvAnimationDictionaryInFrontIsPassedOver)
{
    for (bool usedBoneTable : {false, true}) {
        const DffClump clump = dffBoneChainClump(usedBoneTable);
        const QByteArray bare = dffClump(clump);
        const QByteArray dictionary = dffUvAnimationDictionary();
        const QByteArray file = dictionary + bare;

        const Model alone = readModel(bare);
        const Model model = readModel(file);
        EXPECT_EQ(model.geometries[0].skinVertices[1].weights, alone.geometries[0].skinVertices[1].weights);
        // The dictionary is not kept in the model: writing gives the clump alone.
        EXPECT_EQ(writeModel(model), bare);
        EXPECT_EQ(model.boneFrames, (QList<std::int32_t>{1, 2, 3}));
    }
    QByteArray cut = dffUvAnimationDictionary();
    // Even a dictionary that is to be skipped must be complete.
    cut.chop(1);
    EXPECT_EQ(failure(cut), Invalid);
    // Only one dictionary is passed over; a second one stands where the clump is expected.
    EXPECT_EQ(failure(dffUvAnimationDictionary() + dffUvAnimationDictionary() + dffClump(dffStaticClump())),
              Unexpected);
}

TEST(ReadModel, EachGeometryReadsItsOwnSkin)
{
    DffClump clump = dffBoneChainClump(false);
    DffGeometry second = clump.geometries[0];
    second.skin->indices = {{1, 2, 0, 0}, {2, 1, 0, 0}, {0, 2, 0, 0}, {1, 1, 1, 1}};
    second.skin->weights = {{0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 0, 0}, {0.25f, 0.25f, 0.25f, 0.25f}};
    // The unskinned geometry comes first, so a skin assigned to the wrong position would show.
    // Vertex 0 tells the other two apart: bones 0, 0, 0, 0 against 1, 2, 0, 0.
    clump.geometries = {dffStaticClump().geometries[0], clump.geometries[0], second};
    const QByteArray file = dffClump(clump);
    const Model model = readModel(file);
    EXPECT_TRUE(model.geometries[0].skinVertices.isEmpty());
    EXPECT_EQ(model.geometries[1].skinVertices[0].bones, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(model.geometries[2].skinVertices[0].bones, (std::array<std::uint8_t, 4>{1, 2, 0, 0}));
    EXPECT_EQ(model.geometries[2].skinVertices[3].weights[3], 0.25f);
    EXPECT_EQ(writeModel(model), file);
}

TEST(ReadModel, EveryCutOfAFileFails)
{
    // Whatever precedes the cut is well formed, so each shorter length must be reported as missing
    // bytes and never as a wrong chunk type. ASSERT stops at the first length that behaves
    // differently and prints it.
    const QByteArray file = dffClump(dffBoneChainClump(true));
    for (qsizetype size = 0; size < file.size(); ++size)
        ASSERT_EQ(failure(file.left(size)), Invalid) << size;
}

} // namespace
