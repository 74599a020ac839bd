/*
 * Checks the two generated animation packages, one per game, as a reader sees them: each is taken
 * from its archive entries, split into blocks and decoded into clips. The first test fixes the
 * format tag, clip names and the joints every clip drives. The second plays both walks on their
 * own characters and compares limb directions, then the raw keys. Clip order inside the packages
 * matters, since names are compared as a list and the walk is picked as the first block.
 */
#include "samples/DemoAssets.h"

#include "animations/AnimationClip.h"
#include "archive/Package.h"
#include "models/Model.h"
#include "models/Pose.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// A missing entry gives empty bytes, which then fail the tag check or the parsing that follows.
QByteArray entryBytes(DemoGame game, const QString& name)
{
    for (const ImgEntry& entry : demoEntries(game))
        if (entry.name == name)
            return entry.data;
    return {};
}

// The demo characters are posed by bone tag, so every clip must drive the standard joints.
TEST(DemoAnimations, BothPackagesHoldHumanoidClipsRootAndPelvisFirst)
{
    const struct {
        DemoGame game;
        const char* entry;
        const char* tag;
        QStringList clips;
    } packages[] = {
        {DemoGame::ViceCity, "demo_ped.ifp", "ANPK", {"walk_civi", "idle_stance", "wave_hello"}},
        {DemoGame::SanAndreas, "demo_sa_ped.ifp", "ANP3", {"walk_player", "run_player", "idle_stance"}},
    };
    const QSet<int> standardTags = {1, 4, 22, 24, 32, 34, 41, 43, 51, 53};
    for (const auto& p : packages) {
        const QByteArray bytes = entryBytes(p.game, p.entry);
        ASSERT_TRUE(bytes.startsWith(p.tag)) << p.entry;
        // The flag sits at 68: tag and size (8), package name (24), animation count (4), animation
        // name (24), object count and key size (8).
        if (p.game == DemoGame::SanAndreas) {
            // Compressed: the first animation's flag after its name, object count and key size.
            EXPECT_EQ(bytes.mid(8 + 24 + 4 + 24 + 8, 4), QByteArray("\x01\0\0\0", 4));
        }
        const BlockList list = splitPackage(bytes);
        QStringList names;
        for (const AssetBlock& block : list.blocks) {
            names.append(block.name);
            const AnimationClip clip = readClip(block.data);
            EXPECT_EQ(clip.skippedEndpointKeys, 0);
            EXPECT_GT(clip.duration, 0.4f);
            ASSERT_GE(clip.tracks.size(), 2);
            EXPECT_EQ(clip.tracks[0].name, "Root");
            EXPECT_EQ(clip.tracks[0].boneId, 0);
            EXPECT_TRUE(clip.tracks[0].hasTranslation);
            EXPECT_EQ(clip.tracks[1].name, "Pelvis");
            EXPECT_EQ(clip.tracks[1].boneId, 1);
            QSet<int> tags;
            for (const AnimationTrack& track : clip.tracks) {
                tags.insert(track.boneId);
                EXPECT_GE(track.keys.size(), 2);
            }
            // This asks for a superset: a clip may drive more bones than these ten, but must not
            // lack one.
            EXPECT_TRUE(tags.contains(standardTags)) << p.entry << " " << block.name.toStdString();
        }
        EXPECT_EQ(names, p.clips) << p.entry;
        EXPECT_LE(list.name.size(), 19);
    }
}

// The walk cycles of both games, each on its own game's demo character, swing the limbs the same
// way at every key, up to ANP3's 1/4096 steps: the compressed encoder keeps what the float one does.
TEST(DemoAnimations, CompressedWalkMatchesTheFloatWalk)
{
    // Block 0 is walk_civi in one package and walk_player in the other. Reordering the clips would
    // compare different motions.
    const AnimationClip vc = readClip(splitPackage(entryBytes(DemoGame::ViceCity, "demo_ped.ifp")).blocks[0].data);
    const AnimationClip sa = readClip(splitPackage(entryBytes(DemoGame::SanAndreas, "demo_sa_ped.ifp")).blocks[0].data);
    const Model vcPed = readModel(entryBytes(DemoGame::ViceCity, "demo_vc_ped.dff"));
    const Model saPed = readModel(entryBytes(DemoGame::SanAndreas, "demo_sa_ped.dff"));
    ASSERT_EQ(vc.tracks.size(), sa.tracks.size());
    ASSERT_FALSE(vc.tracks[0].keys.isEmpty());
    // Column 3 of a pose matrix is the joint's position. Normalizing drops the limb's length, so
    // characters of different proportions can still be compared.
    const auto limb = [](const Model& m, const Pose& pose, int from, int to) {
        return (pose[findFrameByTag(m, to)].column(3) - pose[findFrameByTag(m, from)].column(3)).toVector3D().normalized();
    };
    for (const Keyframe& key : vc.tracks[0].keys) {
        const Pose a = evaluatePose(vcPed, vc, key.time);
        const Pose b = evaluatePose(saPed, sa, key.time);
        // A dot product of 0.998 allows about 3.6 degrees between the two limbs.
        for (const auto& [from, to] : {std::pair{BoneTag::LeftHip, BoneTag::LeftKnee},
                                       std::pair{BoneTag::RightKnee, BoneTag::RightFoot},
                                       std::pair{BoneTag::LeftShoulder, BoneTag::LeftElbow},
                                       std::pair{BoneTag::RightShoulder, BoneTag::RightElbow}})
            EXPECT_GT(QVector3D::dotProduct(limb(vcPed, a, from, to), limb(saPed, b, from, to)), 0.998f)
                << key.time << " s, " << from << " to " << to;
    }
    for (qsizetype t = 0; t < vc.tracks.size(); ++t) {
        // Tracks are paired by position, and equal key counts must be settled before the loop
        // indexes both lists with the same k.
        ASSERT_EQ(vc.tracks[t].keys.size(), sa.tracks[t].keys.size());
        for (qsizetype k = 0; k < vc.tracks[t].keys.size(); ++k) {
            EXPECT_NEAR(vc.tracks[t].keys[k].time, sa.tracks[t].keys[k].time, 1e-6);
            EXPECT_NEAR((vc.tracks[t].keys[k].translation - sa.tracks[t].keys[k].translation).length(), 0.0f, 1e-3);
        }
    }
}

} // namespace
