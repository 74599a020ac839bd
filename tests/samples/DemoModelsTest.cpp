/*
 * Reads the demo models back from the archive entries and checks their stamps, skeletons,
 * skinning, alignment, animation, car layout and OBJ export. Bytes come from entries(), which
 * holds one list per game, are picked by name with entryData and go through readModelVariants, or
 * through character() where one ped is enough. The Characters table says what each ped must
 * contain. Both peds are in both games' archives, so tests that cross the table with the games
 * cover four pairs. The pose tests then build on bindPose, alignToReference and evaluatePose,
 * whose results are indexed by frame and not by bone.
 */
#include "samples/DemoAssets.h"

#include "models/ModelParts.h"
#include "models/ModelVariants.h"
#include "models/Wheels.h"
#include "models/ObjExport.h"
#include "models/Pose.h"
#include "archive/Package.h"
#include "renderware/ChunkFraming.h"
#include "rig/Alignment.h"
#include "rig/ModelSession.h"
#include "scene/TextureLookup.h"

#include "DemoEntries.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const DemoGame Games[] = {DemoGame::ViceCity, DemoGame::SanAndreas};

// Only the first chunk's header counts here; stamps of the chunks nested in it are not looked at.
std::uint32_t stampOf(const QByteArray& dff)
{
    ByteCursor cursor(dff);
    return readChunk(cursor).header.stamp;
}

// The plugin chunks in a geometry's Extension, in stored order.
QList<ChunkHeader> geometryPlugins(const Geometry& g)
{
    // The geometry is written out again and the result is walked, so the plugins listed are the
    // ones the writer emits for the parsed geometry. Skipping ChunkHeaderBytes steps over the
    // geometry's own header, which leaves the cursor at its first child.
    QByteArray chunk;
    appendGeometry(chunk, g);
    ByteCursor body(chunk.mid(ChunkHeaderBytes));
    // The children are taken in stored order, each call moving the cursor past one of them. Struct
    // and MaterialList are read only to reach the Extension behind them.
    expectChunk(body, ChunkId::Struct);
    expectChunk(body, ChunkId::MaterialList);
    ByteCursor extension(expectChunk(body, ChunkId::Extension));
    QList<ChunkHeader> plugins;
    // readChunk takes a header together with its payload, so each turn lands on the next plugin's
    // header. An Extension with nothing in it gives an empty list.
    while (extension.remaining() > 0)
        plugins.append(readChunk(extension).header);
    return plugins;
}

// The largest absolute difference between an element of m and the same element of the identity: 0
// for an exact identity, 0.01 for one whose only change is a shift of 0.01 along X.
float offIdentity(const QMatrix4x4& m)
{
    float worst = 0.0f;
    for (int i = 0; i < 16; ++i)
        worst = std::max(worst, std::fabs(m.constData()[i] - QMatrix4x4().constData()[i]));
    return worst;
}

// What one demo ped must look like after reading. The values belong to the ped and not to the
// archive it came from, so the same row holds for both games.
struct Character {
    const char* entry;
    std::uint32_t stamp;
    // One more than the bones in both rows, as one frame is not a node of the skeleton.
    int frames;
    int bones;
    // Whether the skin lists the bones it uses. It also selects the matrix layout in the size
    // check of the skin plugin.
    bool usedBoneTable;
};

const Character Characters[] = {
    {"demo_vc_ped.dff", vcVersionStamp, 25, 24, false},
    {"demo_sa_ped.dff", saVersionStamp, 33, 32, true},
};

// Making the demo entries compresses textures and encodes audio, so it is done once per game.
const QList<ImgEntry>& entries(DemoGame game)
{
    // The first call builds both lists, whichever game it asks for. They live until the program
    // ends, so the returned reference stays valid between tests.
    static const QList<ImgEntry> vc = demoEntries(DemoGame::ViceCity);
    static const QList<ImgEntry> sa = demoEntries(DemoGame::SanAndreas);
    return game == DemoGame::ViceCity ? vc : sa;
}

// The entry must exist in that game's archive and hold at least one model, as first() needs a list
// that is not empty.
Model character(DemoGame game, const char* entry)
{
    return readModelVariants(entryData(entries(game), entry)).first();
}

TEST(DemoModels, CharactersAreSkinnedHumanoidsBoundToTheirSkeletons)
{
    for (const DemoGame game : Games) {
        const BlockList textures = splitPackage(entryData(entries(game), "textures.txd"));
        for (const Character& c : Characters) {
            const QByteArray bytes = entryData(entries(game), c.entry);
            // An assertion leaves the whole test, so a missing entry is reported by name here
            // before its empty bytes reach the parser.
            ASSERT_FALSE(bytes.isEmpty()) << c.entry;
            EXPECT_EQ(stampOf(bytes), c.stamp) << c.entry;
            const QList<Model> variants = readModelVariants(bytes);
            ASSERT_EQ(variants.size(), 1);
            const Model& m = variants[0];
            EXPECT_EQ(m.frames.size(), c.frames);
            // The bind pose loop below indexes boneFrames up to c.bones, so a wrong count has to
            // stop the test here.
            ASSERT_EQ(m.boneFrames.size(), c.bones);
            for (const int tag : StandardHumanoidTags)
                EXPECT_GE(findFrameByTag(m, tag), 0) << c.entry << " tag " << tag;

            ASSERT_EQ(m.geometries.size(), 1);
            const Geometry& g = m.geometries[0];
            EXPECT_GE(g.positions.size(), 1500);
            EXPECT_LE(g.positions.size(), 5000);
            ASSERT_EQ(g.skinVertices.size(), g.positions.size());
            ASSERT_EQ(g.inverseBindMatrices.size(), c.bones);
            EXPECT_EQ(g.skin.usedBones.size() > 0, c.usedBoneTable) << c.entry;
            // Exactly two plugins in this order; the size check below relies on the skin being the
            // second.
            const QList<ChunkHeader> plugins = geometryPlugins(g);
            ASSERT_EQ(plugins.size(), 2);
            EXPECT_EQ(plugins[0].type, chunkType(ChunkId::BinMeshPlg));
            EXPECT_EQ(plugins[1].type, chunkType(ChunkId::SkinPlg));
            // Skin: header, used bones, 4 indices and 4 weights per vertex, the matrices (68 bytes
            // each with the older layout's markers, 64 and three split words with the newer).
            const qsizetype matrices = c.usedBoneTable ? c.bones * 64 + 12 : c.bones * 68;
            // 20 bytes a vertex are four one-byte indices and four four-byte weights. With 2000
            // vertices the Vice City ped needs 4 + 0 + 40000 + 24 * 68 = 41636 bytes; the San
            // Andreas one has 32 * 64 + 12 = 2060 bytes of matrices and one more byte for each
            // used bone.
            EXPECT_EQ(plugins[1].size, 4 + g.skin.usedBones.size() + 20 * g.positions.size() + matrices) << c.entry;
            // Its one material's texture is in the archive's dictionary.
            ASSERT_EQ(g.materials.materials.size(), 1);
            ASSERT_TRUE(g.materials.materials[0].texture.has_value());
            EXPECT_EQ(g.materials.materials[0].texture->name, "dxt1") << c.entry;
            EXPECT_TRUE(std::any_of(textures.blocks.begin(), textures.blocks.end(),
                                    [](const AssetBlock& b) { return b.name == "dxt1"; }));

            for (const SkinVertex& v : g.skinVertices)
                EXPECT_NEAR(v.weights[0] + v.weights[1] + v.weights[2] + v.weights[3], 1.0f, 1e-5f);
            // In the bind pose each bone's matrix must cancel its inverse bind matrix, so that
            // skinning leaves the vertices where they are stored. The pose is indexed by frame and
            // the inverse matrices by bone; boneFrames translates between them.
            const Pose bind = bindPose(m);
            for (int j = 0; j < c.bones; ++j)
                EXPECT_LT(offIdentity(bind[m.boneFrames[j]] * g.inverseBindMatrices[j]), 1e-5f) << c.entry << " bone " << j;
        }
    }
}

TEST(DemoModels, SanAndreasFramesAreNotInNodeOrder)
{
    // boneFrames[j] is the frame of bone j. One step down in that list is enough to show that a
    // bone number can't stand in for a frame number in this model.
    const Model sa = character(DemoGame::SanAndreas, "demo_sa_ped.dff");
    EXPECT_FALSE(std::is_sorted(sa.boneFrames.begin(), sa.boneFrames.end()));
    const Model vc = character(DemoGame::ViceCity, "demo_vc_ped.dff");
    EXPECT_EQ(vc.frames[vc.boneFrames[10]].name, "L Finger"); // the finger rule's frame names
    EXPECT_EQ(vc.frames[vc.boneFrames[15]].name, "R Finger");
}

// Aligning the pair moves the San Andreas body onto the Vice City one: the pelvis meets, the
// height matches, and the lowered arms come up to the reference's held out level.
TEST(DemoModels, SanAndreasCharacterAlignsToTheViceCityOne)
{
    const Model sa = character(DemoGame::SanAndreas, "demo_sa_ped.dff");
    const Model vc = character(DemoGame::ViceCity, "demo_vc_ped.dff");
    // The last argument turns height matching on; the comparison of the two heights below depends
    // on it.
    const Pose aligned = alignToReference(sa, vc, 0, 0, true, true);
    const Pose reference = bindPose(vc);
    // Both heights are measured in the reference's body frame, so the two numbers share one up
    // direction and can be compared.
    const QMatrix4x4 vcFrame = bodyFrame(vc, reference, true);
    EXPECT_NEAR(neckToFootHeight(sa, aligned, vcFrame), neckToFootHeight(vc, reference, vcFrame), 1e-4f);
    // A bone's position is the translation column of its frame's matrix. The tag must exist in the
    // model, since the found index is used unchecked.
    const auto at = [](const Model& m, const Pose& p, int tag) { return p[findFrameByTag(m, tag)].column(3).toVector3D(); };
    EXPECT_LT((at(sa, aligned, BoneTag::Pelvis) - at(vc, reference, BoneTag::Pelvis)).length(), 1e-5f);
    const Pose unaligned = bindPose(sa);
    for (const auto& [root, end] : {std::pair{BoneTag::LeftShoulder, BoneTag::LeftHand},
                                    std::pair{BoneTag::RightShoulder, BoneTag::RightHand}}) {
        // Normalizing leaves only directions, so arms of different length can still match. A dot
        // product under 0.7 means more than about 45 degrees apart, one over 0.999 less than about
        // 2.6 degrees.
        const QVector3D wanted = (at(vc, reference, end) - at(vc, reference, root)).normalized();
        const QVector3D before = (at(sa, unaligned, end) - at(sa, unaligned, root)).normalized();
        const QVector3D after = (at(sa, aligned, end) - at(sa, aligned, root)).normalized();
        EXPECT_LT(QVector3D::dotProduct(before, wanted), 0.7f); // the arms start well apart
        // Only the part across the swing axis is matched; the bodies lean a little differently.
        EXPECT_GT(QVector3D::dotProduct(after, wanted), 0.999f);
    }
}

// Every demo clip drives every tracked bone of both characters, and moves the body between its
// start and a quarter of its length.
TEST(DemoModels, DemoClipsDriveBothCharacters)
{
    const struct {
        DemoGame game;
        const char* package;
    } packages[] = {{DemoGame::ViceCity, "demo_ped.ifp"}, {DemoGame::SanAndreas, "demo_sa_ped.ifp"}};
    for (const auto& p : packages) {
        for (const AssetBlock& block : splitPackage(entryData(entries(p.game), p.package)).blocks) {
            const AnimationClip clip = readClip(block.data);
            for (const Character& c : Characters) {
                const Model m = character(p.game, c.entry);
                const std::string what = std::string(p.package) + " " + block.name.toStdString() + " on " + c.entry;
                int matches = 0;
                // This call gives the starting positions and also counts the tracks that found a
                // bone. The count must equal the number of tracks, so a single track without a
                // bone in the model fails.
                const QList<QVector3D> rest = posedPositions(m, m.geometries[0], evaluatePose(m, clip, 0.0f, &matches));
                EXPECT_EQ(matches, clip.tracks.size()) << what;
                // Both sets of positions come from the same clip, so the distance measures the
                // animation itself and not the step from the bind pose into the clip.
                const QList<QVector3D> posed =
                    posedPositions(m, m.geometries[0], evaluatePose(m, clip, clip.duration / 4));
                ASSERT_EQ(posed.size(), rest.size());
                float moved = 0.0f;
                for (qsizetype v = 0; v < posed.size(); ++v)
                    moved = std::max(moved, (posed[v] - rest[v]).length());
                // The vertex that moves farthest is judged. The lower bound catches a clip that
                // leaves the body still, the upper one vertices thrown far away from it.
                EXPECT_GT(moved, 0.02f) << what;
                EXPECT_LT(moved, 1.5f) << what;
            }
        }
    }
}

TEST(DemoModels, CarIsLaidOutAsTheGamesCarsAreWithItsOwnDictionary)
{
    for (const DemoGame game : Games) {
        const QByteArray bytes = entryData(entries(game), "demo_car.dff");
        EXPECT_EQ(stampOf(bytes), game == DemoGame::ViceCity ? vcVersionStamp : saVersionStamp);
        const QList<Model> variants = readModelVariants(bytes);
        // One file holds two models, the car and its simpler car_lod, told apart by the names of
        // their root frames.
        ASSERT_EQ(variants.size(), 2);
        EXPECT_EQ(variants[0].frames[0].name, "car");
        EXPECT_EQ(variants[1].frames[0].name, "car_lod");
        EXPECT_EQ(variants[1].geometries.size(), 1);
        const Model& car = variants[0];
        EXPECT_TRUE(car.boneFrames.isEmpty());

        QStringList parts, hidden;
        // Parts are numbered by atomic, and defaultShownParts is indexed the same way.
        for (qsizetype a = 0; a < car.atomics.size(); ++a) {
            parts.append(partName(car, a));
            if (!defaultShownParts(car)[a])
                hidden.append(parts.last());
        }
        // The order matters as well as the names: the checks below use index 2 for the wheel and 4
        // and 6 for the damaged panels, each right after its intact twin.
        EXPECT_EQ(parts, QStringList({"chassis_hi", "chassis_vlo", "wheel", "bonnet_hi_ok", "bonnet_hi_dam",
                                      "bump_front_hi_ok", "bump_front_hi_dam"}));
        // Seven parts less these three leave the body, the wheel and two panels. With the wheel
        // drawn four times that makes the seven meshes expected of the scene.
        EXPECT_EQ(hidden, QStringList({"chassis_vlo", "bonnet_hi_dam", "bump_front_hi_dam"}));
        // Each damaged panel shares its intact twin's dummy.
        for (const qsizetype damaged : {4, 6})
            EXPECT_EQ(car.frames[car.atomics[damaged].frameIndex].parent, car.frames[car.atomics[damaged - 1].frameIndex].parent);

        // The one wheel hangs under the front right dummy; the session draws it at all four hubs,
        // each drum centred on its hub beside the body.
        const qsizetype wheel = wheelAtomic(car);
        ASSERT_EQ(wheel, 2);
        EXPECT_EQ(car.frames[car.frames[car.atomics[wheel].frameIndex].parent].name, "wheel_rf_dummy");
        ModelSession session;
        session.setVariants({car});
        const Scene scene = session.scene();
        ASSERT_EQ(scene.meshes.size(), 4 + 3); // the wheels, the body and the two intact panels
        QList<QVector3D> hubs;
        // The body's mesh comes first and the panels last, so the four in between are the wheels.
        for (const SceneMesh& mesh : scene.meshes.mid(1, 4)) {
            // The bounds start inside out, so the first vertex replaces both. The middle of the
            // finished box is the drum's centre.
            QVector3D low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
            for (const QVector3D& p : mesh.positions) {
                low = QVector3D(std::min(low.x(), p.x()), std::min(low.y(), p.y()), std::min(low.z(), p.z()));
                high = QVector3D(std::max(high.x(), p.x()), std::max(high.y(), p.y()), std::max(high.z(), p.z()));
            }
            hubs.append((low + high) / 2);
        }
        // Compared index by index, so the order is part of the check: the pair at positive y
        // first, and positive x before negative in each pair.
        const QList<QVector3D> expected = {{0.85f, 1.35f, 0.36f}, {-0.85f, 1.35f, 0.36f}, {0.85f, -1.35f, 0.36f},
                                           {-0.85f, -1.35f, 0.36f}};
        ASSERT_EQ(hubs.size(), expected.size());
        for (qsizetype w = 0; w < hubs.size(); ++w)
            EXPECT_LT((hubs[w] - expected[w]).length(), 1e-4f) << w;

        // Its dictionary, named after it, holds every texture its materials use.
        const BlockList dictionary = splitPackage(entryData(entries(game), "demo_car.txd"));
        QStringList textures;
        for (const AssetBlock& block : dictionary.blocks)
            textures.append(block.name);
        for (const QString& name : modelTextureNames(car))
            EXPECT_TRUE(textures.contains(name)) << name.toStdString();
        // The count also keeps the loop above from passing on an empty list of names.
        EXPECT_EQ(modelTextureNames(car).size(), 2);
    }
}

TEST(DemoModels, BarrelIsAStaticObjectAndExportsAsObj)
{
    for (const DemoGame game : Games) {
        const QByteArray bytes = entryData(entries(game), "demo_barrel.dff");
        // The Vice City one has the older stamp whose geometry carries surface properties.
        EXPECT_EQ(stampOf(bytes), game == DemoGame::ViceCity ? 0x0C02FFFFu : saVersionStamp);
        const Model barrel = readModelVariants(bytes).first();
        EXPECT_EQ(barrel.frames.size(), 1);
        EXPECT_TRUE(barrel.boneFrames.isEmpty());
        ASSERT_EQ(barrel.geometries.size(), 1);
        const Geometry& g = barrel.geometries[0];
        EXPECT_TRUE(g.skinVertices.isEmpty());
        EXPECT_TRUE(g.inverseBindMatrices.isEmpty());
        // The barrel stands on its origin: no vertex lies below z = 0, and the distance from the Z
        // axis is bounded in every direction by the hypotenuse of x and y.
        for (const QVector3D& p : g.positions) {
            EXPECT_GE(p.z(), 0.0f);
            EXPECT_LE(p.z(), 0.9f);
            EXPECT_LT(std::hypot(p.x(), p.y()), 0.36f);
        }
        // One line for each vertex and each triangle, and nothing else. The text ends in a line
        // break, so split gives an empty last piece: 3 vertices and 1 triangle make 5 pieces, with
        // the last face at size - 2.
        const QList<QByteArray> lines = exportObj(barrel, bindPose(barrel)).split('\n');
        EXPECT_EQ(lines.size(), g.positions.size() + g.triangles.size() + 1); // and the last line's end
        EXPECT_TRUE(lines.first().startsWith("v "));
        EXPECT_TRUE(lines[lines.size() - 2].startsWith("f "));
    }
}

} // namespace
