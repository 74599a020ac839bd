#include "samples/DemoAssets.h"

#include "animations/AnimationClip.h"
#include "archive/Package.h"
#include "models/Model.h"
#include "models/Pose.h"

#include "DemoEntries.h"
#include "support/Samples.h"

#include <gtest/gtest.h>

#include <cmath>

// The demo clips, played on the demo characters and on the games' own peds, stand the body up
// along z with the arms by its sides and the limbs bent no further than a body bends: the
// characters share the games' bone axes, so a clip made for one plays on the other.
namespace {

const QList<ImgEntry>& entries(DemoGame game)
{
    static const QList<ImgEntry> vc = demoEntries(DemoGame::ViceCity);
    static const QList<ImgEntry> sa = demoEntries(DemoGame::SanAndreas);
    return game == DemoGame::ViceCity ? vc : sa;
}

const char* packageOf(DemoGame game)
{
    return game == DemoGame::ViceCity ? "demo_ped.ifp" : "demo_sa_ped.ifp";
}

QVector3D joint(const Model& m, const Pose& pose, int tag)
{
    return pose[findFrameByTag(m, tag)].column(3).toVector3D();
}

float degreesBetween(const QVector3D& a, const QVector3D& b)
{
    const float c = QVector3D::dotProduct(a.normalized(), b.normalized());
    return std::acos(std::clamp(c, -1.0f, 1.0f)) * 180.0f / float(M_PI);
}

// The body as `kelvane dff obj --clip … --time T` writes it, measured in model space.
void expectStandingBody(const Model& m, const AnimationClip& clip, float time, int wavingShoulder)
{
    SCOPED_TRACE(testing::Message() << "at " << time << " s");
    int matches = 0;
    const Pose pose = evaluatePose(m, clip, time, &matches);
    EXPECT_EQ(matches, clip.tracks.size());
    QVector3D low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (const QVector3D& v : posedPositions(m, m.geometries[0], pose)) {
        low = QVector3D(std::min(low.x(), v.x()), std::min(low.y(), v.y()), std::min(low.z(), v.z()));
        high = QVector3D(std::max(high.x(), v.x()), std::max(high.y(), v.y()), std::max(high.z(), v.z()));
    }
    const QVector3D size = high - low;
    EXPECT_GT(size.z(), 1.6f);
    EXPECT_LT(size.z(), 2.0f);
    EXPECT_LT(size.x(), 0.85f); // arms by the sides: a body with arms held out is about 2 m across
    EXPECT_LT(size.y(), 0.75f * size.z()); // a running stride is long, but not as long as the body

    const QVector3D up(0, 0, 1);
    const QVector3D pelvis = joint(m, pose, BoneTag::Pelvis);
    EXPECT_LT(degreesBetween(joint(m, pose, BoneTag::Neck) - pelvis, up), 20.0f);
    for (const auto& [shoulder, elbow, hand] :
         {std::array{BoneTag::LeftShoulder, BoneTag::LeftElbow, BoneTag::LeftHand},
          std::array{BoneTag::RightShoulder, BoneTag::RightElbow, BoneTag::RightHand}}) {
        SCOPED_TRACE(testing::Message() << "arm " << shoulder);
        if (shoulder == wavingShoulder)
            continue;
        const QVector3D s = joint(m, pose, shoulder), e = joint(m, pose, elbow), h = joint(m, pose, hand);
        EXPECT_LT(degreesBetween(e - s, -up), 40.0f); // hanging, swinging a little
        EXPECT_LT(degreesBetween(h - e, e - s), 60.0f);
        EXPECT_LT(std::hypot(h.x() - pelvis.x(), h.y() - pelvis.y()), 0.45f);
    }
    for (const auto& [hip, knee, foot] : {std::array{BoneTag::LeftHip, BoneTag::LeftKnee, BoneTag::LeftFoot},
                                          std::array{BoneTag::RightHip, BoneTag::RightKnee, BoneTag::RightFoot}}) {
        SCOPED_TRACE(testing::Message() << "leg " << hip);
        const QVector3D a = joint(m, pose, hip), k = joint(m, pose, knee), f = joint(m, pose, foot);
        EXPECT_LT(degreesBetween(k - a, -up), 45.0f);
        EXPECT_LT(degreesBetween(f - k, k - a), 70.0f);
        EXPECT_LT(f.z(), pelvis.z() - 0.6f);
    }
}

void expectEveryClipStandsItUp(const Model& m, DemoGame game)
{
    const BlockList package = splitPackage(entryData(entries(game), packageOf(game)));
    ASSERT_FALSE(package.blocks.isEmpty());
    for (const AssetBlock& block : package.blocks) {
        SCOPED_TRACE(block.name.toStdString());
        const AnimationClip clip = readClip(block.data);
        ASSERT_GT(clip.duration, 0.0f);
        // Like the games' clips, the first track moves the root, so the view follows it.
        ASSERT_FALSE(clip.tracks.isEmpty());
        EXPECT_EQ(clip.tracks[0].boneId, BoneTag::Root);
        EXPECT_TRUE(clip.tracks[0].hasTranslation);
        // The wave lifts the right arm; every other arm hangs.
        const int waving = block.name == "wave_hello" ? BoneTag::RightShoulder : -1;
        for (const float share : {0.0f, 0.25f, 0.5f, 0.75f})
            expectStandingBody(m, clip, share * clip.duration, waving);
    }
}

TEST(DemoClipsOnPeds, StandTheDemoCharactersUp)
{
    for (const auto& [game, entry] : {std::pair{DemoGame::ViceCity, "demo_vc_ped.dff"},
                                      std::pair{DemoGame::SanAndreas, "demo_sa_ped.dff"}}) {
        SCOPED_TRACE(entry);
        expectEveryClipStandsItUp(readModel(entryData(entries(game), entry)), game);
    }
}

TEST(DemoClipsOnPeds, StandTheGamesOwnPedsUp)
{
    for (const auto& [game, file] :
         {std::pair{DemoGame::ViceCity, "ics_player3.dff"}, std::pair{DemoGame::SanAndreas, "rwparser_wuzimu.dff"}}) {
        SCOPED_TRACE(file);
        const QByteArray bytes = sampleBytes(file);
        if (bytes.isEmpty())
            GTEST_SKIP() << "samples folder absent: " << KLVN_SAMPLES_DIR;
        expectEveryClipStandsItUp(readModel(bytes), game);
    }
}

// The characters are stored lying as the games' peds are: in the bind pose the head is along
// +y, and the spine's bones run along their own x axis.
TEST(DemoClipsOnPeds, CharactersLieInTheFileAsTheGamesPedsDo)
{
    struct Ped {
        QByteArray bytes;
        const char* what;
    };
    QList<Ped> peds = {{entryData(entries(DemoGame::ViceCity), "demo_vc_ped.dff"), "demo_vc_ped.dff"},
                       {entryData(entries(DemoGame::ViceCity), "demo_sa_ped.dff"), "demo_sa_ped.dff"}};
    for (const char* file : {"ics_player3.dff", "rwparser_wuzimu.dff"})
        if (const QByteArray bytes = sampleBytes(file); !bytes.isEmpty())
            peds.append({bytes, file});
    for (const Ped& ped : peds) {
        SCOPED_TRACE(ped.what);
        const Model m = readModel(ped.bytes);
        const Pose bind = bindPose(m);
        const QVector3D spine = joint(m, bind, BoneTag::Neck) - joint(m, bind, BoneTag::Pelvis);
        EXPECT_LT(degreesBetween(spine, QVector3D(0, 1, 0)), 20.0f);
        const QMatrix4x4& pelvis = bind[findFrameByTag(m, BoneTag::Pelvis)];
        EXPECT_LT(degreesBetween(pelvis.column(0).toVector3D(), QVector3D(0, 1, 0)), 10.0f);
        EXPECT_LT(degreesBetween(pelvis.column(1).toVector3D(), QVector3D(0, 0, 1)), 10.0f);
        const QMatrix4x4& thigh = bind[findFrameByTag(m, BoneTag::LeftHip)];
        const QVector3D knee = joint(m, bind, BoneTag::LeftKnee) - joint(m, bind, BoneTag::LeftHip);
        EXPECT_LT(degreesBetween(thigh.column(0).toVector3D(), knee), 5.0f);
        EXPECT_GT(joint(m, bind, BoneTag::LeftHip).x(), joint(m, bind, BoneTag::RightHip).x());
    }
}

} // namespace
