/*
 * Runs the weight copy and the Vice City transfer on built fixtures and on two sample files, and
 * compares the SHA-256 of each result with a stored hex digest. A table pairs each label and
 * digest with a lambda that builds its input and returns the output bytes, and one loop at the end
 * runs them. A digest shows that some byte changed but not which, so the label is the way back to
 * the failing path. Cases that need samples are left out unless both files were read, and the test
 * then reports itself as skipped.
 */
#include "RigTesting.h"

#include "models/Pose.h"
#include "renderware/ByteWriter.h"
#include "rig/Alignment.h"
#include "rig/VcTransfer.h"
#include "rig/WeightCopy.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <functional>

// The weight copy and the Vice City writer were rebuilt on the model value; these digests were
// taken from the byte-patching writers before that, so every output must stay what it was.

namespace {

// toHex gives lowercase digits, so the digests in the table must be lowercase too.
QByteArray digest(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

// The real Vice City ped with each inverse bind matrix replaced by the inverse of its bone's
// bind matrix, so the rig transfer accepts it as a reference.
QByteArray consistentViceCityPed(const QByteArray& vc)
{
    const Model reference = readModel(vc);
    const Pose bind = bindPose(reference);
    const qsizetype vertices = reference.geometries[0].positions.size();
    QByteArray out = vc;
    // Each vertex takes 20 bytes before the matrices: four index bytes and four 4-byte weights.
    // With 100 vertices the first matrix entry starts 2004 bytes into the skin body.
    const qsizetype matrices = skinBodyOffset(vc) + 4 + 20 * vertices; // old layout: no used-bone list
    for (int bone = 0; bone < 24; ++bone) {
        // The pose is indexed by frame and the matrices by bone, so boneFrames has to translate
        // between them.
        const QMatrix4x4 inverse = bind[reference.boneFrames[bone]].inverted();
        // An entry is 68 bytes, a 4-byte marker and sixteen floats; bone 2 starts at 136 and its
        // floats at 140.
        const qsizetype at = matrices + 68 * bone + 4; // past the marker
        // Columns lie 16 bytes apart and only their first three floats are written, so the fourth
        // keeps the file's bytes. Row 1 of column 2 lands 36 bytes past the start.
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 3; ++row)
                storeFloat(out, at + 16 * column + 4 * row, inverse(row, column));
    }
    return out;
}

// The output is a function so that a case does no work until the loop calls it; a sample case must
// not run on empty bytes.
struct Pinned {
    const char* what;
    std::function<QByteArray()> output;
    const char* sha256;
    bool needsSamples = false;
};

} // namespace

TEST(PinnedOutputs, WeightCopyAndViceCityWriterStayByteIdentical)
{
    // Both byte arrays are captured by reference below and so must outlive the table.
    const QByteArray wuzimu = sampleBytes("rwparser_wuzimu.dff");
    const QByteArray ics = sampleBytes("ics_player3.dff");
    const Pinned cases[] = {
        {"weights onto a ten-entry used-bone table",
         [] {
             DffClump target = vcHumanoid(DffStampVc34, true);
             target.geometries[0].skin->usedBones = QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a", 10);
             target.geometries[0].skin->maxWeights = 1;
             DffClump donor = vcHumanoid();
             // Odd vertices name bone 7 twice and sum to 0.25 + 0.5 + 0.5 = 1.25; even ones carry
             // a zero weight ahead of a used slot and sum to 0.75. The digest thus covers repeated
             // bones, gaps and sums other than 1.
             for (qsizetype v = 0; v < donor.geometries[0].skin->indices.size(); ++v) {
                 donor.geometries[0].skin->indices[v] = {3, std::uint8_t(v % 2 ? 7 : 9), 7, 0};
                 donor.geometries[0].skin->weights[v] = {0.25f, v % 2 ? 0.5f : 0.0f, 0.5f, 0};
             }
             const QByteArray bytes = dffClump(target);
             return copyWeightsInFile(bytes, modelOf(donor));
         },
         "85fe51b4e65febbbd60b9f4d52eba4e9ba0803c5f96960b28bff7e7fbe99e9e2"},
        {"weights from a tied donor onto the old skin layout",
         [] {
             // Only the donor is edited; the target comes from a fresh call of the same fixture
             // and keeps its own positions.
             DffClump tied = dffBoneChainClump(false);
             tied.geometries[0].positions[3] = {2, 1, 0};
             tied.geometries[0].positions[0] = {1, 1, 5};
             const QByteArray bytes = dffClump(dffBoneChainClump(false));
             return copyWeightsInFile(bytes, modelOf(tied));
         },
         "82a86d2c5e5aeca227876b4f4c32029f7d03ea9f197d666b2a477a559469f79d"},
        {"weights of the San Andreas ped onto itself",
         [&] { return copyWeightsInFile(wuzimu, readModel(wuzimu)); }, "5898aaaf23e62a62e9da863c26124fcc1ff65e530865eb7d623d76dd84ee4259", true},
        {"fixture pair onto the RW 3.3 reference",
         [] {
             const Model source = modelOf(saHumanoid(transferSourceShape()));
             return transferToVc(source, dffClump(vcHumanoid(DffStampVc33, false)), bindPose(source));
         },
         "0133b47a61da2047b62bbc16674d27874d454783cb99df2c0c241f91fe9a7f18"},
        {"fixture pair onto the RW 3.4 reference",
         [] {
             const Model source = modelOf(saHumanoid(transferSourceShape()));
             return transferToVc(source, dffClump(vcHumanoid(DffStampVc34, false)), bindPose(source));
         },
         "2c9d5d589543b1c90993ea431ad79ed46201f5f0636023833aa2b1f374c1046b"},
        {"fixture pair onto the RW 3.4 reference with a used-bone table",
         [] {
             const Model source = modelOf(saHumanoid(transferSourceShape()));
             return transferToVc(source, dffClump(vcHumanoid(DffStampVc34, true)), bindPose(source));
         },
         "5430125c00aba2751a0265365aa861a1273d59d03f5d2703baf2d4ce03c1d7dd"},
        {"fixture pair scaled and aligned with Match height",
         [] {
             const Model source = scaledTransferSource();
             const QByteArray reference = dffClump(vcHumanoid());
             return transferToVc(source, reference, alignToReference(source, readModel(reference), 0, 0, true, true));
         },
         "93483e23c8080087b8377b7c4375a4a768495f3119802b76f09eef462abd1308"},
        {"the real San Andreas ped onto the real Vice City ped with consistent bind matrices",
         [&] {
             const QByteArray reference = consistentViceCityPed(ics);
             const Model source = readModel(wuzimu);
             return transferToVc(source, reference, alignToReference(source, readModel(reference), 0, 0, true, false));
         },
         "c24b9b271c831e0108073980ecc7be247b028945aa0ce0e9a9b1a91e5b7e40ba", true},
    };
    // One missing file drops all sample cases, even the one that reads only the San Andreas ped.
    const bool samples = !wuzimu.isEmpty() && !ics.isEmpty();
    for (const Pinned& c : cases)
        if (samples || !c.needsSamples)
            EXPECT_EQ(digest(c.output()), QByteArray(c.sha256)) << c.what;
    // GTEST_SKIP returns from the test body, so it has to come after the loop or the fixture cases
    // would not run.
    if (!samples)
        GTEST_SKIP() << "samples folder ../shared/samples absent: the real-file cases were not checked";
}
