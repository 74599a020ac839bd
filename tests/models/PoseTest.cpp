#include "models/Pose.h"

#include "support/IfpFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Frame frame(const QString& name, int boneId, int parent, const QVector3D& position = {})
{
    Frame f;
    f.name = name;
    f.boneId = boneId;
    f.parent = parent;
    f.matrix.translate(position);
    return f;
}

Keyframe key(float time, float degreesAboutZ, const QVector3D& translation = {})
{
    return Keyframe{time, QQuaternion::fromAxisAndAngle(0, 0, 1, degreesAboutZ), translation};
}

AnimationTrack track(const QString& name, int boneId, QList<Keyframe> keys, bool hasTranslation = false)
{
    return AnimationTrack{name, boneId, hasTranslation, std::move(keys)};
}

// The angle about z of a world matrix whose rotation is about z.
float turnOf(const QMatrix4x4& m)
{
    return std::atan2(m(1, 0), m(0, 0)) * 180.0f / float(M_PI);
}

QVector3D positionOf(const QMatrix4x4& m)
{
    return m.column(3).toVector3D();
}

void expectNear(const QVector3D& actual, const QVector3D& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.z(), expected.z(), tolerance);
}

// A root frame without a bone, then bone A (id 1) at (0, 0, 0) and its child B (id 2) one unit
// along x; one skinned geometry with inverse bind matrices of that rest pose.
Model twoBoneChain(QList<QVector3D> positions, QList<SkinVertex> skin)
{
    Model m;
    m.frames = {frame("root", -1, -1), frame("A", 1, 0), frame("B", 2, 1, {1, 0, 0})};
    m.boneFrames = {1, 2};
    Geometry g;
    g.positions = std::move(positions);
    g.skinVertices = std::move(skin);
    QMatrix4x4 inverseB;
    inverseB.translate(-1, 0, 0);
    g.inverseBindMatrices = {QMatrix4x4(), inverseB};
    m.geometries = {g};
    return m;
}

SkinVertex influence(std::array<std::uint8_t, 4> bones, std::array<float, 4> weights)
{
    return SkinVertex{bones, weights};
}

TEST(FindFrameByTag, FirstFrameCarryingTheTagOrMinusOne)
{
    Model m;
    EXPECT_EQ(findFrameByTag(m, 0), -1);
    m.frames = {frame("a", -1, -1), frame("b", 4, 0), frame("c", 4, 1), frame("d", 0, 2)};
    EXPECT_EQ(findFrameByTag(m, 4), 1);
    EXPECT_EQ(findFrameByTag(m, 0), 3);
    EXPECT_EQ(findFrameByTag(m, -1), 0);
    EXPECT_EQ(findFrameByTag(m, 5), -1);
}

TEST(EvaluatePose, EmptyClipGivesTheBindPoseAndNoMatches)
{
    Model m = twoBoneChain({}, {});
    m.frames[1].matrix.rotate(30, 0, 0, 1);
    int matches = 99;
    const Pose pose = evaluatePose(m, AnimationClip(), 1.0f, &matches);
    EXPECT_EQ(matches, 0);
    ASSERT_EQ(pose.size(), 3);
    EXPECT_EQ(pose, bindPose(m));
    EXPECT_NEAR(turnOf(pose[2]), 30.0f, 1e-4f);
    expectNear(positionOf(pose[2]), {std::cos(float(M_PI) / 6), std::sin(float(M_PI) / 6), 0});
}

// The chain with B turned 90 degrees: a vertex at (2, 0, 0) on B swings round B's joint to
// (1, 1, 0); half on A (which stays) and half on B it lands between, at (1.5, 0.5, 0).
TEST(PosedPositions, TwoBoneChainWithTheChildTurnedNinetyDegrees)
{
    const Model m = twoBoneChain({{2, 0, 0}, {2, 0, 0}, {2, 0, 0}},
                                 {influence({1, 0, 0, 0}, {1, 0, 0, 0}), influence({0, 1, 0, 0}, {0.5f, 0.5f, 0, 0}),
                                  influence({0, 1, 0, 0}, {0.25f, 0.5f, 0, 0})});
    AnimationClip clip;
    clip.tracks = {track("B", 2, {key(0, 90)})};
    int matches = 0;
    const Pose pose = evaluatePose(m, clip, 0, &matches);
    EXPECT_EQ(matches, 1);
    expectNear(positionOf(pose[2]), {1, 0, 0});
    EXPECT_NEAR(turnOf(pose[2]), 90.0f, 1e-4f);

    const QList<QVector3D> posed = posedPositions(m, m.geometries[0], pose);
    ASSERT_EQ(posed.size(), 3);
    expectNear(posed[0], {1, 1, 0});
    expectNear(posed[1], {1.5f, 0.5f, 0});
    // Weights summing to 0.75 are used as they are: 0.25 * (2, 0, 0) + 0.5 * (1, 1, 0).
    expectNear(posed[2], {1.0f, 0.5f, 0});
}

TEST(PosedPositions, TurningTheParentCarriesTheChildAndItsVertices)
{
    const Model m = twoBoneChain({{2, 0, 0}, {0.5f, 0, 0}}, {influence({1, 0, 0, 0}, {1, 0, 0, 0}),
                                                           influence({0, 0, 0, 0}, {1, 0, 0, 0})});
    AnimationClip clip;
    clip.tracks = {track("A", 1, {key(0, 90)})};
    const Pose pose = evaluatePose(m, clip, 0);
    expectNear(positionOf(pose[2]), {0, 1, 0});
    const QList<QVector3D> posed = posedPositions(m, m.geometries[0], pose);
    expectNear(posed[0], {0, 2, 0});
    expectNear(posed[1], {0, 0.5f, 0});
}

TEST(PosedPositions, ZeroWeightsPlaceAVertexAtTheOriginWhateverItsBones)
{
    // Bone index 7 does not exist; a zero weight is never looked up.
    const Model m = twoBoneChain({{2, 3, 4}}, {influence({7, 7, 7, 7}, {0, 0, 0, 0})});
    const QList<QVector3D> posed = posedPositions(m, m.geometries[0], bindPose(m));
    ASSERT_EQ(posed.size(), 1);
    EXPECT_EQ(posed[0], QVector3D(0, 0, 0));
}

TEST(PosedPositions, WeightsAboveOneScaleThePositionUp)
{
    const Model m = twoBoneChain({{2, 0, 0}}, {influence({0, 1, 0, 0}, {0.75f, 0.5f, 0, 0})});
    expectNear(posedPositions(m, m.geometries[0], bindPose(m))[0], {2.5f, 0, 0});
}

TEST(PosedPositions, GeometryWithoutSkinFollowsItsFrame)
{
    Model m = twoBoneChain({}, {});
    Geometry rigid;
    rigid.positions = {{0, 0, 0}, {1, 2, 3}};
    rigid.frameIndex = 2;
    m.geometries = {rigid};
    AnimationClip clip;
    clip.tracks = {track("A", 1, {key(0, 90)})};
    const QList<QVector3D> posed = posedPositions(m, rigid, evaluatePose(m, clip, 0));
    ASSERT_EQ(posed.size(), 2);
    expectNear(posed[0], {0, 1, 0});
    expectNear(posed[1], {-2, 2, 3});
    EXPECT_TRUE(posedPositions(m, Geometry(), bindPose(m)).isEmpty());
}

// Sampling follows the bisection over the keys as stored; times are seconds.
TEST(EvaluatePose, SamplesTheTrackByLowerBoundBisection)
{
    Model m;
    m.frames = {frame("bone", 5, -1, {3, 0, 0})};
    const struct {
        QList<Keyframe> keys;
        float time;
        float turn;
    } cases[] = {
        {{key(0, 0), key(1, 90), key(2, 180)}, 0.5f, 45},
        {{key(0, 0), key(1, 90), key(2, 180)}, 1.0f, 90}, // exactly on a key
        {{key(0, 0), key(1, 90), key(2, 180)}, 1.25f, 112.5f},
        {{key(0, 10), key(1, 90)}, -1.0f, 10}, // before the first key: the first holds
        {{key(0, 10), key(1, 90)}, 0.0f, 10},
        {{key(0, 10), key(1, 90)}, 7.0f, 90}, // after the last key: the last holds
        {{key(0.5f, 40)}, 0.0f, 40}, // one key is constant
        {{key(0.5f, 40)}, 9.0f, 40},
        {{key(0, 0), key(1, 30), key(1, 60)}, 1.0f, 30}, // two keys at one time: the earlier
        {{key(0, 0), key(1, 30), key(1, 60)}, 1.5f, 30},
        // Unsorted times: the bisection lands between the stored keys 1 (t 0) and 2 (t 1).
        {{key(2, 80), key(0, 0), key(1, 60)}, 0.5f, 30},
        // A time equal to a key's does not go past it.
        {{key(1, 10), key(1, 20), key(0, 30)}, 1.0f, 10},
    };
    for (const auto& c : cases) {
        AnimationClip clip;
        clip.tracks = {track("bone", 5, c.keys)};
        const Pose pose = evaluatePose(m, clip, c.time);
        EXPECT_NEAR(turnOf(pose[0]), c.turn, 1e-3f) << "time " << c.time << " keys " << c.keys.size();
        expectNear(positionOf(pose[0]), {3, 0, 0}); // no translation: the bind position
    }
}

// The matched frame's local matrix is rebuilt as T * R: the stored rotation and scale go.
TEST(EvaluatePose, MatchedFrameIsTranslationThenRotation)
{
    Model m;
    m.frames = {frame("root", -1, -1, {0, 0, 10}), frame("bone", 3, 0, {1, 2, 3})};
    m.frames[1].matrix.rotate(45, 1, 0, 0);
    m.frames[1].matrix.scale(2);
    AnimationClip clip;
    clip.tracks = {track("bone", 3, {key(0, 0, {0, 0, 0}), key(2, 90, {4, 0, 0})}, true)};
    const Pose pose = evaluatePose(m, clip, 1.0f);
    QMatrix4x4 expected;
    expected.translate(0, 0, 10);
    expected.translate(2, 0, 0);
    expected.rotate(45, 0, 0, 1);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(pose[1].constData()[i], expected.constData()[i], 1e-5f) << i;

    // Without translation keys the frame sits at its stored position, turned by the clip only.
    clip.tracks[0].hasTranslation = false;
    const Pose still = evaluatePose(m, clip, 2.0f);
    expectNear(positionOf(still[1]), {1, 2, 13});
    EXPECT_NEAR(turnOf(still[1]), 90.0f, 1e-4f);
    EXPECT_NEAR(still[1].column(2).toVector3D().length(), 1.0f, 1e-5f); // the scale is gone
}

// Frames of a model with a root tag, as Vice City peds have, and the clip's tracks, each
// turning its frame by a distinct angle so the test can see which track drove which frame.
struct MatchingCase {
    const char* what;
    QList<Frame> frames;
    QList<AnimationTrack> tracks;
    QList<float> turns; // per frame; 0 for a frame that found no track
    int matches;
};

AnimationTrack turnTrack(const QString& name, int boneId, float degrees)
{
    return track(name, boneId, {key(0, degrees)});
}

TEST(EvaluatePose, MatchesTracksByNameOrById)
{
    const AnimationTrack root = turnTrack("ROOT", 1, 1);
    const AnimationTrack pelvis = turnTrack("pelvis", 2, 2);
    const MatchingCase cases[] = {
        {"Root and Pelvis first with a root-tagged frame: names, any case",
         {frame("Root", 0, -1), frame("Pelvis", 1, 0), frame("Spine", 2, 1), frame("Head", 5, 2)},
         {root, pelvis, turnTrack("SPINE", 77, 3)},
         {1, 2, 3, 0},
         3},
        {"the same clip without a root-tagged frame: ids",
         {frame("Root", 9, -1), frame("Pelvis", 1, 0), frame("Spine", 2, 1), frame("Head", 5, 2)},
         {root, pelvis, turnTrack("SPINE", 77, 3)},
         {0, 1, 2, 0},
         2},
        {"ids in the wrong order: ids",
         {frame("Root", 0, -1), frame("Pelvis", 1, 0), frame("Spine", 2, 1)},
         {turnTrack("Root", 2, 1), turnTrack("Pelvis", 1, 2)},
         {0, 2, 1},
         2},
        {"one track only: ids",
         {frame("Root", 0, -1), frame("Pelvis", 1, 0)},
         {turnTrack("Root", 1, 1)},
         {0, 1},
         1},
        {"names: a frame without a bone matches nothing, even by name",
         {frame("Root", 0, -1), frame("Spine", -1, 0)},
         {root, pelvis, turnTrack("Spine", 2, 3)},
         {1, 0},
         1},
        {"names: a Finger frame takes the plural track, case-sensitively",
         {frame("Root", 0, -1), frame("L Finger", 35, 0), frame("R Finger", 25, 0), frame("L finger", 36, 0),
          frame("Bip01 Finger", 37, 0)},
         {root, pelvis, turnTrack("R FINGERS", 25, 3), turnTrack("r Fingers", 25, 8), turnTrack("L Fingers", -1, 4),
          turnTrack("R Fingers", -1, 5),
          turnTrack("L fingers", 36, 6), turnTrack("Bip01 FingerS", 37, 7)},
         {1, 4, 5, 0, 0},
         3},
        {"ids: a track without id matches a frame by name, any case, never an unnamed one",
         {frame("", -1, -1), frame("Prop", -1, 0), frame("Hand", 24, 1)},
         {turnTrack("", -1, 1), turnTrack("PROP", -1, 2), turnTrack("Elsewhere", 24, 3)},
         {0, 2, 3},
         2},
        {"ids: a track with an id ignores names; the first matching track wins",
         {frame("Hand", 24, -1), frame("Foot", 43, 0)},
         {turnTrack("Foot", 24, 1), turnTrack("Hand", 24, 2), turnTrack("Foot", -1, 3)},
         {1, 3},
         2},
    };
    for (const MatchingCase& c : cases) {
        Model m;
        m.frames = c.frames;
        AnimationClip clip;
        clip.tracks = c.tracks;
        int matches = -1;
        const Pose pose = evaluatePose(m, clip, 0.0f, &matches);
        EXPECT_EQ(matches, c.matches) << c.what;
        ASSERT_EQ(pose.size(), c.frames.size());
        // Every frame sits on its parent's axes, so a world turn minus the parent's is its own.
        for (int i = 0; i < c.frames.size(); ++i) {
            const int parent = c.frames[i].parent;
            const float own = turnOf(pose[i]) - (parent < 0 ? 0.0f : turnOf(pose[parent]));
            EXPECT_NEAR(own, c.turns[i], 1e-3f) << c.what << ", frame " << i;
        }
    }
}

TEST(EvaluatePose, MatchCountMayBeLeftOut)
{
    Model m;
    m.frames = {frame("bone", 1, -1)};
    AnimationClip clip;
    clip.tracks = {turnTrack("bone", 1, 30)};
    EXPECT_NEAR(turnOf(evaluatePose(m, clip, 0.0f)[0]), 30.0f, 1e-4f);
}

// A stored ANPK rotation of degrees about z (ANPK stores the conjugate).
AnpkKey storedTurn(float degrees)
{
    const float half = degrees * float(M_PI) / 360.0f;
    AnpkKey k;
    k.z = -std::sin(half);
    k.w = std::cos(half);
    return k;
}

// GTA III-layout tracks carry child and sibling links where a bone id would be. Read as ids,
// "Head" (first child 1) would drive Pelvis (id 1) and keep "Pelvis" off it; by name each
// drives its own frame: Pelvis turned 60, Spine carried to (cos 60, sin 60), Head 30 more.
TEST(EvaluatePose, GtaThreeLayoutTracksDriveTheFramesTheyName)
{
    AnpkObject head{.name = "Head", .keys = {storedTurn(30)}};
    head.links = std::pair(1, -1);
    AnpkObject pelvis{.name = "Pelvis", .keys = {storedTurn(60)}};
    pelvis.links = std::pair(-1, -1);
    const AnimationClip clip = readClip(dganBody({head, pelvis}));

    Model m;
    m.frames = {frame("Pelvis", 1, -1), frame("Spine", 2, 0, {1, 0, 0}), frame("Head", 5, 1, {1, 0, 0})};
    int matches = 0;
    const Pose pose = evaluatePose(m, clip, 0.0f, &matches);
    EXPECT_EQ(matches, 2);
    EXPECT_NEAR(turnOf(pose[0]), 60.0f, 1e-3f);
    expectNear(positionOf(pose[1]), {0.5f, 0.8660254f, 0});
    EXPECT_NEAR(turnOf(pose[1]), 60.0f, 1e-3f);
    expectNear(positionOf(pose[2]), {1.0f, 1.7320508f, 0});
    EXPECT_NEAR(turnOf(pose[2]), 90.0f, 1e-3f);
}

// The clump's root frame "Root" (no bone) above the root bone "Root" (one unit along x) and
// Pelvis (one more). A "Root" track without bone id turns the root bone only on a skinned
// model: Pelvis lands at (1, 1, 0), and so does the vertex skinned to it. A rigid model's
// frames are animated themselves, both "Root" frames turn, and Pelvis ends at (-1, 1, 0).
TEST(EvaluatePose, TracksFoundByNameTurnOnlyBonesOfASkinnedModel)
{
    Model m;
    m.frames = {frame("Root", -1, -1), frame("Root", 0, 0, {1, 0, 0}), frame("Pelvis", 1, 1, {1, 0, 0})};
    m.boneFrames = {1, 2};
    Geometry skinned;
    skinned.positions = {{2, 0, 0}};
    skinned.skinVertices = {influence({1, 0, 0, 0}, {1, 0, 0, 0})};
    QMatrix4x4 inverseRoot, inversePelvis;
    inverseRoot.translate(-1, 0, 0);
    inversePelvis.translate(-2, 0, 0);
    skinned.inverseBindMatrices = {inverseRoot, inversePelvis};
    AnimationClip clip;
    clip.tracks = {turnTrack("Root", -1, 90)};

    const struct {
        const char* what;
        QList<Geometry> geometries;
        int matches;
        QVector3D rootBone, pelvis;
        float pelvisTurn;
    } cases[] = {
        {"skinned", {skinned}, 1, {1, 0, 0}, {1, 1, 0}, 90},
        {"rigid", {}, 2, {0, 1, 0}, {-1, 1, 0}, 180},
    };
    for (const auto& c : cases) {
        m.geometries = c.geometries;
        int matches = 0;
        const Pose pose = evaluatePose(m, clip, 0.0f, &matches);
        EXPECT_EQ(matches, c.matches) << c.what;
        expectNear(positionOf(pose[1]), c.rootBone);
        expectNear(positionOf(pose[2]), c.pelvis);
        EXPECT_NEAR(std::abs(turnOf(pose[2])), c.pelvisTurn, 1e-3f) << c.what;
        if (!c.geometries.isEmpty())
            expectNear(posedPositions(m, m.geometries[0], pose)[0], c.pelvis);
    }
}

} // namespace
