#include "samples/DemoAssets.h"
#include "samples/DemoDff.h"
#include "samples/DemoShapes.h"
#include "samples/DemoSkeletons.h"

#include "archive/EntryImport.h"
#include "renderware/ChunkFraming.h"

#include <QMap>
#include <QQuaternion>

#include <cmath>
#include <functional>

// Two skinned humanoids that the demo animation packages drive by bone tag: a Vice City ped
// (24 bones, the older skin layout, arms held out level) and a San Andreas one (32 bones with a
// used-bone table, taller, arms lower), so aligning one to the other has real work to do.
// They are built standing (z up, facing -y, their left side towards +x) and stored lying as the
// games' peds are, with the games' bone axes: x along the bone, y forward on the spine and the
// legs, backward on the arms, down on the hands.
namespace {

using namespace demo;

// Directions in the standing space.
const QVector3D Up(0, 0, 1);
const QVector3D Down(0, 0, -1);
const QVector3D Forward(0, -1, 0);
const QVector3D Back(0, 1, 0);
const QVector3D Left(1, 0, 0);

struct Bone {
    QString name;
    int tag;
    int parent; // index in the bone table (its HAnim node index); -1 for the clump's frame
    QVector3D joint; // bind position, standing
    QVector3D aim; // the bone's x axis, standing
    QVector3D hint; // its y axis, before it is made square to x
};

struct Character {
    QString frameName;
    QList<Bone> bones; // in HAnim node order (depth first)
    QList<int> frameOrder; // bone table indices in frame list order
    std::uint32_t stamp;
    bool usedBoneTable;
};

constexpr float Degrees = float(M_PI) / 180.0f;

QVector3D mirrored(const QVector3D& v)
{
    return QVector3D(-v.x(), v.y(), v.z());
}

// Shoulder to fingertip joints along one direction: elbow, wrist, finger, fingertip.
struct Arm {
    QVector3D clavicle, shoulder, elbow, wrist, finger, tip, direction;
};

Arm arm(const QVector3D& clavicle, const QVector3D& shoulder, const QVector3D& direction, float upper, float fore,
        float hand)
{
    const QVector3D elbow = shoulder + upper * direction;
    const QVector3D wrist = elbow + fore * direction;
    const QVector3D finger = wrist + hand * direction;
    return {clavicle, shoulder, elbow, wrist, finger, finger + 0.075f * direction, direction};
}

struct Leg {
    QVector3D hip, knee, ankle, heel, toe, tip;
};

// Heights of the joints on the body's axis, limb lengths and girths, in metres.
struct Proportions {
    float pelvis, spine, chest, neck, head, crown;
    float shoulderWidth, armAngle; // arm angle below the horizontal, degrees
    float upperArm, forearm, hand;
    float hipWidth, knee, ankle, sole;
    float chestRadius, waistRadius, headRadius;
};

Arm leftArm(const Proportions& p)
{
    const QVector3D direction(std::cos(p.armAngle * Degrees), 0.0f, -std::sin(p.armAngle * Degrees));
    return arm({0.03f, 0.01f, p.neck - 0.03f}, {p.shoulderWidth, 0.02f, p.neck - 0.04f}, direction, p.upperArm,
               p.forearm, p.hand);
}

Leg leftLeg(const Proportions& p)
{
    const float x = p.hipWidth;
    return {{x, 0.0f, p.pelvis - 0.06f},          {x + 0.01f, -0.01f, p.knee}, {x + 0.02f, 0.02f, p.ankle},
            {x + 0.02f, 0.05f, p.sole + 0.035f}, {x + 0.02f, -0.10f, p.sole + 0.02f},
            {x + 0.02f, -0.16f, p.sole + 0.015f}};
}

// The other side of the body.
Arm mirrored(Arm a)
{
    for (QVector3D* v : {&a.clavicle, &a.shoulder, &a.elbow, &a.wrist, &a.finger, &a.tip, &a.direction})
        *v = mirrored(*v);
    return a;
}

Leg mirrored(Leg l)
{
    for (QVector3D* v : {&l.hip, &l.knee, &l.ankle, &l.heel, &l.toe, &l.tip})
        *v = mirrored(*v);
    return l;
}

// From standing to the file's lying space.
QQuaternion lyingDown()
{
    return standingUp().inverted();
}

// A bone's axes in the file's space.
QQuaternion storedAxes(const Bone& bone)
{
    const QVector3D x = bone.aim.normalized();
    const QVector3D y = (bone.hint - QVector3D::dotProduct(bone.hint, x) * x).normalized();
    return lyingDown() * QQuaternion::fromAxes(x, y, QVector3D::crossProduct(x, y));
}

QMap<int, int> skinIndexByTag(const Character& c)
{
    QMap<int, int> map;
    for (int i = 0; i < c.bones.size(); ++i)
        map.insert(c.bones[i].tag, i);
    return map;
}

// Bind (model-space) matrix of every bone in the file's space.
QList<QMatrix4x4> bindMatrices(const Character& c)
{
    QList<QMatrix4x4> world;
    for (const Bone& bone : c.bones) {
        QMatrix4x4 m;
        m.translate(lyingDown().rotatedVector(bone.joint));
        m.rotate(storedAxes(bone));
        world.append(m);
    }
    return world;
}

// HAnim node flags: 1 for a bone without children, 2 for one with a later sibling.
int nodeFlags(const Character& c, int node)
{
    bool leaf = true;
    bool laterSibling = false;
    for (int other = 0; other < c.bones.size(); ++other) {
        if (c.bones[other].parent == node)
            leaf = false;
        if (other > node && c.bones[other].parent == c.bones[node].parent)
            laterSibling = true;
    }
    return (leaf ? 1 : 0) | (laterSibling ? 2 : 0);
}

QList<DffFrame> frames(const Character& c)
{
    const QList<QMatrix4x4> world = bindMatrices(c);
    QList<int> frameOfBone(c.bones.size());
    for (int f = 0; f < c.frameOrder.size(); ++f)
        frameOfBone[c.frameOrder[f]] = f + 1;

    QList<DffFrame> out = {DffFrame{c.frameName, -1, QMatrix4x4(), -1, {}}};
    for (const int b : c.frameOrder) {
        const Bone& bone = c.bones[b];
        DffFrame frame;
        frame.name = bone.name;
        frame.parent = bone.parent < 0 ? 0 : frameOfBone[bone.parent];
        frame.local = bone.parent < 0 ? world[b] : world[bone.parent].inverted() * world[b];
        frame.boneId = bone.tag;
        if (b == 0)
            for (int node = 0; node < c.bones.size(); ++node)
                frame.hierarchy.append({c.bones[node].tag, nodeFlags(c, node)});
        out.append(frame);
    }
    return out;
}

// The body: torso, neck and head, nose, two arms, two legs and two feet.
ShapeMesh body(const Character& c, const Proportions& p, float spacing)
{
    const QMap<int, int> bone = skinIndexByTag(c);
    ShapeMesh shape;
    const float chest = p.chestRadius, waist = p.waistRadius;
    addTube(shape, Tube{{{{0, 0, p.pelvis - 0.16f}, waist * 0.75f, 1.0f, 0.62f},
                         {{0, 0, p.pelvis - 0.04f}, waist * 1.05f, 1.0f, 0.62f},
                         {{0, 0, p.spine}, waist, 1.0f, 0.62f},
                         {{0, 0.01f, p.chest}, chest * 0.92f, 1.0f, 0.62f},
                         {{0, 0.01f, p.neck - 0.06f}, chest, 1.0f, 0.6f},
                         {{0, 0.01f, p.neck + 0.02f}, chest * 0.42f, 1.0f, 0.6f}},
                        {bone[1], bone[1], bone[2], bone[3], bone[3]},
                        -1, 18, spacing});
    const float r = p.headRadius;
    addTube(shape, Tube{{{{0, 0.01f, p.neck - 0.01f}, 0.05f},
                         {{0, 0.0f, p.head}, 0.052f},
                         {{0, -0.005f, p.head + 0.04f}, r * 0.8f, 0.9f, 1.05f},
                         {{0, -0.01f, p.head + 0.10f}, r, 0.9f, 1.05f},
                         {{0, -0.005f, p.head + 0.16f}, r * 0.95f, 0.9f, 1.05f},
                         {{0, 0, p.crown - 0.04f}, r * 0.7f, 0.9f, 1.05f},
                         {{0, 0, p.crown}, r * 0.2f, 0.9f, 1.05f}},
                        {bone[4], bone[5], bone[5], bone[5], bone[5], bone[5]},
                        bone[3], 18, spacing * 0.8f});
    addTube(shape, Tube{{{{0, -r * 0.8f, p.head + 0.10f}, 0.02f}, {{0, -r * 1.2f, p.head + 0.085f}, 0.01f}},
                        {bone[5]},
                        -1, 8, spacing});
    for (const bool left : {true, false}) {
        const Arm a = left ? leftArm(p) : mirrored(leftArm(p));
        const int side = left ? 10 : 0; // 3x is the left arm, 2x the right one
        addTube(shape, Tube{{{a.clavicle, 0.05f},
                             {a.shoulder, 0.066f},
                             {a.elbow, 0.05f},
                             {a.wrist, 0.04f, 0.55f, 1.0f},
                             {a.finger, 0.042f, 0.45f, 1.0f},
                             {a.tip, 0.025f, 0.45f, 1.0f}},
                            {bone[21 + side], bone[22 + side], bone[23 + side], bone[24 + side], bone[25 + side]},
                            bone[3], 12, spacing});
        const Leg l = left ? leftLeg(p) : mirrored(leftLeg(p));
        const int legSide = left ? 0 : 10; // 4x is the left leg, 5x the right one
        addTube(shape, Tube{{{l.hip, 0.088f}, {l.knee, 0.062f}, {l.ankle, 0.045f}},
                            {bone[41 + legSide], bone[42 + legSide]},
                            bone[1], 12, spacing});
        const int toe = c.usedBoneTable ? 44 + legSide : 2000 + (left ? 0 : 1);
        addTube(shape, Tube{{{l.heel, 0.045f, 1.0f, 0.55f}, {l.toe, 0.047f, 1.0f, 0.55f}, {l.tip, 0.03f, 1.0f, 0.5f}},
                            {bone[43 + legSide], bone[toe]},
                            -1, 12, spacing});
    }
    return shape;
}

QByteArray characterDff(const Character& c, const Proportions& p, float spacing,
                        const std::function<void(ShapeMesh&)>& extraWeights)
{
    ShapeMesh shape = body(c, p, spacing);
    if (extraWeights)
        extraWeights(shape);
    for (QVector3D& v : shape.mesh.positions)
        v = lyingDown().rotatedVector(v);
    for (QVector3D& n : shape.mesh.normals)
        n = lyingDown().rotatedVector(n);
    shape.mesh.texture = QStringLiteral("dxt1");
    QList<QMatrix4x4> inverseBind;
    for (const QMatrix4x4& m : bindMatrices(c))
        inverseBind.append(m.inverted());
    shape.mesh.skin = skinOf(shape, inverseBind, c.usedBoneTable);
    return dffClump(frames(c), {shape.mesh}, {DffAtomic{0, 0}}, c.stamp);
}

// The 24 bones of a Vice City ped, with the game's node ids.
Character viceCityCharacter(const Proportions& p)
{
    const Arm l = leftArm(p);
    const Arm r = mirrored(l);
    const Leg g = leftLeg(p);
    const Leg h = mirrored(g);
    Character c{QStringLiteral("demo_vc_ped"), {}, {}, vcVersionStamp, false};
    c.bones = {
        {"Root", 0, -1, {0, 0, 0}, Up, Forward},
        {"Pelvis", 1, 0, {0, 0, p.pelvis}, Up, Forward},
        {"Spine", 2, 1, {0, 0, p.spine}, {0, 0.01f, p.chest - p.spine}, Forward},
        {"Spine1", 3, 2, {0, 0.01f, p.chest}, Up, Forward},
        {"Neck", 4, 3, {0, 0.01f, p.neck}, {0, -0.01f, p.head - p.neck}, Forward},
        {"Head", 5, 4, {0, 0, p.head}, Up, Forward},
        {"Bip01 L Clavicle", 31, 4, l.clavicle, l.shoulder - l.clavicle, Back},
        {"L UpperArm", 32, 6, l.shoulder, l.direction, Back},
        {"L Forearm", 33, 7, l.elbow, l.direction, Back},
        {"L Hand", 34, 8, l.wrist, l.direction, Down},
        {"L Finger", 35, 9, l.finger, l.direction, Down},
        {"Bip01 R Clavicle", 21, 4, r.clavicle, r.shoulder - r.clavicle, Back},
        {"R UpperArm", 22, 11, r.shoulder, r.direction, Back},
        {"R Forearm", 23, 12, r.elbow, r.direction, Back},
        {"R Hand", 24, 13, r.wrist, r.direction, Down},
        {"R Finger", 25, 14, r.finger, r.direction, Down},
        {"L Thigh", 41, 1, g.hip, g.knee - g.hip, Forward},
        {"L Calf", 42, 16, g.knee, g.ankle - g.knee, Forward},
        {"L Foot", 43, 17, g.ankle, Down, Forward},
        {"L Toe0", 2000, 18, g.toe, Forward, Up},
        {"R Thigh", 51, 1, h.hip, h.knee - h.hip, Forward},
        {"R Calf", 52, 20, h.knee, h.ankle - h.knee, Forward},
        {"R Foot", 53, 21, h.ankle, Down, Forward},
        {"R Toe0", 2001, 22, h.toe, Forward, Up},
    };
    for (int i = 0; i < c.bones.size(); ++i)
        c.frameOrder.append(i);
    return c;
}

// The 32 bones of a San Andreas ped; its frame list is not in node order, as in the game's files.
// Its root lies turned the other way round the body's axis than the Vice City one, as the game's do.
Character sanAndreasCharacter(const Proportions& p)
{
    const Arm l = leftArm(p);
    const Arm r = mirrored(l);
    const Leg g = leftLeg(p);
    const Leg h = mirrored(g);
    const QVector3D leftFinger01 = l.finger + 0.4f * (l.tip - l.finger);
    Character c{QStringLiteral("demo_sa_ped"), {}, {}, saVersionStamp, true};
    c.bones = {
        {"Normal", 0, -1, {0, 0, 0}, Forward, Left},
        {"Pelvis", 1, 0, {0, 0, p.pelvis}, Up, Forward},
        {"Spine", 2, 1, {0, 0, p.spine}, {0, 0.01f, p.chest - p.spine}, Forward},
        {"Spine1", 3, 2, {0, 0.01f, p.chest}, Up, Forward},
        {"Neck", 4, 3, {0, 0.01f, p.neck}, {0, -0.01f, p.head - p.neck}, Forward},
        {"Head", 5, 4, {0, 0, p.head}, Up, Forward},
        {"Jaw", 8, 5, {0, -0.03f, p.head + 0.04f}, Forward + 0.3f * Down, Down},
        {"L Brow", 6, 5, {0.035f, -0.09f, p.head + 0.14f}, Forward + 0.3f * Up, Down},
        {"R Brow", 7, 5, {-0.035f, -0.09f, p.head + 0.14f}, Forward + 0.3f * Up, Down},
        {"Bip01 L Clavicle", 31, 4, l.clavicle, l.shoulder - l.clavicle, Back},
        {"L UpperArm", 32, 9, l.shoulder, l.direction, Back},
        {"L ForeArm", 33, 10, l.elbow, l.direction, Back},
        {"L Hand", 34, 11, l.wrist, l.direction, Down},
        {"L Finger", 35, 12, l.finger, l.direction, Down},
        {"L Finger01", 36, 13, leftFinger01, l.direction, Down},
        {"Bip01 R Clavicle", 21, 4, r.clavicle, r.shoulder - r.clavicle, Back},
        {"R UpperArm", 22, 15, r.shoulder, r.direction, Back},
        {"R ForeArm", 23, 16, r.elbow, r.direction, Back},
        {"R Hand", 24, 17, r.wrist, r.direction, Down},
        {"R Finger", 25, 18, r.finger, r.direction, Down},
        {"R Finger01", 26, 19, mirrored(leftFinger01), r.direction, Down},
        {"L breast", 302, 3, {0.085f, -0.10f, p.chest + 0.02f}, Forward, Down},
        {"R breast", 301, 3, {-0.085f, -0.10f, p.chest + 0.02f}, Forward, Down},
        {"Belly", 201, 2, {0, -0.11f, p.spine + 0.06f}, Forward, Down},
        {"L Thigh", 41, 1, g.hip, g.knee - g.hip, Forward},
        {"L Calf", 42, 24, g.knee, g.ankle - g.knee, Forward},
        {"L Foot", 43, 25, g.ankle, Down, Forward},
        {"L Toe0", 44, 26, g.toe, Forward, Up},
        {"R Thigh", 51, 1, h.hip, h.knee - h.hip, Forward},
        {"R Calf", 52, 28, h.knee, h.ankle - h.knee, Forward},
        {"R Foot", 53, 29, h.ankle, Down, Forward},
        {"R Toe0", 54, 30, h.toe, Forward, Up},
    };
    c.frameOrder = {0, 1, 28, 24, 2, 23, 3, 22, 21, 4, 15, 9, 5, 8, 7, 6,
                    10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 25, 26, 27, 29, 30, 31};
    return c;
}

const Proportions ViceCityBody{.pelvis = 0.0f, .spine = 0.10f, .chest = 0.31f, .neck = 0.50f, .head = 0.58f,
                               .crown = 0.82f, .shoulderWidth = 0.18f, .armAngle = 5.0f, .upperArm = 0.28f,
                               .forearm = 0.25f, .hand = 0.09f, .hipWidth = 0.10f, .knee = -0.50f, .ankle = -0.92f,
                               .sole = -1.0f, .chestRadius = 0.165f, .waistRadius = 0.14f, .headRadius = 0.105f};
// Taller, longer in the leg, narrower in the shoulder, arms lowered as the game's peds hold them.
const Proportions SanAndreasBody{.pelvis = 0.0f, .spine = 0.08f, .chest = 0.28f, .neck = 0.48f, .head = 0.56f,
                                 .crown = 0.79f, .shoulderWidth = 0.16f, .armAngle = 55.0f, .upperArm = 0.27f,
                                 .forearm = 0.26f, .hand = 0.085f, .hipWidth = 0.095f, .knee = -0.57f,
                                 .ankle = -1.03f, .sole = -1.11f, .chestRadius = 0.15f, .waistRadius = 0.125f,
                                 .headRadius = 0.1f};

// Soft tissue and the jaw of the San Andreas body take a share of the weight near them.
void sanAndreasExtras(ShapeMesh& shape, const Character& c)
{
    const QMap<int, int> bone = skinIndexByTag(c);
    const Proportions& p = SanAndreasBody;
    const auto bump = [](float distance, float reach) { return std::max(0.0f, 1.0f - distance / reach); };
    for (qsizetype v = 0; v < shape.mesh.positions.size(); ++v) {
        const QVector3D q = shape.mesh.positions[v];
        if (std::fabs(q.x()) > 0.17f)
            continue; // limbs
        if (q.y() < -0.03f && q.z() > p.spine - 0.06f && q.z() < p.spine + 0.18f)
            shareWeight(shape.influences[v], bone[201], 0.35f * bump(std::fabs(q.z() - p.spine - 0.06f), 0.12f));
        if (q.y() < -0.04f && std::fabs(q.z() - p.chest - 0.02f) < 0.09f)
            shareWeight(shape.influences[v], bone[q.x() > 0 ? 302 : 301],
                        0.4f * bump((q - QVector3D(q.x() > 0 ? 0.085f : -0.085f, -0.10f, p.chest + 0.02f)).length(), 0.09f));
        if (q.y() < -0.02f && q.z() > p.head - 0.01f && q.z() < p.head + 0.07f)
            shareWeight(shape.influences[v], bone[8], 0.5f);
    }
}

const bool registered = registerDemoAssets(QStringLiteral("characters"), [](DemoGame game) {
    const Character vc = viceCityCharacter(ViceCityBody);
    const Character sa = sanAndreasCharacter(SanAndreasBody);
    const ImgEntry vcPed = inMemoryEntry(QStringLiteral("demo_vc_ped.dff"), characterDff(vc, ViceCityBody, 0.022f, {}));
    const ImgEntry saPed = inMemoryEntry(
        QStringLiteral("demo_sa_ped.dff"),
        characterDff(sa, SanAndreasBody, 0.018f, [&](ShapeMesh& shape) { sanAndreasExtras(shape, sa); }));
    // The game's own ped first: the archive opens on it.
    return game == DemoGame::ViceCity ? QList<ImgEntry>{vcPed, saPed} : QList<ImgEntry>{saPed, vcPed};
});

} // namespace

namespace demo {

QList<SkeletonBone> demoSkeleton(DemoGame game)
{
    const Character c = game == DemoGame::ViceCity ? viceCityCharacter(ViceCityBody) : sanAndreasCharacter(SanAndreasBody);
    QList<SkeletonBone> bones;
    for (const Bone& bone : c.bones) {
        const QQuaternion world = storedAxes(bone);
        const QQuaternion parent = bone.parent < 0 ? QQuaternion() : bones[bone.parent].world;
        bones.append({bone.name, bone.tag, bone.parent, parent.inverted() * world, world});
    }
    return bones;
}

} // namespace demo
