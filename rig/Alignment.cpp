/*
 * Builds a humanoid's body axes from its tagged bones and uses them to lay one model's bind pose
 * over another's. bodyFrame() gives the axes and the pelvis position, and neckToFootHeight()
 * measures along the up axis found there. alignToReference() first carries the whole pose from the
 * model's frame to the reference's, then swings the limbs in turn, each measured on the pose as
 * the earlier steps left it.
 */
#include "rig/Alignment.h"

#include "renderware/Require.h"

#include <QVector3D>

#include <cmath>

namespace {

const QString NoBodyFrameMessage = QStringLiteral("Cannot determine body orientation. Check pelvis, neck and hip tags.");

QVector3D position(const Pose& pose, int frame)
{
    return pose[frame].column(3).toVector3D();
}

// The limbs swung into the reference's directions: root tag, end tag two further down.
constexpr int LimbRoots[] = {BoneTag::RightShoulder, BoneTag::LeftShoulder, BoneTag::LeftHip, BoneTag::RightHip};
// A shoulder tagged 32 is thus paired with tag 34, and a hip tagged 41 with tag 43.
constexpr int LimbEndOffset = 2;
constexpr float DegreesPerRadian = 57.29578f;

// R applied to a frame and every frame below it (parents come before their children).
void applyToSubtree(const Model& model, Pose& pose, int root, const QMatrix4x4& rotation)
{
    // One forward pass is enough: a parent is decided before its children are reached, and frames
    // before root cannot lie below it.
    QList<bool> affected(model.frames.size(), false);
    for (qsizetype i = root; i < model.frames.size(); ++i) {
        const int parent = model.frames[i].parent;
        affected[i] = i == root || (parent >= 0 && affected[parent]);
        if (affected[i])
            pose[i] = rotation * pose[i];
    }
}

// Leaves the part of v that lies in the plane of a turn about axis, which must have unit length.
QVector3D acrossAxis(const QVector3D& v, const QVector3D& axis)
{
    return v - axis * QVector3D::dotProduct(v, axis);
}

} // namespace

QMatrix4x4 bodyFrame(const Model& model, const Pose& pose, bool required)
{
    const int pelvis = findFrameByTag(model, BoneTag::Pelvis);
    const int neck = findFrameByTag(model, BoneTag::Neck);
    const int spine = findFrameByTag(model, BoneTag::Spine);
    int side = findFrameByTag(model, BoneTag::LeftHip);
    int otherSide = findFrameByTag(model, BoneTag::RightHip);
    // Both ends are replaced together, so a hip is never paired with a shoulder.
    if (side < 0 || otherSide < 0) {
        side = findFrameByTag(model, BoneTag::LeftShoulder);
        otherSide = findFrameByTag(model, BoneTag::RightShoulder);
    }

    QVector3D forward;
    QVector3D lateral;
    if (pelvis >= 0 && neck >= 0 && side >= 0 && otherSide >= 0) {
        lateral = (position(pose, side) - position(pose, otherSide)).normalized();
        const QVector3D up = position(pose, neck) - position(pose, spine >= 0 ? spine : pelvis);
        forward = QVector3D::crossProduct(up, lateral).normalized();
    }
    // Null when a tag is missing, and also when joints coincide or up runs parallel to lateral,
    // since Qt normalises a null vector to null.
    if (forward.isNull()) {
        require(!required, NoBodyFrameMessage);
        return QMatrix4x4();
    }
    QMatrix4x4 frame;
    frame.setColumn(0, QVector4D(lateral, 0.0f));
    frame.setColumn(1, QVector4D(forward, 0.0f));
    // Recomputed so that the axes stay perpendicular when the spine leans: lateral (1, 0, 0) and
    // up (0.2, 0, 1) give forward (0, 1, 0) and (0, 0, 1) here.
    frame.setColumn(2, QVector4D(QVector3D::crossProduct(lateral, forward), 0.0f));
    frame.setColumn(3, QVector4D(position(pose, pelvis), 1.0f));
    return frame;
}

float neckToFootHeight(const Model& model, const Pose& pose, const QMatrix4x4& bodyFrame)
{
    const int rightFoot = findFrameByTag(model, BoneTag::RightFoot);
    const int leftFoot = findFrameByTag(model, BoneTag::LeftFoot);
    const int neck = findFrameByTag(model, BoneTag::Neck);
    require(rightFoot >= 0 && leftFoot >= 0 && neck >= 0, QStringLiteral("Height matching needs neck and foot tags"));
    const QVector3D up = bodyFrame.column(2).toVector3D();
    const auto height = [&](int frame) { return QVector3D::dotProduct(up, position(pose, frame)); };
    const float result = height(neck) - (height(rightFoot) + height(leftFoot)) * 0.5f;
    // alignToReference() divides by this height, so zero or a neck below the feet is refused.
    require(result > 0.0001f, QStringLiteral("Cannot measure neck-to-foot height"));
    return result;
}

Pose alignToReference(const Model& model, const Model& reference, float armsAngle, float legsAngle, bool automatic,
                      bool matchHeight)
{
    Pose posed = bindPose(model);
    const Pose referencePose = bindPose(reference);
    const QMatrix4x4 referenceFrame = bodyFrame(reference, referencePose, true);
    const QMatrix4x4 modelFrame = bodyFrame(model, posed, true);

    QMatrix4x4 target = referenceFrame;
    if (matchHeight) {
        const float referenceHeight = neckToFootHeight(reference, referencePose, referenceFrame);
        const float modelHeight = neckToFootHeight(model, posed, modelFrame);
        // The scale acts first, in body coordinates, so the pelvis still lands on the reference's
        // pelvis. Heights 1.5 and 1.2 give a factor of 1.25.
        target.scale(referenceHeight / modelHeight);
    }
    const QMatrix4x4 toReference = target * modelFrame.inverted();
    for (QMatrix4x4& matrix : posed)
        matrix = toReference * matrix;

    const QVector3D axis = -referenceFrame.column(1).toVector3D();
    for (const int root : LimbRoots) {
        const int end = root + LimbEndOffset;
        const int modelRoot = findFrameByTag(model, root);
        const int modelEnd = findFrameByTag(model, end);
        const int referenceRoot = findFrameByTag(reference, root);
        const int referenceEnd = findFrameByTag(reference, end);
        require(modelRoot >= 0 && modelEnd >= 0 && referenceRoot >= 0 && referenceEnd >= 0,
                QStringLiteral("Alignment needs two humanoid DFFs with tagged shoulders, hands, hips and feet"));

        const QVector3D pivot = position(posed, modelRoot);
        const QVector3D limb = acrossAxis(position(posed, modelEnd) - pivot, axis);
        const QVector3D wanted =
            acrossAxis(position(referencePose, referenceEnd) - position(referencePose, referenceRoot), axis);
        // A limb that lies along the axis has no direction left to compare. This is required for
        // manual angles too.
        require(limb.lengthSquared() > 0.000001f && wanted.lengthSquared() > 0.000001f,
                QStringLiteral("Degenerate limb direction"));

        const bool arm = root == BoneTag::RightShoulder || root == BoneTag::LeftShoulder;
        float angle = arm ? armsAngle : legsAngle;
        // The right side is mirrored, so a positive setting swings hanging limbs outwards on both
        // sides.
        if (root == BoneTag::RightShoulder || root == BoneTag::RightHip)
            angle = -angle;
        // The signed angle from limb to wanted. Both arguments carry the same product of lengths,
        // so neither vector needs normalising: lengths 2 and 3 at a right angle give atan2(6, 0),
        // which is 90 degrees.
        if (automatic)
            angle += std::atan2(QVector3D::dotProduct(axis, QVector3D::crossProduct(limb, wanted)),
                                QVector3D::dotProduct(limb, wanted))
                * DegreesPerRadian;

        QMatrix4x4 swing;
        // Each call multiplies on the right, so the last one acts first: pivot to the origin,
        // turn, and back.
        swing.translate(pivot);
        swing.rotate(angle, axis);
        swing.translate(-pivot);
        applyToSubtree(model, posed, modelRoot, swing);
    }
    return posed;
}
