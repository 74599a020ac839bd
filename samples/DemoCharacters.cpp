#include "samples/DemoAssets.h"
#include "samples/DemoDff.h"
#include "samples/DemoShapes.h"

#include "archive/EntryImport.h"
#include "renderware/ChunkFraming.h"

#include <QMap>
#include <QQuaternion>

#include <cmath>
#include <functional>

// Two skinned humanoids that the demo animation packages drive by bone tag: a Vice City ped
// (24 bones, the older skin layout, arms hanging) and a San Andreas one (32 bones with a
// used-bone table, taller, arms held out), so aligning one to the other has real work to do.
// Both face -y with z up, their left side towards +x. Bones the clips animate keep their
// parent's axes, so a clip at rest reproduces the bind pose; a few leaves are turned.
namespace {

using namespace demo;

struct Bone {
    QString name;
    int tag;
    int parent; // index in the bone table (its HAnim node index); -1 for the clump's frame
    QVector3D joint; // bind position in model space
    float turn = 0.0f; // degrees about z relative to the parent's axes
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
    QVector3D clavicle, shoulder, elbow, wrist, finger, tip;
};

Arm arm(const QVector3D& clavicle, const QVector3D& shoulder, const QVector3D& direction, float upper, float fore,
        float hand)
{
    const QVector3D elbow = shoulder + upper * direction;
    const QVector3D wrist = elbow + fore * direction;
    const QVector3D finger = wrist + hand * direction;
    return {clavicle, shoulder, elbow, wrist, finger, finger + 0.075f * direction};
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
    for (QVector3D* v : {&a.clavicle, &a.shoulder, &a.elbow, &a.wrist, &a.finger, &a.tip})
        *v = mirrored(*v);
    return a;
}

Leg mirrored(Leg l)
{
    for (QVector3D* v : {&l.hip, &l.knee, &l.ankle, &l.heel, &l.toe, &l.tip})
        *v = mirrored(*v);
    return l;
}

QMap<int, int> skinIndexByTag(const Character& c)
{
    QMap<int, int> map;
    for (int i = 0; i < c.bones.size(); ++i)
        map.insert(c.bones[i].tag, i);
    return map;
}

// Bind (model-space) matrix of every bone: its joint, its parent's axes turned by its own turn.
QList<QMatrix4x4> bindMatrices(const Character& c)
{
    QList<QMatrix4x4> world;
    QList<QQuaternion> axes;
    for (const Bone& bone : c.bones) {
        const QQuaternion parentAxes = bone.parent < 0 ? QQuaternion() : axes[bone.parent];
        axes.append(parentAxes * QQuaternion::fromAxisAndAngle(0, 0, 1, bone.turn));
        QMatrix4x4 m;
        m.translate(bone.joint);
        m.rotate(axes.last());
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
    const Leg g = leftLeg(p);
    Character c{QStringLiteral("demo_vc_ped"), {}, {}, vcVersionStamp, false};
    c.bones = {
        {"Root", 0, -1, {0, 0, 0}},
        {"Pelvis", 1, 0, {0, 0, p.pelvis}},
        {"Spine", 2, 1, {0, 0, p.spine}},
        {"Spine1", 3, 2, {0, 0.01f, p.chest}},
        {"Neck", 4, 3, {0, 0.01f, p.neck}},
        {"Head", 5, 4, {0, 0, p.head}},
        {"Bip01 L Clavicle", 31, 4, l.clavicle},
        {"L UpperArm", 32, 6, l.shoulder},
        {"L Forearm", 33, 7, l.elbow},
        {"L Hand", 34, 8, l.wrist},
        {"L Finger", 35, 9, l.finger, 90.0f},
        {"Bip01 R Clavicle", 21, 4, mirrored(l.clavicle)},
        {"R UpperArm", 22, 11, mirrored(l.shoulder)},
        {"R Forearm", 23, 12, mirrored(l.elbow)},
        {"R Hand", 24, 13, mirrored(l.wrist)},
        {"R Finger", 25, 14, mirrored(l.finger), -90.0f},
        {"L Thigh", 41, 1, g.hip},
        {"L Calf", 42, 16, g.knee},
        {"L Foot", 43, 17, g.ankle},
        {"L Toe0", 2000, 18, g.toe, 90.0f},
        {"R Thigh", 51, 1, mirrored(g.hip)},
        {"R Calf", 52, 20, mirrored(g.knee)},
        {"R Foot", 53, 21, mirrored(g.ankle)},
        {"R Toe0", 2001, 22, mirrored(g.toe), -90.0f},
    };
    for (int i = 0; i < c.bones.size(); ++i)
        c.frameOrder.append(i);
    return c;
}

// The 32 bones of a San Andreas ped; its frame list is not in node order, as in the game's files.
Character sanAndreasCharacter(const Proportions& p)
{
    const Arm l = leftArm(p);
    const Leg g = leftLeg(p);
    Character c{QStringLiteral("demo_sa_ped"), {}, {}, saVersionStamp, true};
    c.bones = {
        {"Normal", 0, -1, {0, 0, 0}},
        {"Pelvis", 1, 0, {0, 0, p.pelvis}},
        {"Spine", 2, 1, {0, 0, p.spine}},
        {"Spine1", 3, 2, {0, 0.01f, p.chest}},
        {"Neck", 4, 3, {0, 0.01f, p.neck}},
        {"Head", 5, 4, {0, 0, p.head}},
        {"Jaw", 8, 5, {0, -0.03f, p.head + 0.04f}, 15.0f},
        {"L Brow", 6, 5, {0.035f, -0.09f, p.head + 0.14f}, 30.0f},
        {"R Brow", 7, 5, {-0.035f, -0.09f, p.head + 0.14f}, -30.0f},
        {"Bip01 L Clavicle", 31, 4, l.clavicle},
        {"L UpperArm", 32, 9, l.shoulder},
        {"L ForeArm", 33, 10, l.elbow},
        {"L Hand", 34, 11, l.wrist},
        {"L Finger", 35, 12, l.finger, 90.0f},
        {"L Finger01", 36, 13, l.finger + 0.4f * (l.tip - l.finger)},
        {"Bip01 R Clavicle", 21, 4, mirrored(l.clavicle)},
        {"R UpperArm", 22, 15, mirrored(l.shoulder)},
        {"R ForeArm", 23, 16, mirrored(l.elbow)},
        {"R Hand", 24, 17, mirrored(l.wrist)},
        {"R Finger", 25, 18, mirrored(l.finger), -90.0f},
        {"R Finger01", 26, 19, mirrored(l.finger + 0.4f * (l.tip - l.finger))},
        {"L breast", 302, 3, {0.085f, -0.10f, p.chest + 0.02f}, 10.0f},
        {"R breast", 301, 3, {-0.085f, -0.10f, p.chest + 0.02f}, -10.0f},
        {"Belly", 201, 2, {0, -0.11f, p.spine + 0.06f}},
        {"L Thigh", 41, 1, g.hip},
        {"L Calf", 42, 24, g.knee},
        {"L Foot", 43, 25, g.ankle},
        {"L Toe0", 44, 26, g.toe, 90.0f},
        {"R Thigh", 51, 1, mirrored(g.hip)},
        {"R Calf", 52, 28, mirrored(g.knee)},
        {"R Foot", 53, 29, mirrored(g.ankle)},
        {"R Toe0", 54, 30, mirrored(g.toe), -90.0f},
    };
    c.frameOrder = {0, 1, 28, 24, 2, 23, 3, 22, 21, 4, 15, 9, 5, 8, 7, 6,
                    10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 25, 26, 27, 29, 30, 31};
    return c;
}

const Proportions ViceCityBody{.pelvis = 0.0f, .spine = 0.10f, .chest = 0.31f, .neck = 0.50f, .head = 0.58f,
                               .crown = 0.82f, .shoulderWidth = 0.18f, .armAngle = 58.0f, .upperArm = 0.28f,
                               .forearm = 0.25f, .hand = 0.09f, .hipWidth = 0.10f, .knee = -0.50f, .ankle = -0.92f,
                               .sole = -1.0f, .chestRadius = 0.165f, .waistRadius = 0.14f, .headRadius = 0.105f};
// Taller, longer in the leg, narrower in the shoulder, arms held out nearly level.
const Proportions SanAndreasBody{.pelvis = 0.0f, .spine = 0.08f, .chest = 0.28f, .neck = 0.48f, .head = 0.56f,
                                 .crown = 0.79f, .shoulderWidth = 0.16f, .armAngle = 8.0f, .upperArm = 0.27f,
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

const bool registered = registerDemoAssets(QStringLiteral("characters"), [](DemoGame) {
    const Character vc = viceCityCharacter(ViceCityBody);
    const Character sa = sanAndreasCharacter(SanAndreasBody);
    return QList<ImgEntry>{
        inMemoryEntry(QStringLiteral("demo_vc_ped.dff"), characterDff(vc, ViceCityBody, 0.022f, {})),
        inMemoryEntry(QStringLiteral("demo_sa_ped.dff"),
                  characterDff(sa, SanAndreasBody, 0.018f, [&](ShapeMesh& shape) { sanAndreasExtras(shape, sa); })),
    };
});

} // namespace
