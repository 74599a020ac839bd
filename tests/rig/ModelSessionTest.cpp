#include "rig/ModelSession.h"

#include "preview/PreviewModels.h"
#include "rig/Alignment.h"
#include "support/ErrorMessage.h"

#include <gtest/gtest.h>

namespace {

const std::string Unrigged = "Choose two skinned humanoid models";

// A clip that lifts the pelvis (tag 1) by time metres and turns it.
AnimationClip lifting(float duration)
{
    AnimationTrack pelvis;
    pelvis.boneId = BoneTag::Pelvis;
    pelvis.hasTranslation = true;
    pelvis.keys = {Keyframe{0.0f, QQuaternion(), QVector3D(0, 0, 1)},
                   Keyframe{duration, QQuaternion::fromAxisAndAngle(0, 0, 1, 30), QVector3D(0, 0, 1 + duration)}};
    AnimationClip clip;
    clip.tracks = {pelvis};
    clip.duration = duration;
    return clip;
}

// The humanoid with both foot frames moved to offset below their hips.
Model withFeetAt(float drop, int leftTag = BoneTag::LeftFoot, int rightTag = BoneTag::RightFoot)
{
    Model model = humanoidModel();
    for (Frame& frame : model.frames)
        if (frame.boneId == BoneTag::LeftFoot || frame.boneId == BoneTag::RightFoot) {
            frame.boneId = frame.boneId == BoneTag::LeftFoot ? leftTag : rightTag;
            frame.matrix = translation(QVector3D(0, 0, drop));
        }
    return model;
}

Pose aligned(const ModelSession& s, const AlignmentSettings& a)
{
    return alignToReference(s.model(), s.reference(), a.armsAngle, a.legsAngle, a.automatic, a.matchHeight);
}

TEST(ModelSession, ThePoseFollowsEveryChangeOfWhatItDependsOn)
{
    const Model small = humanoidModel(0.5f);
    const Model tall = humanoidModel(1.2f);
    const Model reference = humanoidModel(0.8f);
    const AnimationClip walk = lifting(1.0f);
    const AnimationClip jump = lifting(2.0f);

    ModelSession s;
    s.setVariants({small, tall});
    ASSERT_EQ(s.shownVariant(), 0);
    s.setClip(walk);
    s.setTime(0.25f);
    EXPECT_EQ(s.currentPose(), evaluatePose(small, walk, 0.25f));
    s.setTime(0.75f);
    EXPECT_EQ(s.currentPose(), evaluatePose(small, walk, 0.75f));
    // Another clip starts from its beginning.
    s.setClip(jump);
    EXPECT_EQ(s.time(), 0.0f);
    EXPECT_EQ(s.currentPose(), evaluatePose(small, jump, 0.0f));
    s.setTime(1.5f);
    // Another variant plays the same clip at the same time.
    s.showVariant(1);
    EXPECT_EQ(s.currentPose(), evaluatePose(tall, jump, 1.5f));
    s.showVariant(2); // no such variant: nothing changes
    EXPECT_EQ(s.shownVariant(), 1);

    // With a reference the aligned pose is shown; time does not move it.
    s.setReference(reference);
    EXPECT_EQ(s.currentPose(), aligned(s, AlignmentSettings()));
    const Pose still = s.currentPose();
    s.setTime(0.5f);
    EXPECT_EQ(s.currentPose(), still);
    const AlignmentSettings turned{12.0f, -5.0f, false, true};
    s.setAlignment(turned);
    EXPECT_EQ(s.currentPose(), aligned(s, turned));
    EXPECT_NE(s.currentPose(), still);

    // Cleared, the clip's pose at the current time is back, and the height match is off.
    s.clearReference();
    EXPECT_FALSE(s.hasReference());
    EXPECT_FALSE(s.alignment().matchHeight);
    EXPECT_EQ(s.currentPose(), evaluatePose(tall, jump, 0.5f));

    // A variant shown drops the reference; a new set of variants shows its first.
    s.setReference(reference);
    s.showVariant(0);
    EXPECT_FALSE(s.hasReference());
    s.setVariants({tall});
    EXPECT_EQ(s.shownVariant(), 0);
    EXPECT_EQ(s.currentPose(), evaluatePose(tall, jump, 0.5f));
}

TEST(ModelSession, AChangeThatCannotBeAlignedIsRefusedAndChangesNothing)
{
    ModelSession s;
    EXPECT_EQ(messageOf([&] { s.setReference(humanoidModel()); }), Unrigged) << "no model shown";
    s.setVariants({humanoidModel()});
    EXPECT_EQ(messageOf([&] { s.setReference(triangleModel({{QVector3D(), QVector3D(1, 0, 0), QVector3D(0, 0, 1)}})); }),
              Unrigged);
    Model meshless = humanoidModel();
    meshless.geometries.clear();
    EXPECT_EQ(messageOf([&] { s.setReference(meshless); }), Unrigged);
    EXPECT_FALSE(s.hasReference());

    // Without a reference the settings are kept for the next one.
    s.setAlignment({10.0f, 0.0f, true, true});
    EXPECT_EQ(s.alignment().armsAngle, 10.0f);

    // A reference that aligns sets the settings back to their defaults.
    const Model handstand = withFeetAt(1.5f); // feet above the neck: aligns, but has no height
    s.setReference(handstand);
    EXPECT_EQ(s.alignment().armsAngle, 0.0f);
    EXPECT_FALSE(s.alignment().matchHeight);
    s.setAlignment({20.0f, 5.0f, true, false});
    const Pose before = s.currentPose();

    const auto unchanged = [&](const char* what) {
        EXPECT_TRUE(s.hasReference()) << what;
        EXPECT_EQ(s.reference().frames.size(), handstand.frames.size()) << what;
        EXPECT_EQ(s.alignment().armsAngle, 20.0f) << what;
        EXPECT_EQ(s.alignment().legsAngle, 5.0f) << what;
        EXPECT_FALSE(s.alignment().matchHeight) << what;
        EXPECT_EQ(s.currentPose(), before) << what;
    };
    EXPECT_EQ(messageOf([&] { s.setAlignment({20.0f, 5.0f, true, true}); }), "Cannot measure neck-to-foot height");
    unchanged("height match");
    EXPECT_EQ(messageOf([&] { s.setReference(withFeetAt(-0.9f, 44, 54)); }),
              "Alignment needs two humanoid DFFs with tagged shoulders, hands, hips and feet");
    unchanged("footless reference");
    EXPECT_EQ(messageOf([&] { s.setReference(meshless); }), Unrigged);
    unchanged("meshless reference");
}

TEST(ModelSession, TheSceneHoldsThePosedMeshesBonesReferenceAndTheBindPoseFrame)
{
    const Model model = humanoidModel();
    ModelSession s;
    s.setVariants({model});
    s.setClip(lifting(1.0f));
    s.setTime(1.0f);
    const Scene moving = s.scene();
    ASSERT_EQ(moving.meshes.size(), 1);
    EXPECT_EQ(moving.meshes[0].positions, posedPositions(model, model.geometries[0], s.currentPose()));
    EXPECT_TRUE(moving.reference.isEmpty());
    EXPECT_EQ(moving.bones.size(), model.frames.size() - 1); // every frame but the root
    // The clip moves the pelvis, not the root: the camera stays on the body's axes.
    EXPECT_FALSE(moving.followsRoot);
    // Framed at the bind pose: the triangle from height 0.5 to 1.9, not the lifted one.
    EXPECT_NEAR(moving.framedLow.z(), 0.5f, 1e-5);
    EXPECT_NEAR(moving.framedHigh.z(), 1.9f, 1e-5);

    s.setReference(humanoidModel(2.0f));
    const Scene referenced = s.scene();
    ASSERT_EQ(referenced.reference.size(), 1);
    EXPECT_EQ(referenced.reference[0].positions,
              posedPositions(s.reference(), s.reference().geometries[0], bindPose(s.reference())));
    // The reference reaches to 3.8.
    EXPECT_NEAR(referenced.framedHigh.z(), 3.8f, 1e-4);
}

// A stride: the root (tag 0) goes 2 forward along Y and rises 0.1 over the clip, turning a
// little; the pelvis swings under it.
AnimationClip striding()
{
    AnimationTrack root;
    root.name = QStringLiteral("Root");
    root.boneId = BoneTag::Root;
    root.hasTranslation = true;
    root.keys = {Keyframe{0.0f, QQuaternion(), QVector3D(0.5f, 0, 0)},
                 Keyframe{1.0f, QQuaternion::fromAxisAndAngle(0, 0, 1, 20), QVector3D(0.5f, 2, 0.1f)}};
    AnimationTrack pelvis;
    pelvis.boneId = BoneTag::Pelvis;
    pelvis.keys = {Keyframe{0.0f, QQuaternion(), QVector3D()},
                   Keyframe{1.0f, QQuaternion::fromAxisAndAngle(1, 0, 0, 30), QVector3D()}};
    AnimationClip clip;
    clip.tracks = {root, pelvis};
    clip.duration = 1.0f;
    return clip;
}

TEST(ModelSession, WithoutRootMotionAMovingRootStaysOnTheSpotAcrossTheFloor)
{
    // A frame beside the skeleton, not under the root, which nothing moves.
    Model model = humanoidModel();
    model.frames.append(frame(QStringLiteral("prop"), -1, -1, QVector3D(3, 0, 0)));
    const int prop = int(model.frames.size()) - 1;
    const AnimationClip stride = striding();
    ModelSession s;
    s.setVariants({model});
    s.setClip(stride);
    ASSERT_TRUE(s.movesRoot());
    EXPECT_TRUE(s.rootMotion());
    s.setTime(0.5f);
    EXPECT_EQ(s.currentPose(), evaluatePose(model, stride, 0.5f));
    EXPECT_NEAR(s.scene().rootPosition.y(), 1.0f, 1e-5); // the camera rides along

    s.setRootMotion(false);
    const QVector3D start = evaluatePose(model, stride, 0.0f)[0].column(3).toVector3D();
    for (const float time : {0.0f, 0.25f, 0.5f, 1.0f}) {
        SCOPED_TRACE(time);
        s.setTime(time);
        const Pose moving = evaluatePose(model, stride, time);
        const Pose& kept = s.currentPose();
        const QVector3D root = kept[0].column(3).toVector3D();
        // Held where the clip starts it across the floor, still rising with the clip.
        EXPECT_NEAR(root.x(), start.x(), 1e-5);
        EXPECT_NEAR(root.y(), start.y(), 1e-5);
        EXPECT_NEAR(root.z(), moving[0].column(3).z(), 1e-6);
        // The body moves with its root, unchanged in shape; the prop stays.
        const QVector3D back = root - moving[0].column(3).toVector3D();
        for (int i = 0; i < prop; ++i)
            for (int column = 0; column < 4; ++column)
                EXPECT_LT(((kept[i] - translation(back) * moving[i]).column(column)).length(), 1e-5) << i;
        EXPECT_EQ(kept[prop], moving[prop]);
        // The mesh follows the pose, the camera stands where the root started.
        EXPECT_EQ(s.scene().meshes[0].positions, posedPositions(model, model.geometries[0], kept));
        EXPECT_TRUE(s.scene().followsRoot);
        EXPECT_LT((s.scene().rootPosition - start).length(), 1e-5);
    }

    s.setRootMotion(true);
    EXPECT_EQ(s.currentPose(), evaluatePose(model, stride, 1.0f));

    // A clip that leaves the root where it is has no root motion to take away.
    s.setRootMotion(false);
    s.setClip(lifting(1.0f));
    s.setTime(0.5f);
    EXPECT_FALSE(s.movesRoot());
    EXPECT_EQ(s.currentPose(), evaluatePose(model, lifting(1.0f), 0.5f));
}

} // namespace
