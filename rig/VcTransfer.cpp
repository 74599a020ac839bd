/*
 * Moves a San Andreas character onto a Vice City skeleton and tests the outcome before handing it
 * over. transferToVc drives the work: it validates both models, poses the source mesh, gets new
 * weights from surfaceTransfer and has the geometry and file built. It then reads the finished
 * bytes back and compares them with the posed mesh, so the tests cover what was written and not
 * just what was in memory. bindMismatches and inverseBindsFromSkeleton serve the same question,
 * whether the reference's matrices fit its skeleton: one measures the gap, the other removes it.
 */
#include "rig/VcTransfer.h"

#include "renderware/ByteCursor.h"
#include "renderware/ChunkFraming.h"
#include "renderware/Require.h"
#include "rig/Alignment.h"
#include "rig/SurfaceTransfer.h"
#include "rig/VcCharacterWriter.h"

#include <QVector4D>

#include <algorithm>
#include <cmath>

namespace {

// A weight sum of 0.996 passes and 0.99 does not, which leaves room for rounding in stored
// weights.
constexpr float WeightSumTolerance = 0.005f;
constexpr float BindMatrixTolerance = 0.005f;
constexpr float ExportedPositionTolerance = 0.001f;
constexpr float BendStretchShare = 0.2f;
constexpr float BendDegrees = 75;
// These joints bend about a different body axis from the legs; see bendTest.
constexpr int ArmBendJoints[] = {BoneTag::RightShoulder, BoneTag::RightElbow, BoneTag::LeftShoulder,
                                 BoneTag::LeftElbow};
constexpr int BendJoints[] = {BoneTag::RightShoulder, BoneTag::RightElbow, BoneTag::LeftShoulder, BoneTag::LeftElbow,
                              BoneTag::LeftHip,       BoneTag::LeftKnee,   BoneTag::RightHip,     BoneTag::RightKnee};

const QString LimbJointMessage = QStringLiteral("VC reference is missing a limb joint");

// The fourth column of a frame's matrix holds its translation, which is the joint's position.
QVector3D framePosition(const Pose& pose, int frame) { return pose[frame].column(3).toVector3D(); }

bool isArmJoint(int tag) { return std::find(std::begin(ArmBendJoints), std::end(ArmBendJoints), tag) != std::end(ArmBendJoints); }

// How far a matrix is from the identity: the longest of its four column differences.
float offIdentity(const QMatrix4x4& m)
{
    // A default QMatrix4x4 is the identity. A matrix that only shifts by 0.01 along x differs in
    // its last column alone and yields 0.01, so rotation and position errors are held to one
    // limit.
    const QMatrix4x4 identity;
    float worst = 0;
    for (int column = 0; column < 4; ++column)
        worst = std::max(worst, (m.column(column) - identity.column(column)).length());
    return worst;
}

QString deviation(float off)
{
    return QString::number(off, 'g', 3);
}

} // namespace

QList<BindMismatch> bindMismatches(const Model& reference)
{
    const Pose bind = bindPose(reference);
    const Geometry& geometry = reference.geometries[0];
    QList<BindMismatch> out;
    for (qsizetype bone = 0; bone < geometry.inverseBindMatrices.size(); ++bone) {
        const int frame = reference.boneFrames[bone];
        // A bone's bind matrix times its own inverse bind matrix gives the identity when skeleton
        // and skin agree.
        const float off = offIdentity(bind[frame] * geometry.inverseBindMatrices[bone]);
        if (!(off < BindMatrixTolerance))
            out.append({reference.frames[frame].name, off});
    }
    // Bones with equal deviation keep their skin order, so the message built from the first two
    // entries is repeatable.
    std::stable_sort(out.begin(), out.end(), [](const BindMismatch& a, const BindMismatch& b) { return a.off > b.off; });
    return out;
}

// Returns quietly when everything fits and throws otherwise. The tags are tested first, and
// bindMismatches then needs the reference to hold a geometry.
void checkReference(const Model& source, const Model& reference)
{
    for (int tag : StandardHumanoidTags)
        require(findFrameByTag(source, tag) >= 0 && findFrameByTag(reference, tag) >= 0,
                QStringLiteral("Both rigs need standard humanoid bone tags"));
    const QList<BindMismatch> off = bindMismatches(reference);
    if (off.isEmpty())
        return;
    // The worst two say whether it is one stray bone or the whole skeleton.
    QString message = QStringLiteral("VC bind matrices do not match the skeleton: %1 off by %2")
                          .arg(off[0].bone, deviation(off[0].off));
    if (off.size() > 1)
        message += QStringLiteral(", %1 by %2").arg(off[1].bone, deviation(off[1].off));
    fail(message + QStringLiteral(" (limit %1)").arg(deviation(BindMatrixTolerance)));
}

QList<QMatrix4x4> inverseBindsFromSkeleton(const Model& reference)
{
    const Pose bind = bindPose(reference);
    QList<QMatrix4x4> out;
    // One matrix per existing entry, in skin bone order, so the result can replace the old list
    // directly. bindMismatches then finds products close to the identity for bones whose matrix
    // can be inverted.
    for (qsizetype bone = 0; bone < reference.geometries[0].inverseBindMatrices.size(); ++bone)
        out.append(bind[reference.boneFrames[bone]].inverted());
    return out;
}

// Answers false instead of throwing, so it can be asked about models not yet checked. The size
// tests come first in each condition because the later ones read geometries[0].
bool isTransferPair(const Model& open, const Model& chosen, std::uint32_t chosenStamp)
{
    if (open.geometries.size() != 1 || open.geometries[0].skinVertices.isEmpty())
        return false;
    if (open.geometries[0].structStamp != saVersionStamp)
        return false;
    if (chosenStamp != VcOldVersionStamp && chosenStamp != vcVersionStamp)
        return false;
    return chosen.geometries.size() == 1 && chosen.boneFrames.size() == VcSkinBones
        && chosen.geometries[0].inverseBindMatrices.size() == VcSkinBones;
}

void validateSkin(const Geometry& geometry)
{
    require(!geometry.positions.isEmpty() && !geometry.triangles.isEmpty()
                && geometry.skinVertices.size() == geometry.positions.size(),
            QStringLiteral("Choose a skinned character with triangles"));
    for (const SkinVertex& vertex : geometry.skinVertices) {
        // Adds all four slots, so unused ones must hold 0. A vertex with no weights sums to 0 and
        // is refused too.
        const float sum = vertex.weights[0] + vertex.weights[1] + vertex.weights[2] + vertex.weights[3];
        require(std::abs(sum - 1) < WeightSumTolerance,
                QStringLiteral("Input skin contains unweighted or unnormalized vertices"));
    }
}

void bendTest(const Model& model)
{
    const Pose bind = bindPose(model);
    const QMatrix4x4 body = bodyFrame(model, bind, true);
    const int neck = findFrameByTag(model, BoneTag::Neck);
    const int foot = findFrameByTag(model, BoneTag::LeftFoot);
    require(neck >= 0 && foot >= 0, LimbJointMessage);
    // The limit scales with the figure: with 1.5 units between neck and foot, an edge may grow by
    // less than 0.3.
    const float stretchLimit = BendStretchShare * framePosition(bind, neck).distanceToPoint(framePosition(bind, foot));
    for (int tag : BendJoints) {
        const int joint = findFrameByTag(model, tag);
        require(joint >= 0, LimbJointMessage);
        const QVector3D pivot = framePosition(bind, joint);
        // Arms turn about the body frame's second column and legs about its first.
        const QVector3D axis = body.column(isArmJoint(tag) ? 1 : 0).toVector3D();
        QMatrix4x4 bend;
        // Applied to a point from the last call to the first: the pivot moves to the origin, the
        // turn happens there, and the point moves back. Without the two shifts the limb would
        // swing about the model's origin.
        bend.translate(pivot);
        bend.rotate(BendDegrees, axis);
        bend.translate(-pivot);
        Pose bent = bind;
        QList<bool> moved(model.frames.size(), false);
        // Carries the bend down to all descendants in one pass, which relies on parents standing
        // before their children in the frame list. Starting at the joint is enough for the same
        // reason.
        for (qsizetype f = joint; f < model.frames.size(); ++f) {
            moved[f] = f == joint || (model.frames[f].parent >= 0 && moved[model.frames[f].parent]);
            if (moved[f])
                bent[f] = bend * bent[f];
        }
        for (const Geometry& geometry : model.geometries) {
            const QList<QVector3D> posed = posedPositions(model, geometry, bent);
            for (const Triangle& triangle : geometry.triangles)
                for (int edge = 0; edge < 3; ++edge) {
                    const int a = triangle.vertices[edge], b = triangle.vertices[(edge + 1) % 3];
                    // Only lengthening counts: an edge that shrinks gives a negative value and
                    // passes. Rest lengths come from the stored positions.
                    const float stretch = posed[a].distanceToPoint(posed[b])
                        - geometry.positions[a].distanceToPoint(geometry.positions[b]);
                    require(stretch < stretchLimit,
                            QStringLiteral("Excessive triangle stretch in the bend test. Check alignment and source "
                                           "weights."));
                }
        }
    }
}

QByteArray transferToVc(const Model& source, const QByteArray& referenceBytes, const Pose& alignedPose,
                        bool rebuildReferenceBind)
{
    Model reference = readModel(referenceBytes);
    // Both size tests must precede the uses of geometries[0] and the posing of the source by
    // alignedPose, which has one matrix per source frame.
    require(source.geometries.size() == 1 && reference.geometries.size() == 1
                && alignedPose.size() == source.frames.size(),
            QStringLiteral("Transfer needs two single-mesh characters"));
    validateSkin(source.geometries[0]);
    validateSkin(reference.geometries[0]);
    const std::uint32_t stamp = dffVersionStamp(referenceBytes);
    require(isTransferPair(source, reference, stamp),
            QStringLiteral("Open a San Andreas RW 3.6 character first and choose a 24-bone VC PC reference."));
    // Has to run before checkReference, which would otherwise refuse the very mismatch being
    // repaired. The new matrices reach the file through vcGeometry, as vcCharacter reads the
    // reference bytes again.
    if (rebuildReferenceBind)
        reference.geometries[0].inverseBindMatrices = inverseBindsFromSkeleton(reference);
    checkReference(source, reference);

    // Posing the source mesh by the aligned pose gives the positions that are written and later
    // compared with the file.
    QList<QVector3D> converted = posedPositions(source, source.geometries[0], alignedPose);
    const QList<SkinVertex> skin = surfaceTransfer(source, reference, converted);
    const Geometry geometry = vcGeometry(source, reference, alignedPose, converted, skin, stamp);
    const QByteArray bytes = writeModel(vcCharacter(referenceBytes, geometry, stamp));

    const Model written = readModel(bytes);
    require(written.geometries.size() == 1, QStringLiteral("Converted mesh topology changed"));
    const Geometry& mesh = written.geometries[0];
    validateSkin(mesh);
    const QList<QVector3D> exported = posedPositions(written, mesh, bindPose(written));
    // Equal sizes are established first, since the loop below indexes both lists together.
    require(exported.size() == converted.size() && mesh.triangles.size() == source.geometries[0].triangles.size(),
            QStringLiteral("Converted mesh topology changed"));
    // In its own bind pose the written skin should leave each vertex where it was placed; a shift
    // of 0.001 or more means that matrices, weights and positions do not belong together.
    for (qsizetype i = 0; i < exported.size(); ++i)
        require(exported[i].distanceToPoint(converted[i]) < ExportedPositionTolerance,
                QStringLiteral("Exported bind pose does not match the preview"));
    bendTest(written);
    return bytes;
}

QString transferSummary(bool rebuiltReferenceBind)
{
    return QStringLiteral("Saved 24-bone DFF • ")
        + (rebuiltReferenceBind ? QStringLiteral("Bind matrices rebuilt from the reference's skeleton • ") : QString())
        + QStringLiteral("Test with VC ped.ifp using Choose DFF… • Convert the source TXD separately.");
}
