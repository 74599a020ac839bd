/*
 * Builds complete character clumps in memory from tables of joint positions. Both public builders
 * pass a joint list to humanoid, which makes one frame per joint, then the inverse bind matrices,
 * then a mesh of small prisms with weights. A joint's index in that list is its bone number in the
 * hierarchy, the skin and the used-bone table alike, so the order of the tables matters.
 * humanoidJoint goes the other way and recovers a world position from the finished frames.
 */
#include "support/HumanoidFixtures.h"

#include <QMap>

#include <cmath>

namespace {

// One table row, with its position in world space rather than relative to the parent. A parent
// must be listed before its children, because humanoid looks up the parent's frame and position
// during a single pass.
struct Joint {
    int tag;
    int parentTag; // -1: child of the clump root frame
    QVector3D position;
    const char* name;
};

// World positions of a T-posed ped, metres, z up, facing -y.
const Joint VcJoints[] = {
    {0, -1, {0, 0, 0}, "Root"},
    {1, 0, {0, 0, 1.0f}, "Pelvis"},
    {2, 1, {0, 0, 1.1f}, "Spine"},
    {3, 2, {0, 0, 1.3f}, "Spine1"},
    {4, 3, {0, 0, 1.5f}, "Neck"},
    {5, 4, {0, 0, 1.6f}, "Head"},
    {21, 3, {-0.05f, 0, 1.45f}, "R Clavicle"},
    {22, 21, {-0.2f, 0, 1.45f}, "R UpperArm"},
    {23, 22, {-0.45f, 0, 1.45f}, "R Forearm"},
    {24, 23, {-0.7f, 0, 1.45f}, "R Hand"},
    {25, 24, {-0.8f, 0, 1.45f}, "R Finger"},
    {31, 3, {0.05f, 0, 1.45f}, "L Clavicle"},
    {32, 31, {0.2f, 0, 1.45f}, "L UpperArm"},
    {33, 32, {0.45f, 0, 1.45f}, "L Forearm"},
    {34, 33, {0.7f, 0, 1.45f}, "L Hand"},
    {35, 34, {0.8f, 0, 1.45f}, "L Finger"},
    {41, 1, {0.1f, 0, 0.95f}, "L Thigh"},
    {42, 41, {0.1f, 0, 0.5f}, "L Calf"},
    {43, 42, {0.1f, 0, 0.08f}, "L Foot"},
    {44, 43, {0.1f, -0.12f, 0.02f}, "L Toe0"},
    {51, 1, {-0.1f, 0, 0.95f}, "R Thigh"},
    {52, 51, {-0.1f, 0, 0.5f}, "R Calf"},
    {53, 52, {-0.1f, 0, 0.08f}, "R Foot"},
    {54, 53, {-0.1f, -0.12f, 0.02f}, "R Toe0"},
};

// San Andreas bones without a Vice City counterpart.
const Joint SaExtraJoints[] = {
    {8, 5, {0, -0.05f, 1.62f}, "Jaw"},
    {6, 5, {0.03f, -0.08f, 1.7f}, "L Brow"},
    {7, 5, {-0.03f, -0.08f, 1.7f}, "R Brow"},
    {26, 25, {-0.85f, 0, 1.45f}, "R Finger01"},
    {36, 35, {0.85f, 0, 1.45f}, "L Finger01"},
    {201, 2, {0, 0.05f, 1.2f}, "Belly"},
    {301, 3, {0.08f, -0.08f, 1.35f}, "L Breast"},
    {302, 3, {-0.08f, -0.08f, 1.35f}, "R Breast"},
};

// Scale comes before offset, so the offset is not scaled: x = 0.2 with scale 2 and an x offset of
// 1 gives 1.4.
QVector3D placed(const Joint& joint, const HumanoidOptions& options)
{
    return joint.position * options.scale + options.offset;
}

// Builds frames (clump root first), the mesh and the skin for joints in the given order.
DffClump humanoid(const QList<Joint>& joints, std::uint32_t stamp, bool usedBoneTable, const HumanoidOptions& options)
{
    DffClump clump;
    clump.stamp = stamp;
    DffFrame clumpRoot;
    clumpRoot.name = "ped";
    clump.frames = {clumpRoot};
    QMap<int, int> frameOfTag;
    QMap<int, QVector3D> world;
    for (int i = 0; i < joints.size(); ++i) {
        const Joint& joint = joints[i];
        DffFrame frame;
        frame.name = joint.name;
        frame.boneId = joint.tag;
        frame.parent = joint.parentTag < 0 ? 0 : frameOfTag[joint.parentTag];
        const QVector3D parentWorld = joint.parentTag < 0 ? QVector3D() : world[joint.parentTag];
        world[joint.tag] = placed(joint, options);
        // No joint is rotated, so the difference of two world positions is the whole local
        // transform. At scale 1, Spine at z 1.1 under Pelvis at z 1.0 gets a translation of 0.1.
        frame.matrix.translate(world[joint.tag] - parentWorld);
        // Only the first joint's frame carries the hierarchy, and it lists every bone with its
        // index.
        if (i == 0)
            for (int k = 0; k < joints.size(); ++k)
                frame.hierarchy.append({joints[k].tag, k, 0});
        // Taken before the append, the size is the index this frame is about to get; the first
        // joint gets 1, after the clump root.
        frameOfTag[joint.tag] = int(clump.frames.size());
        clump.frames.append(frame);
    }

    DffSkin skin;
    skin.boneCount = std::uint8_t(joints.size());
    for (const Joint& joint : joints) {
        QMatrix4x4 inverse;
        // The bind pose is pure translation, so negating the position inverts it exactly.
        inverse.translate(-world[joint.tag]);
        skin.inverseBind.append(inverse);
    }
    DffGeometry g;
    g.stamp = stamp;
    g.flags = 0x02 | 0x04 | 0x10 | 0x20;
    for (int bone = 0; bone < joints.size(); ++bone) {
        const Joint& joint = joints[bone];
        // The root joint gets no prism but still uses up its bone number, so the skin indices stay
        // in step with joints.
        if (joint.tag == 0)
            continue;
        // A prism from this joint most of the way to its first child, or on along its own
        // direction; it stops short so that no two bones' prisms share a bind position.
        QVector3D start = world[joint.tag];
        QVector3D direction;
        // The first child in list order wins: Pelvis points at Spine, not at a thigh. Reordering
        // the tables would change the mesh.
        for (const Joint& child : joints)
            if (child.parentTag == joint.tag) {
                direction = (world[child.tag] - start) * 0.9f;
                break;
            }
        // A joint without children continues away from its parent for 0.1 times the scale: the
        // Vice City Head at z 1.6 reaches z 1.7.
        if (direction.isNull())
            direction = (start - world[joint.parentTag]).normalized() * 0.1f * options.scale;
        const QVector3D along = direction.normalized();
        // A cross product with a nearly parallel axis is close to zero and has no reliable
        // direction, so steep bones use the x axis instead of z.
        const QVector3D side = QVector3D::crossProduct(along, std::abs(along.z()) > 0.9f ? QVector3D(1, 0, 0)
                                                                                          : QVector3D(0, 0, 1))
                                   .normalized();
        const QVector3D other = QVector3D::crossProduct(along, side);
        for (int segment = 0; segment < options.segmentsPerBone; ++segment) {
            const QVector3D from = start + direction * (float(segment) / float(options.segmentsPerBone));
            const QVector3D to = start + direction * (float(segment + 1) / float(options.segmentsPerBone));
            const auto first = std::uint16_t(g.positions.size());
            for (const QVector3D& end : {from, to})
                for (int corner = 0; corner < 3; ++corner) {
                    const float angle = float(corner) * 2.0943951f;
                    g.positions.append(end + options.prismRadius * (std::cos(angle) * side + std::sin(angle) * other));
                }
            auto t = [&](int a, int b, int c) {
                g.triangles.append({std::uint16_t(first + a), std::uint16_t(first + b), std::uint16_t(first + c), 0});
            };
            // Corners 0 to 2 lie at the near end and 3 to 5 at the far end. Two caps and three
            // sides of two triangles make 8 per segment; for k = 2, n wraps to 0 and the side is
            // (2, 0, 3) and (2, 3, 5).
            t(0, 2, 1);
            t(3, 4, 5);
            for (int k = 0; k < 3; ++k) {
                const int n = (k + 1) % 3;
                t(k, n, 3 + n);
                t(k, 3 + n, 3 + k);
            }
            // The copy has the same position but its own index, and the extra triangle makes sure
            // that some face refers to it.
            if (options.seams) {
                const auto seam = std::uint16_t(g.positions.size());
                g.positions.append(g.positions[first]);
                g.triangles.append({seam, std::uint16_t(first + 1), std::uint16_t(first + 4), 0});
            }
        }
        // Catches the skin up with every vertex added for this bone, seam copies included, so
        // there is one entry per position.
        while (skin.indices.size() < g.positions.size()) {
            skin.indices.append({std::uint8_t(bone), 0, 0, 0});
            skin.weights.append({1, 0, 0, 0});
        }
    }
    if (usedBoneTable) {
        // The root is left out because no vertex is weighted to it.
        for (int bone = 0; bone < joints.size(); ++bone)
            if (joints[bone].tag != 0)
                skin.usedBones.append(char(bone));
        skin.tail = QByteArray(12, '\0');
    }
    g.skin = skin;
    g.materials = {DffMaterial{"body", "", 0xFF8080FF, QByteArray()}};
    clump.geometries = {g};
    clump.atomics = {{0, 0}};
    return clump;
}

} // namespace

DffClump vcHumanoid(std::uint32_t stamp, bool usedBoneTable, const HumanoidOptions& options)
{
    return humanoid(QList<Joint>(std::begin(VcJoints), std::end(VcJoints)), stamp, usedBoneTable, options);
}

DffClump saHumanoid(const HumanoidOptions& options)
{
    QList<Joint> joints(std::begin(VcJoints), std::end(VcJoints));
    // Appending keeps the shared joints at bone numbers 0 to 23; the extra ones take 24 to 31.
    joints.append(QList<Joint>(std::begin(SaExtraJoints), std::end(SaExtraJoints)));
    return humanoid(joints, DffStampSa, true, options);
}

QVector3D humanoidJoint(const DffClump& clump, int tag)
{
    QList<QMatrix4x4> world;
    // Relies on parents preceding children in the frame list, as humanoid writes them. A tag that
    // no frame carries yields the zero vector.
    for (const DffFrame& frame : clump.frames)
        world.append(frame.parent < 0 ? frame.matrix : world[frame.parent] * frame.matrix);
    for (int f = 0; f < clump.frames.size(); ++f)
        if (clump.frames[f].boneId == tag)
            return world[f].column(3).toVector3D();
    return {};
}
