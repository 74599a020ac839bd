/*
 * Builds small skeletons from a list of tagged joints, bends or untags some of them, and checks
 * the body axes, the neck-to-foot height and the aligned pose worked out from them. A test edits
 * the joint list first; modelOf then turns it into frames with parent-relative offsets, and
 * bindPose gives the matrices that the functions under test read. Expected values come from the
 * joint coordinates by hand or from the reference's own bind pose. Failures are compared by their
 * exact message.
 */
#include "rig/Alignment.h"

#include "support/ErrorMessage.h"

#include <QMap>
#include <QQuaternion>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Joint {
    int tag;
    // The parent has to stand earlier in the list, because modelOf looks its frame up while
    // walking the joints in order.
    int parentTag; // -1: a root
    QVector3D at; // bind position in model space
};

// A stick humanoid facing -y with z up and its 3x arm and 4x leg towards +x; every frame keeps
// its parent's axes. Frame 0 (tag 0) may be given a placement that moves the whole body.
QList<Joint> stickFigure()
{
    return {
        {0, -1, {0, 0, 0}},           {1, 0, {0, 0, 1}},          {2, 1, {0, 0, 1.1f}},
        {4, 2, {0, 0, 1.5f}},          {32, 4, {0.2f, 0, 1.45f}},  {33, 32, {0.35f, 0, 1.2f}},
        {34, 33, {0.45f, 0, 0.95f}},   {22, 4, {-0.2f, 0, 1.45f}}, {23, 22, {-0.35f, 0, 1.2f}},
        {24, 23, {-0.45f, 0, 0.95f}},  {41, 1, {0.1f, 0, 0.95f}},  {42, 41, {0.1f, 0, 0.5f}},
        {43, 42, {0.1f, 0, 0.05f}},    {51, 1, {-0.1f, 0, 0.95f}}, {52, 51, {-0.1f, 0, 0.5f}},
        {53, 52, {-0.1f, 0, 0.05f}},
    };
}

// Appends one frame per joint in list order, so a frame's index equals its joint's index; the
// parent position read through joints[f.parent] depends on that. A parent tag not yet seen would
// come back from the map as 0 and hang the joint on the first frame.
Model modelOf(const QList<Joint>& joints, const QMatrix4x4& placement = QMatrix4x4())
{
    Model m;
    QMap<int, int> frameOfTag;
    for (const Joint& j : joints) {
        Frame f;
        f.boneId = j.tag;
        f.parent = j.parentTag < 0 ? -1 : frameOfTag.value(j.parentTag);
        const QVector3D parentAt = j.parentTag < 0 ? QVector3D() : joints[f.parent].at;
        // Joints are given in model space but frames are relative to the parent. Tag 33 at (0.35,
        // 0, 1.2) under tag 32 at (0.2, 0, 1.45) gets the offset (0.15, 0, -0.25).
        f.matrix.translate(j.at - parentAt);
        // Only a root takes the placement. The other frames inherit it through their parents, and
        // applying it again there would move them twice.
        if (j.parentTag < 0)
            f.matrix = placement * f.matrix;
        frameOfTag.insert(j.tag, int(m.frames.size()));
        m.frames.append(f);
    }
    return m;
}

// The change runs on the joints before the offsets are computed, so moving one joint leaves its
// children where they were in model space. An empty function counts as false and gives the plain
// figure.
Model figure(const std::function<void(QList<Joint>&)>& change = {})
{
    QList<Joint> joints = stickFigure();
    if (change)
        change(joints);
    return modelOf(joints);
}

// Gives a reference into the caller's list, so assigning to its position edits the figure. It
// throws for a tag that untag has already renumbered, so a move has to come before the untagging.
Joint& joint(QList<Joint>& joints, int tag)
{
    for (Joint& j : joints)
        if (j.tag == tag)
            return j;
    throw std::logic_error("no such joint");
}

// Takes a tag away by renumbering the frame to a tag nobody asks for.
void untag(QList<Joint>& joints, int tag)
{
    for (Joint& j : joints) {
        // Children follow the renumbering to keep the hierarchy: after tag 1 becomes 901, tags 2,
        // 41 and 51 name 901 as their parent. No position changes, only the tag can no longer be
        // found.
        if (j.parentTag == tag)
            j.parentTag = 900 + tag;
        if (j.tag == tag)
            j.tag = 900 + tag;
    }
}

// Reads the translation column of the frame's model-space matrix. The tag must be present in the
// model, as the index found is used without a check.
QVector3D positionOf(const Model& m, const Pose& pose, int tag)
{
    return pose[findFrameByTag(m, tag)].column(3).toVector3D();
}

void expectNear(const QVector3D& actual, const QVector3D& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.z(), expected.z(), tolerance);
}

void expectSamePose(const Pose& actual, const Pose& expected, float tolerance)
{
    // The loops index both poses by the first one's size, so a mismatch must stop here. The ASSERT
    // leaves this helper only; the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i)
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(actual[i].constData()[k], expected[i].constData()[k], tolerance) << "frame " << i << " entry " << k;
}

TEST(BodyFrame, LateralForwardUpAndPelvis)
{
    const Model m = figure();
    const QMatrix4x4 b = bodyFrame(m, bindPose(m), true);
    expectNear(b.column(0).toVector3D(), {1, 0, 0}); // from the 5x hip to the 4x hip
    expectNear(b.column(1).toVector3D(), {0, 1, 0}); // up x lateral
    expectNear(b.column(2).toVector3D(), {0, 0, 1});
    // The frame's origin is the pelvis, tag 1, which stands at height 1.
    expectNear(b.column(3).toVector3D(), {0, 0, 1});
    EXPECT_EQ(b.row(3), QVector4D(0, 0, 0, 1));
}

TEST(BodyFrame, UpRunsFromTheSpineOrElseFromThePelvis)
{
    // Moving tag 2 off the vertical makes the two possible up directions differ, so the forward
    // axis shows which one was used.
    const auto leaning = [](QList<Joint>& j) { joint(j, 2).at = {0, 0.4f, 1.1f}; };
    const Model withSpine = figure(leaning);
    const Model withoutSpine = figure([&](QList<Joint>& j) {
        leaning(j);
        untag(j, 2);
    });
    // Spine to neck is (0, 0, 1.5) - (0, 0.4, 1.1) = (0, -0.4, 0.4). Crossed with the lateral axis
    // (1, 0, 0) it gives (0, 0.4, 0.4), a forward axis tilted 45 degrees. From the pelvis, up is
    // (0, 0, 0.5) and forward stays (0, 1, 0).
    const QVector3D fromSpine = QVector3D::crossProduct({0, -0.4f, 0.4f}, {1, 0, 0}).normalized();
    const QVector3D fromPelvis = QVector3D::crossProduct({0, 0, 0.5f}, {1, 0, 0}).normalized();
    expectNear(bodyFrame(withSpine, bindPose(withSpine), true).column(1).toVector3D(), fromSpine);
    expectNear(bodyFrame(withoutSpine, bindPose(withoutSpine), true).column(1).toVector3D(), fromPelvis);
}

TEST(BodyFrame, WithOneHipMissingTheShouldersGiveTheLateralAxis)
{
    // The shoulders are shifted in opposite directions along y, so their line, (0.4, 0.2, 0),
    // differs from the hips' (0.2, 0, 0). Removing one hip is enough to make the pair unusable.
    const Model m = figure([](QList<Joint>& j) {
        joint(j, 32).at = {0.2f, 0.1f, 1.45f};
        joint(j, 22).at = {-0.2f, -0.1f, 1.45f};
        untag(j, 51);
    });
    const QMatrix4x4 b = bodyFrame(m, bindPose(m), true);
    expectNear(b.column(0).toVector3D(), QVector3D(0.4f, 0.2f, 0).normalized());
    expectNear(b.column(2).toVector3D(), {0, 0, 1});
}

TEST(BodyFrame, WhatCannotBeBuiltFailsOrGivesTheIdentity)
{
    const std::string message = "Cannot determine body orientation. Check pelvis, neck and hip tags.";
    // Each change takes away something the axes need. The last but one puts the neck at (0.7, 0,
    // 1.1), level with the spine at (0, 0, 1.1): up then runs along the lateral axis and their
    // cross product is zero, leaving no forward direction.
    const struct {
        const char* what;
        std::function<void(QList<Joint>&)> change;
    } cases[] = {
        {"no pelvis", [](QList<Joint>& j) { untag(j, 1); }},
        {"no neck", [](QList<Joint>& j) { untag(j, 4); }},
        {"no hips and one shoulder", [](QList<Joint>& j) { untag(j, 41), untag(j, 22); }},
        {"hips on one spot", [](QList<Joint>& j) { joint(j, 41).at = joint(j, 51).at; }},
        {"up along the lateral axis", [](QList<Joint>& j) { joint(j, 4).at = {0.7f, 0, 1.1f}; }},
        {"no tags at all", [](QList<Joint>& j) { for (int tag : {1, 2, 4, 22, 32, 41, 51}) untag(j, tag); }},
    };
    for (const auto& c : cases) {
        const Model m = figure(c.change);
        const Pose pose = bindPose(m);
        // The last argument picks how the same failure shows: true raises the message, false
        // returns the identity matrix.
        EXPECT_EQ(messageOf([&] { bodyFrame(m, pose, true); }), message) << c.what;
        EXPECT_EQ(bodyFrame(m, pose, false), QMatrix4x4()) << c.what;
    }
}

TEST(NeckToFootHeight, NeckAboveTheMeanOfTheFeetAlongTheBodyUp)
{
    // With one foot at 0.15 and the other at 0.05 the mean is 0.1, and the neck at 1.5 stands 1.4
    // above it. Using either foot alone would give 1.35 or 1.45.
    const Model m = figure([](QList<Joint>& j) { joint(j, 53).at.setZ(0.15f); });
    const Pose pose = bindPose(m);
    EXPECT_NEAR(neckToFootHeight(m, pose, bodyFrame(m, pose, true)), 1.4f, 1e-6f);
}

TEST(NeckToFootHeight, FailsWithoutTagsOrAboveTheNeck)
{
    // Both feet and the neck are required. Feet at 1.6 put the neck 0.1 below them and feet at 1.5
    // give a height of exactly 0; neither is accepted.
    const struct {
        std::function<void(QList<Joint>&)> change;
        std::string message;
    } cases[] = {
        {[](QList<Joint>& j) { untag(j, 53); }, "Height matching needs neck and foot tags"},
        {[](QList<Joint>& j) { untag(j, 43); }, "Height matching needs neck and foot tags"},
        {[](QList<Joint>& j) { untag(j, 4); }, "Height matching needs neck and foot tags"},
        {[](QList<Joint>& j) { joint(j, 43).at.setZ(1.6f), joint(j, 53).at.setZ(1.6f); },
         "Cannot measure neck-to-foot height"},
        {[](QList<Joint>& j) { joint(j, 43).at.setZ(1.5f), joint(j, 53).at.setZ(1.5f); },
         "Cannot measure neck-to-foot height"},
    };
    for (const auto& c : cases) {
        const Model m = figure(c.change);
        const Pose pose = bindPose(m);
        // A ready-made frame with z up replaces bodyFrame, which would fail first on the figure
        // without a neck and hide the message tested here.
        QMatrix4x4 upright;
        upright.translate(0, 0, 1);
        EXPECT_EQ(messageOf([&] { neckToFootHeight(m, pose, upright); }), c.message);
    }
}

TEST(AlignToReference, AModelAlignedToItselfIsUnchanged)
{
    // Leaning limbs, so the automatic swing has directions to compare.
    const Model m = figure([](QList<Joint>& j) {
        joint(j, 34).at = {0.45f, -0.2f, 0.95f};
        joint(j, 43).at = {0.2f, 0.1f, 0.05f};
    });
    // Automatic swing without height matching must find nothing to turn. The second call swaps the
    // two switches: the manual angles are 0 and the height ratio is 1, so again nothing may move.
    expectSamePose(alignToReference(m, m, 0, 0, true, false), bindPose(m), 1e-5f);
    expectSamePose(alignToReference(m, m, 0, 0, false, true), bindPose(m), 1e-5f);
}

TEST(AlignToReference, ABodyMovedAndTurnedElsewhereIsBroughtOntoTheReference)
{
    // The later call applies first to a point, so the body is turned 90 degrees about z and then
    // moved. The hip at (0.1, 0, 0.95) ends up at (3, 4.1, 1.45).
    QMatrix4x4 placement;
    placement.translate(3, 4, 0.5f);
    placement.rotate(90, 0, 0, 1);
    const Model moved = modelOf(stickFigure(), placement);
    const Model reference = figure();
    const Pose aligned = alignToReference(moved, reference, 0, 0, true, false);
    expectSamePose(aligned, bindPose(reference), 2e-5f);
}

// Manual angles swing the limbs about the reference's -F axis through the shoulder or hip:
// + for the 32 arm and the 41 leg, - for the 22 arm and the 51 leg.
TEST(AlignToReference, ArmsAndLegsAnglesTurnOppositeSidesOppositeWays)
{
    const Model m = figure();
    const Pose bind = bindPose(m);
    const QVector3D axis(0, -1, 0);
    // Works out the expected place independently: the joint's bind offset from the limb's root is
    // turned about the axis and added back. For the root itself the offset is zero, so it is
    // expected to stay put.
    const auto swung = [&](int root, int tag, float degrees) {
        const QVector3D pivot = positionOf(m, bind, root);
        return pivot + QQuaternion::fromAxisAndAngle(axis, degrees).rotatedVector(positionOf(m, bind, tag) - pivot);
    };
    const Pose arms = alignToReference(m, m, 10, 0, false, false);
    for (const int tag : {32, 33, 34})
        expectNear(positionOf(m, arms, tag), swung(32, tag, 10));
    for (const int tag : {22, 23, 24})
        expectNear(positionOf(m, arms, tag), swung(22, tag, -10));
    for (const int tag : {0, 1, 2, 4, 41, 42, 43, 51, 52, 53})
        expectNear(positionOf(m, arms, tag), positionOf(m, bind, tag));
    // The left hand moves out and up: the turn is +10 degrees about -F.
    EXPECT_GT(positionOf(m, arms, 34).x(), 0.45f);
    // The hand starts at (0.25, 0, -0.5) from its shoulder; turned by 10 degrees it lies at about
    // (0.333, 0, -0.449), so x goes from 0.45 to 0.533 and z from 0.95 to 1.001.
    EXPECT_GT(positionOf(m, arms, 34).z(), 0.95f);

    // A negative angle swings both legs inward. The 41 foot hangs 0.9 below its hip, so 20 degrees
    // take it from x = 0.1 to about -0.21.
    const Pose legs = alignToReference(m, m, 0, -20, false, false);
    for (const int tag : {41, 42, 43})
        expectNear(positionOf(m, legs, tag), swung(41, tag, -20));
    for (const int tag : {51, 52, 53})
        expectNear(positionOf(m, legs, tag), swung(51, tag, 20));
    for (const int tag : {32, 34, 22, 24})
        expectNear(positionOf(m, legs, tag), positionOf(m, bind, tag));
}

TEST(AlignToReference, AutomaticSwingPointsEachLimbLikeTheReferences)
{
    // Arms held out level against a reference whose arms hang; legs apart against straight ones.
    const Model model = figure([](QList<Joint>& j) {
        // Mirrors the same pose on both sides. The joints stay in the plane y = 0, at right angles
        // to the swing axis, so a swing alone can match the reference's directions exactly.
        for (const int side : {1, -1}) {
            joint(j, side > 0 ? 33 : 23).at = {side * 0.45f, 0, 1.45f};
            joint(j, side > 0 ? 34 : 24).at = {side * 0.7f, 0, 1.45f};
            joint(j, side > 0 ? 43 : 53).at = {side * 0.4f, 0, 0.1f};
        }
    });
    const Model reference = figure();
    const Pose aligned = alignToReference(model, reference, 0, 0, true, false);
    const Pose target = bindPose(reference);
    // Each pair is a limb's root and end. Only the direction between them is compared: the level
    // arm is 0.5 long and the reference's about 0.559, and swinging does not change lengths.
    const std::pair<int, int> limbs[] = {{32, 34}, {22, 24}, {41, 43}, {51, 53}};
    for (const auto& [root, end] : limbs) {
        const QVector3D limb = positionOf(model, aligned, end) - positionOf(model, aligned, root);
        const QVector3D wanted = positionOf(reference, target, end) - positionOf(reference, target, root);
        expectNear(limb.normalized(), wanted.normalized());
    }
    // The manual angle is added on top of the automatic one.
    const Pose more = alignToReference(model, reference, 10, 0, true, false);
    const QVector3D limb = positionOf(model, more, 34) - positionOf(model, more, 32);
    const QVector3D wanted = positionOf(reference, target, 34) - positionOf(reference, target, 32);
    // With no manual angle the two directions coincide, so the angle left between them must be the
    // manual 10 degrees. acos gives radians, hence the conversion.
    EXPECT_NEAR(std::acos(QVector3D::dotProduct(limb.normalized(), wanted.normalized())) * 180 / M_PI, 10.0, 1e-3);
}

TEST(AlignToReference, MatchHeightDoublesAModelHalfTheReferencesHeightAboutItsPelvis)
{
    const QVector3D offset(5, 1, 0);
    QList<Joint> tall = stickFigure();
    // Neck to feet grows from 1.45 to 2.9, a ratio of 2. Scaling about the pelvis, which moves
    // from (0, 0, 1) to (5, 1, 2), takes a joint at p to 2p + offset, the same place this line
    // gives it.
    for (Joint& j : tall)
        j.at = 2 * j.at + offset;
    const Model reference = modelOf(tall);
    const Model model = figure();
    const Pose target = bindPose(reference);

    const Pose scaled = alignToReference(model, reference, 0, 0, true, true);
    for (const Joint& j : tall)
        expectNear(positionOf(model, scaled, j.tag), j.at);
    // The scale is carried in the matrices too: a column that had length 1 now has length 2.
    EXPECT_NEAR(scaled[0].column(0).length(), 2.0f, 1e-5f);
    // Without height matching the pelvis lands on the reference's, at the model's own size.
    const Pose unscaled = alignToReference(model, reference, 0, 0, true, false);
    expectNear(positionOf(model, unscaled, 1), positionOf(reference, target, 1));
    // The neck keeps the model's own 0.5 above the pelvis, so it lands at height 2.5, where the
    // reference has its neck at 3.
    expectNear(positionOf(model, unscaled, 4), positionOf(reference, target, 1) + QVector3D(0, 0, 0.5f));
}

TEST(AlignToReference, ReportsTheFirstCheckThatFails)
{
    const std::string noBody = "Cannot determine body orientation. Check pelvis, neck and hip tags.";
    const std::string noHeight = "Height matching needs neck and foot tags";
    const std::string noLimbs = "Alignment needs two humanoid DFFs with tagged shoulders, hands, hips and feet";
    const auto none = [](QList<Joint>&) {};
    // Several cases break more than one thing to pin the order of the checks: body axes, then
    // height when it is matched, then limb tags. The model lacking tags 43 and 24 reports the
    // height tags with matching on and the limb tags with it off. In the degenerate cases the limb
    // runs parallel to the swing axis, so it has no direction across that axis to turn.
    const struct {
        const char* what;
        std::function<void(QList<Joint>&)> model, reference;
        bool matchHeight;
        std::string message;
    } cases[] = {
        {"reference without pelvis", none, [](QList<Joint>& j) { untag(j, 1); }, false, noBody},
        {"model without neck", [](QList<Joint>& j) { untag(j, 4); }, none, true, noBody},
        {"model without a foot, matching height", [](QList<Joint>& j) { untag(j, 43), untag(j, 24); }, none, true,
         noHeight},
        {"reference without a foot, matching height", none, [](QList<Joint>& j) { untag(j, 53); }, true, noHeight},
        {"model without a foot", [](QList<Joint>& j) { untag(j, 43), untag(j, 24); }, none, false, noLimbs},
        {"reference without a hand", none, [](QList<Joint>& j) { untag(j, 34); }, false, noLimbs},
        {"model without a shoulder tag", [](QList<Joint>& j) { untag(j, 22); }, none, false, noLimbs},
        {"model's neck below its feet, matching height",
         [](QList<Joint>& j) { joint(j, 43).at.setZ(1.7f), joint(j, 53).at.setZ(1.7f); }, none, true,
         "Cannot measure neck-to-foot height"},
        {"model's hand on the swing axis through its shoulder",
         [](QList<Joint>& j) { joint(j, 34).at = joint(j, 32).at + QVector3D(0, -0.5f, 0); }, none, false,
         "Degenerate limb direction"},
        {"reference's foot straight in front of its hip",
         none, [](QList<Joint>& j) { joint(j, 53).at = joint(j, 51).at + QVector3D(0, 0.3f, 0); }, false,
         "Degenerate limb direction"},
    };
    for (const auto& c : cases) {
        const Model model = figure(c.model);
        const Model reference = figure(c.reference);
        EXPECT_EQ(messageOf([&] { alignToReference(model, reference, 0, 0, true, c.matchHeight); }), c.message)
            << c.what;
    }
}

} // namespace
