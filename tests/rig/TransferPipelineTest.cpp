/*
 * Takes San Andreas characters through the whole transfer: a source model, reference bytes and a
 * pose go in, and the returned DFF is read back and compared with both sides. Successful transfers
 * are checked for skin layout, bone mapping and aligned positions, and faulty input for the exact
 * message it raises. Further tests cover the rebuilding of bind matrices, on fixtures and on
 * sample files, and the bend test on its own. Errors arrive as exceptions that messageOf turns
 * into text, with "<no error>" when nothing was thrown. A pose has to be made from the same source
 * model it is passed with.
 */
#include "RigTesting.h"

#include "models/Pose.h"
#include "rig/Alignment.h"
#include "rig/SurfaceTransfer.h"
#include "rig/VcTransfer.h"
#include "support/ChunkTree.h"
#include "support/ErrorMessage.h"
#include "support/Samples.h"

#include <gtest/gtest.h>

namespace {

// Three different faults below share this text, so a match alone does not tell which condition
// refused the pair.
const std::string PairMessage =
    "Open a San Andreas RW 3.6 character first and choose a 24-bone VC PC reference.";

// The frame list chunk of a DFF clump, header included.
QByteArray frameListOf(const QByteArray& dff)
{
    // A chunk header is 12 bytes with the size at offset 4. The clump's struct header starts at
    // 12, so its size is at 16 and its body at 24; a 12-byte struct puts the frame list at 36.
    const qsizetype structSize = qsizetype(*reinterpret_cast<const quint32*>(dff.constData() + 16));
    const qsizetype at = 24 + structSize;
    // The stored size leaves out the header, hence the added 12.
    return dff.mid(at, 12 + qsizetype(*reinterpret_cast<const quint32*>(dff.constData() + at + 4)));
}

// The bytes are kept beside the model because some checks compare raw chunks, which a parsed model
// could not show to be identical.
struct Written {
    Model model;
    QByteArray bytes;
};

// An exception from the transfer or from reading its result is not caught here, so it fails the
// calling test.
Written transferred(const Model& source, const QByteArray& reference, const Pose& pose)
{
    Written out;
    out.bytes = transferToVc(source, reference, pose);
    out.model = readModel(out.bytes);
    return out;
}

} // namespace

TEST(TransferToVc, FixturePairBecomesA24BoneVcCharacterInBothSkinLayouts)
{
    const Model source = modelOf(saHumanoid(transferSourceShape()));
    for (const auto& [stamp, usedTable] : {std::pair{DffStampVc33, false}, {DffStampVc34, false}, {DffStampVc34, true}}) {
        SCOPED_TRACE(stamp);
        const QByteArray reference = dffClump(vcHumanoid(stamp, usedTable));
        const Written out = transferred(source, reference, bindPose(source));
        EXPECT_EQ(chunkTreeFault(out.bytes), QString());
        // Bytes 8 to 11 of the clump header hold the version stamp; the output must carry the
        // reference's stamp, not the San Andreas one.
        EXPECT_EQ(out.bytes.mid(8, 4), reference.mid(8, 4));
        EXPECT_EQ(frameListOf(out.bytes), frameListOf(reference));
        ASSERT_EQ(out.model.geometries.size(), 1);
        const Geometry& mesh = out.model.geometries[0];
        EXPECT_EQ(out.model.boneFrames.size(), 24);
        // Exact equality holds because the matrices are not rebuilt unless the transfer is asked
        // to.
        EXPECT_EQ(mesh.inverseBindMatrices, readModel(reference).geometries[0].inverseBindMatrices);
        EXPECT_EQ(mesh.positions.size(), source.geometries[0].positions.size());
        // The output follows the reference's skin layout, with a used-bone table only where the
        // reference has one.
        EXPECT_EQ(!mesh.skin.usedBones.isEmpty(), usedTable);
        // Each prism is weighted wholly to one bone and has no edge to another, so every vertex
        // ends wholly on the reference bone of its own tag, or of its nearest tagged ancestor.
        const Geometry& from = source.geometries[0];
        // Vertex v must be the same vertex in source and output, so the transfer has to keep the
        // vertex order as well as the count.
        for (qsizetype v = 0; v < mesh.positions.size(); ++v) {
            const SkinVertex& got = mesh.skinVertices[v];
            EXPECT_EQ(got.weights[0], 1.0f) << v;
            int frame = source.boneFrames[from.skinVertices[v].bones[0]];
            // Climbs from the source bone to the first frame whose tag the output also has. It
            // relies on such an ancestor existing for every weighted bone.
            while (findFrameByTag(out.model, source.frames[frame].boneId) < 0)
                frame = source.frames[frame].parent;
            // Tags are compared because bone and frame numbers differ between the two skeletons.
            EXPECT_EQ(out.model.frames[out.model.boneFrames[got.bones[0]]].boneId, source.frames[frame].boneId) << v;
        }
    }
}

TEST(TransferToVc, MatchHeightWritesTheMeshExactlyAsAligned)
{
    const Model source = scaledTransferSource();
    const QByteArray reference = dffClump(vcHumanoid());
    const Model referenceModel = readModel(reference);
    // Indexed by matchHeight: slot 0 is the height without matching, slot 1 the height with it.
    float extent[2] = {};
    for (bool matchHeight : {false, true}) {
        SCOPED_TRACE(matchHeight);
        const Pose aligned = alignToReference(source, referenceModel, 0, 0, true, matchHeight);
        // These are the source vertices as the aligned pose places them, and the written mesh must
        // repeat them one for one.
        const QList<QVector3D> shown = posedPositions(source, source.geometries[0], aligned);
        const Written out = transferred(source, reference, aligned);
        const QList<QVector3D> written = out.model.geometries[0].positions;
        ASSERT_EQ(written.size(), shown.size());
        for (qsizetype v = 0; v < shown.size(); ++v)
            EXPECT_LT(written[v].distanceToPoint(shown[v]), 1e-5f) << v;
        // Height is measured along z as highest minus lowest, so the source's offset cancels out.
        float low = written[0].z(), high = low;
        for (const QVector3D& p : written)
            low = std::min(low, p.z()), high = std::max(high, p.z());
        extent[matchHeight] = high - low;
    }
    // The source is built at scale 0.8. Unmatched it keeps that size and matched it grows to the
    // reference's, so the ratio is 1 / 0.8 = 1.25.
    EXPECT_NEAR(extent[1] / extent[0], 1 / 0.8f, 1e-3f);
}

TEST(TransferToVc, RefusesWhatItCannotConvertWithTheStepsMessage)
{
    const DffClump sa = saHumanoid(transferSourceShape());
    const DffClump vc = vcHumanoid();
    const Model source = readModel(dffClump(sa));
    // The source is read outside messageOf and the reference inside the transfer, so only a fault
    // in the reference's bytes can show up as a message; an unreadable source would end the test.
    const auto run = [](const DffClump& from, const QByteArray& to) {
        const Model model = readModel(dffClump(from));
        return messageOf([&] { transferToVc(model, to, bindPose(model)); });
    };

    DffClump twoGeometries = vc;
    twoGeometries.geometries.append(vc.geometries[0]);
    // The stamp is stored on the clump and on its geometry, and both have to change for a
    // consistent Vice City file.
    DffClump vcSource = sa;
    vcSource.stamp = DffStampVc34;
    vcSource.geometries[0].stamp = DffStampVc34;
    DffClump saReference = vc;
    saReference.stamp = DffStampSa;
    DffClump missingBind = vc;
    missingBind.geometries[0].skin->inverseBind.removeLast();
    missingBind.geometries[0].skin->boneCount = 23;
    // With 23 bones the highest valid index is 22, so bone 23 is lowered to it. Otherwise the file
    // would hold an index out of range as well as the wrong bone count.
    for (auto& bones : missingBind.geometries[0].skin->indices)
        bones[0] = std::min<std::uint8_t>(bones[0], 22);
    DffClump offBind = vc;
    // A shift of 0.01 is twice the limit of 0.005 that the message quotes.
    offBind.geometries[0].skin->inverseBind[7].translate(0.01f, 0, 0);
    DffClump unnormalised = sa;
    // The three weight variants bracket the tolerance: 0.994 and 1.006 miss 1 by 0.006 and are
    // refused, while 0.996 misses it by 0.004 and passes.
    unnormalised.geometries[0].skin->weights[3] = {0.994f, 0, 0, 0};
    DffClump justNormalised = sa;
    justNormalised.geometries[0].skin->weights[3] = {0.996f, 0, 0, 0};
    DffClump overNormalised = sa;
    overNormalised.geometries[0].skin->weights[3] = {1.006f, 0, 0, 0};
    DffClump noTriangles = vc;
    noTriangles.geometries[0].triangles.clear();
    noTriangles.geometries[0].binMesh = false;
    DffClump noNeckTag = vc;
    for (DffFrame& frame : noNeckTag.frames)
        if (frame.boneId == 4)
            frame.boneId = 9;
    // The tag is stored in the frame and again in the hierarchy held by frame 1. Both are renamed
    // so that the skeleton still has 24 bones and the missing neck is the only fault.
    for (DffHAnimNode& node : noNeckTag.frames[1].hierarchy)
        if (node.id == 4)
            node.id = 9;

    // Each row changes one side and leaves the other as the plain fixture, so the message can be
    // put down to that one change.
    const struct {
        const char* what;
        DffClump from;
        QByteArray to;
        std::string message;
    } cases[] = {
        {"reference with two geometries", sa, dffClump(twoGeometries), "Transfer needs two single-mesh characters"},
        {"reference without triangles", sa, dffClump(noTriangles), "Choose a skinned character with triangles"},
        {"source weights summing to 0.994", unnormalised, dffClump(vc),
         "Input skin contains unweighted or unnormalized vertices"},
        {"source weights summing to 1.006", overNormalised, dffClump(vc),
         "Input skin contains unweighted or unnormalized vertices"},
        {"Vice City source", vcSource, dffClump(vc), PairMessage},
        {"San Andreas reference", sa, dffClump(saReference), PairMessage},
        {"reference with 23 inverse bind matrices", sa, dffClump(missingBind), PairMessage},
        {"reference without a neck tag", sa, dffClump(noNeckTag), "Both rigs need standard humanoid bone tags"},
        {"reference bind matrix off by 0.01", sa, dffClump(offBind),
         "VC bind matrices do not match the skeleton: R UpperArm off by 0.01 (limit 0.005)"},
        {"source weights summing to 0.996", justNormalised, dffClump(vc), "<no error>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.from, c.to), c.message) << c.what;
    // An empty pose has no entries for the source's frames and is refused with the same text as a
    // second geometry.
    EXPECT_EQ(messageOf([&] { transferToVc(source, dffClump(vc), Pose()); }),
              "Transfer needs two single-mesh characters");
    EXPECT_EQ(messageOf([&] { transferToVc(source, QByteArray(), bindPose(source)); }), "Invalid or truncated asset");
}

// The reference is checked on its own, as the window checks it when it is chosen; the message
// names the two worst bones. Rebuilt from the skeleton, the same reference transfers, and the
// written file's bind matrices match its skeleton.
TEST(TransferToVc, RebuildsAReferencesBindMatricesFromItsSkeletonOnlyWhenAsked)
{
    const DffClump sa = saHumanoid(transferSourceShape());
    DffClump vc = vcHumanoid();
    // A quarter turn moves the tip of a unit axis by √2, which is the 1.41 in the message. The
    // root is reported although no vertex is weighted to it.
    vc.geometries[0].skin->inverseBind[0].rotate(90, 0, 0, 1); // the unweighted root
    vc.geometries[0].skin->inverseBind[7].translate(0.01f, 0, 0);
    vc.geometries[0].skin->inverseBind[12].translate(0, 0.004f, 0); // within the limit
    const Model source = readModel(dffClump(sa));
    const Model reference = readModel(dffClump(vc));
    const std::string message = "VC bind matrices do not match the skeleton: Root off by 1.41, R UpperArm by 0.01 "
                                "(limit 0.005)";
    EXPECT_EQ(messageOf([&] { checkReference(source, reference); }), message);
    // Bone 12 is off by 0.004, below the limit of 0.005, so only the root and bone 7 are counted.
    ASSERT_EQ(bindMismatches(reference).size(), 2);
    // Without the rebuild flag the transfer makes the same check itself, so a caller that skipped
    // checkReference gets the same refusal.
    EXPECT_EQ(messageOf([&] { transferToVc(source, dffClump(vc), bindPose(source)); }), message);

    QByteArray out;
    EXPECT_EQ(messageOf([&] { out = transferToVc(source, dffClump(vc), bindPose(source), true); }), "<no error>");
    const Model written = readModel(out);
    EXPECT_EQ(written.boneFrames.size(), 24);
    EXPECT_TRUE(bindMismatches(written).isEmpty());
    // The written file passes as a reference in its turn, which the one it was made from did not.
    EXPECT_EQ(messageOf([&] { checkReference(source, written); }), "<no error>");
    // Rebuilt matrices are the inverses of the bind pose, also for the bone that was within the limit.
    const Pose bind = bindPose(written);
    // Stricter than bindMismatches, which would let the 0.004 on bone 12 through: bind matrix
    // times inverse must give the identity for each bone.
    for (qsizetype bone = 0; bone < 24; ++bone)
        EXPECT_TRUE(qFuzzyCompare(bind[written.boneFrames[bone]] * written.geometries[0].inverseBindMatrices[bone],
                                  QMatrix4x4()))
            << bone;
}

TEST(TransferToVc, RealSanAndreasPedOntoRealViceCityPedNeedsItsBindMatricesRebuilt)
{
    const QByteArray sa = sampleBytes("rwparser_wuzimu.dff");
    const QByteArray vc = sampleBytes("ics_player3.dff");
    if (sa.isEmpty() || vc.isEmpty())
        GTEST_SKIP() << samplesAbsent();
    const Model source = readModel(sa);
    const Model reference = readModel(vc);
    EXPECT_EQ(dffVersionStamp(vc), 0x0C02FFFFu);
    EXPECT_TRUE(isTransferPair(source, reference, dffVersionStamp(vc)));
    // The roles are not interchangeable: the same two files in swapped order are no transfer pair.
    EXPECT_FALSE(isTransferPair(reference, source, dffVersionStamp(sa)));
    // The unweighted root is turned 90°; the upper body's one error reaches down both arms
    // (R UpperArm to R Finger all off by 0.01448), the finger by a hair the most.
    const std::string message =
        "VC bind matrices do not match the skeleton: Root off by 1.41, R Finger by 0.0145 (limit 0.005)";
    // Values are printed to three significant digits, so 0.01448 appears as 0.0145.
    EXPECT_EQ(messageOf([&] { checkReference(source, reference); }), message);
    // Computed once from the reference as read, this pose serves both the refused call and the
    // rebuilding one.
    const Pose aligned = alignToReference(source, reference, 0, 0, true, false);
    EXPECT_EQ(messageOf([&] { transferToVc(source, vc, aligned); }), message);

    QByteArray out;
    EXPECT_EQ(messageOf([&] { out = transferToVc(source, vc, aligned, true); }), "<no error>");
    const Model written = readModel(out);
    ASSERT_EQ(written.geometries.size(), 1);
    EXPECT_EQ(written.geometries[0].inverseBindMatrices.size(), 24);
    EXPECT_EQ(written.geometries[0].triangles.size(), source.geometries[0].triangles.size());
    EXPECT_TRUE(bindMismatches(written).isEmpty());
}

TEST(BendTest, PassesRigidLimbsAndCatchesAVertexWeightedToTheWrongLimb)
{
    const DffClump vc = vcHumanoid();
    EXPECT_EQ(messageOf([&] { bendTest(modelOf(vc)); }), "<no error>");

    // A vertex of the left forearm's prism driven by the right forearm.
    DffClump wrong = vc;
    // These are skin bone indices, not tags or frame numbers.
    const int leftForearmBone = 13, rightForearmBone = 8;
    auto& skin = *wrong.geometries[0].skin;
    // Looks for a vertex whose slots are exactly bone 13 and three zeros. indexOf gives -1 when
    // there is none, and the assertion stops the test before that is used as an index.
    const qsizetype vertex = skin.indices.indexOf(std::array<std::uint8_t, 4>{std::uint8_t(leftForearmBone), 0, 0, 0});
    ASSERT_GE(vertex, 0);
    // Only the bone changes and the weight stays. The neighbouring vertices remain on the left
    // forearm, so triangles between them and this vertex stretch once the limbs bend.
    skin.indices[vertex] = {std::uint8_t(rightForearmBone), 0, 0, 0};
    EXPECT_EQ(messageOf([&] { bendTest(modelOf(wrong)); }),
              "Excessive triangle stretch in the bend test. Check alignment and source weights.");

    DffClump noKnee = vc;
    for (DffFrame& frame : noKnee.frames)
        if (frame.boneId == 52)
            frame.boneId = 59;
    for (DffHAnimNode& node : noKnee.frames[1].hierarchy)
        if (node.id == 52)
            node.id = 59;
    // Joints are found by tag, so renaming tag 52 in both places is enough to lose one, although
    // its bone and vertices are still there.
    EXPECT_EQ(messageOf([&] { bendTest(modelOf(noKnee)); }), "VC reference is missing a limb joint");
}
