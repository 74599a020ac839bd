#include "models/Model.h"
#include "models/Pose.h"

#include "archive/Package.h"
#include "support/Samples.h"
#include "support/IfpFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// bindPose[boneFrames[j]] * inverseBindMatrices[j] for every skin bone j of the first geometry.
QList<QMatrix4x4> bindProducts(const Model& m)
{
    const Pose bind = bindPose(m);
    QList<QMatrix4x4> out;
    for (qsizetype j = 0; j < m.geometries[0].inverseBindMatrices.size(); ++j)
        out.append(bind[m.boneFrames[j]] * m.geometries[0].inverseBindMatrices[j]);
    return out;
}

// The longest of the four column differences from the identity.
float offIdentity(const QMatrix4x4& m)
{
    float worst = 0.0f;
    for (int c = 0; c < 4; ++c)
        worst = std::max(worst, (m.column(c) - QMatrix4x4().column(c)).length());
    return worst;
}

bool finite(const QMatrix4x4& m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m.constData()[i]))
            return false;
    return true;
}

TEST(RealPosing, ViceCityPedBindsEveryWeightedBoneToItsFrame)
{
    const QByteArray bytes = sampleBytes("ics_player3.dff");
    if (bytes.isEmpty())
        GTEST_SKIP() << samplesAbsent();
    const Model m = readModel(bytes);
    ASSERT_EQ(m.geometries[0].inverseBindMatrices.size(), 24);
    QList<bool> weighted(24, false);
    for (const SkinVertex& v : m.geometries[0].skinVertices)
        for (int k = 0; k < 4; ++k)
            if (v.weights[k] != 0.0f)
                weighted[v.bones[k]] = true;
    const QList<QMatrix4x4> products = bindProducts(m);
    for (int j = 0; j < 24; ++j) {
        if (weighted[j])
            EXPECT_LT(offIdentity(products[j]), 0.015f) << "bone " << j;
    }
    // The Root bone carries no weight, and its stored matrix is not the inverse of its frame.
    EXPECT_FALSE(weighted[0]);
    EXPECT_NEAR(offIdentity(products[0]), 1.41f, 0.01f);
}

TEST(RealPosing, SanAndreasPedIsTurnedByOneRotationForEveryBone)
{
    const QByteArray bytes = sampleBytes("rwparser_wuzimu.dff");
    if (bytes.isEmpty())
        GTEST_SKIP() << samplesAbsent();
    const Model m = readModel(bytes);
    const QList<QMatrix4x4> products = bindProducts(m);
    ASSERT_EQ(products.size(), 32);
    const QMatrix4x4 turn = products[0];
    for (int j = 1; j < 32; ++j)
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(products[j].constData()[i], turn.constData()[i], 1e-6f) << "bone " << j;
    // A proper rotation without translation, and not the identity: the mesh shows turned.
    EXPECT_NEAR(turn.determinant(), 1.0, 1e-5);
    EXPECT_NEAR(turn.column(3).toVector3D().length(), 0.0f, 1e-5f);
    EXPECT_GT(offIdentity(turn), 1.0f);
}

TEST(RealPosing, CutsceneClipsPoseBothPeds)
{
    const QByteArray clips = sampleBytes("cr_cuts.img_nafta.ifp");
    const QByteArray vc = sampleBytes("ics_player3.dff");
    const QByteArray sa = sampleBytes("rwparser_wuzimu.dff");
    if (clips.isEmpty() || vc.isEmpty() || sa.isEmpty())
        GTEST_SKIP() << samplesAbsent();
    const BlockList package = splitPackage(clips);
    ASSERT_EQ(package.blocks.size(), 3);
    const struct {
        Model model;
        int matches;
    } peds[] = {{readModel(vc), 18}, {readModel(sa), 24}};
    for (const auto& ped : peds) {
        for (const AssetBlock& block : package.blocks) {
            const AnimationClip clip = readClip(block.data);
            for (const float time : {-1.0f, 0.0f, clip.duration / 3, clip.duration, clip.duration + 5}) {
                int matches = 0;
                const Pose pose = evaluatePose(ped.model, clip, time, &matches);
                EXPECT_EQ(matches, ped.matches) << block.name.toStdString();
                ASSERT_EQ(pose.size(), ped.model.frames.size());
                for (const QMatrix4x4& m : pose)
                    ASSERT_TRUE(finite(m)) << block.name.toStdString() << " at " << time;
                for (const QVector3D& p : posedPositions(ped.model, ped.model.geometries[0], pose))
                    ASSERT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z()));
            }
        }
    }
}

// A GTA III-layout package as Vice City modders use it: walk_civi's tracks with the GTA III ped's
// names, 48-byte ANIM bodies whose links (first child, next sibling) follow the track tree. On
// the Vice City ped only "Root" names a bone, the root bone (not the clump's root frame of that
// name), so the body moves as one: every other frame keeps its own local matrix and every
// vertex follows the root bone rigidly. Read as bone ids, the links put Swaist, Supperlegr and
// the rest on Pelvis, Spine and Spine1 and bend the body.
TEST(RealPosing, GtaThreeLayoutWalkMovesAViceCityPedAsOneBody)
{
    const QByteArray vc = sampleBytes("ics_player3.dff");
    if (vc.isEmpty())
        GTEST_SKIP() << "samples folder absent";
    const Model m = readModel(vc);
    const int rootBone = findFrameByTag(m, BoneTag::Root);
    ASSERT_GT(rootBone, 0);
    ASSERT_EQ(m.frames[0].name.compare(QStringLiteral("Root"), Qt::CaseInsensitive), 0);

    // name, first child, next sibling
    const struct {
        const char* name;
        int child, sibling;
    } tree[] = {
        {"Root", 1, -1},        {"Swaist", 2, -1},      {"Supperlegr", 3, 5},  {"Slowerlegr", 4, -1},
        {"Sfootr", -1, -1},     {"Supperlegl", 6, 8},   {"Slowerlegl", 7, -1}, {"Sfootl", -1, -1},
        {"Smid", 9, -1},        {"Supperarml", 10, 12}, {"Slowerarml", 11, -1}, {"Shandl", -1, -1},
        {"Supperarmr", 13, 15}, {"Slowerarmr", 14, -1}, {"Shandr", -1, -1},    {"Shead", -1, -1},
    };
    QList<AnpkObject> objects;
    for (int i = 0; i < int(std::size(tree)); ++i) {
        AnpkObject o;
        o.name = tree[i].name;
        o.links = std::pair(tree[i].child, tree[i].sibling);
        o.keyTag = i == 0 ? "KRT0" : "KR00";
        // Each track turns its bone by its own angle about its own axis, at 0 s and 1 s.
        const float half = 0.1f * float(i + 1);
        AnpkKey first;
        first.x = std::sin(half) * 0.6f, first.y = std::sin(half) * 0.8f, first.w = std::cos(half);
        first.tx = 0.25f, first.ty = -0.5f, first.tz = 1.0f;
        AnpkKey second = first;
        second.z = first.x, second.x = 0.0f, second.time = 1.0f;
        o.keys = {first, second};
        objects.append(o);
    }
    const BlockList package = splitPackage(anpkFile("ped", {{"walk_civi", dganBody(objects)}}));
    const AnimationClip clip = readClip(package.blocks[0].data);
    for (const AnimationTrack& track : clip.tracks)
        ASSERT_EQ(track.boneId, -1) << track.name.toStdString();

    const Pose bind = bindPose(m);
    const QList<QVector3D> rest = posedPositions(m, m.geometries[0], bind);
    for (const float time : {0.0f, 0.5f, 1.0f}) {
        int matches = 0;
        const Pose pose = evaluatePose(m, clip, time, &matches);
        EXPECT_EQ(matches, 1) << time;
        EXPECT_EQ(pose[0], m.frames[0].matrix);
        for (int i = 1; i < m.frames.size(); ++i) {
            if (i == rootBone)
                continue;
            const QMatrix4x4 expected = pose[m.frames[i].parent] * m.frames[i].matrix;
            for (int k = 0; k < 16; ++k)
                ASSERT_NEAR(pose[i].constData()[k], expected.constData()[k], 1e-5f) << "frame " << i;
        }
        // The root bone stands where the Root track puts it.
        const QVector3D rootAt = (pose[m.frames[rootBone].parent] * QVector4D(0.25f, -0.5f, 1.0f, 1.0f)).toVector3D();
        EXPECT_LT((pose[rootBone].column(3).toVector3D() - rootAt).length(), 1e-5f);
        const QMatrix4x4 body = pose[rootBone] * bind[rootBone].inverted();
        const QList<QVector3D> posed = posedPositions(m, m.geometries[0], pose);
        float worst = 0.0f;
        for (qsizetype v = 0; v < posed.size(); ++v)
            worst = std::max(worst, (posed[v] - body.map(rest[v])).length());
        EXPECT_LT(worst, 1e-4f) << time;
    }
}

} // namespace
