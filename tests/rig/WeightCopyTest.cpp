#include "RigTesting.h"

#include "rig/WeightCopy.h"
#include "support/ErrorMessage.h"
#include "support/Samples.h"

#include <gtest/gtest.h>

namespace {

struct Dff {
    QByteArray bytes;
    Model model;
};

Dff dff(const DffClump& clump)
{
    Dff d;
    d.bytes = dffClump(clump);
    d.model = readModel(d.bytes);
    return d;
}

// Bytes outside [from, to) must be untouched.
void expectOnlyChanged(const QByteArray& before, const QByteArray& after, qsizetype from, qsizetype to)
{
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.left(from), before.left(from));
    EXPECT_EQ(after.mid(to), before.mid(to));
}

} // namespace

TEST(CopyWeights, RewritesOnlyTheSkinDataWithTheNearestDonorVertex)
{
    // The destination's used-bone table has ten entries; the donor weights only bones 3 and 7.
    DffClump target = vcHumanoid(DffStampVc34, true);
    target.geometries[0].skin->usedBones = QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a", 10);
    target.geometries[0].skin->maxWeights = 1;
    DffClump donorClump = vcHumanoid();
    for (qsizetype v = 0; v < donorClump.geometries[0].skin->indices.size(); ++v) {
        donorClump.geometries[0].skin->indices[v] = {3, std::uint8_t(v % 2 ? 7 : 9), 7, 0};
        donorClump.geometries[0].skin->weights[v] = {0.25f, v % 2 ? 0.5f : 0.0f, 0.5f, 0}; // sums as stored
    }
    const Dff to = dff(target), donor = dff(donorClump);
    const QByteArray out = copyWeightsInFile(to.bytes, donor.model);

    const qsizetype o = skinIndexOffset(to.bytes);
    const qsizetype v = to.model.geometries[0].positions.size();
    const qsizetype donorOffset = skinIndexOffset(donor.bytes);
    expectOnlyChanged(to.bytes, out, o - 12, o + 20 * v);
    EXPECT_EQ(out.mid(o - 10, 10), QByteArray("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10));
    EXPECT_EQ(out[o - 12], 4);
    EXPECT_EQ(out[o - 11], to.bytes[o - 11]);
    // Same positions in both: every vertex takes its own counterpart's bytes.
    EXPECT_EQ(out.mid(o, 20 * v), donor.bytes.mid(donorOffset, 20 * v));
}

TEST(CopyWeights, SameSkinGivesTheSameBytesAndTiesGoToTheFirstDonorVertex)
{
    const Dff chain = dff(dffBoneChainClump(false));
    EXPECT_EQ(copyWeightsInFile(chain.bytes, chain.model), chain.bytes);

    // Destination vertex 3 at (1, 1, 0) is equally far from donor vertices 1 (0, 1, 0) and
    // the donor's vertex moved to (2, 1, 0): the first in donor order wins.
    DffClump tied = dffBoneChainClump(false);
    tied.geometries[0].positions[3] = {2, 1, 0};
    tied.geometries[0].positions[0] = {1, 1, 5};
    const Dff donor = dff(tied);
    const QByteArray out = copyWeightsInFile(chain.bytes, donor.model);
    const qsizetype o = skinIndexOffset(chain.bytes);
    EXPECT_EQ(out.mid(o + 12, 4), donor.bytes.mid(skinIndexOffset(donor.bytes) + 4, 4));
    EXPECT_EQ(out.mid(o + 16 + 48, 16), donor.bytes.mid(skinIndexOffset(donor.bytes) + 16 + 16, 16));
    // A skin without a used-bone table keeps its header.
    expectOnlyChanged(chain.bytes, out, o, o + 20 * 4);
}

TEST(CopyWeights, RefusesSkinsItCannotPair)
{
    const DffClump chain = dffBoneChainClump(true);
    const auto failure = [](const DffClump& to, const DffClump& from) {
        const Dff a = dff(to), b = dff(from);
        return messageOf([&] { copyWeights(a.model, b.model); });
    };
    DffClump twoMeshes = chain;
    twoMeshes.geometries.append(chain.geometries[0]);
    twoMeshes.atomics.append({0, 1});
    EXPECT_EQ(failure(chain, twoMeshes), "Transfer needs two single-mesh peds");
    DffClump unskinned = dffStaticClump();
    EXPECT_EQ(failure(unskinned, chain),
              "Cannot copy weights between these skins (0 and 3 bones). For SA to VC, open the SA model first and "
              "choose a 24-bone VC PC donor.");
    EXPECT_EQ(failure(chain, vcHumanoid()),
              "Cannot copy weights between these skins (3 and 24 bones). For SA to VC, open the SA model first and "
              "choose a 24-bone VC PC donor.");
    DffClump reordered = chain;
    std::swap(reordered.frames[2].boneId, reordered.frames[3].boneId);
    reordered.frames[1].hierarchy = {{0, 0, 0}, {2, 1, 0}, {1, 2, 0}};
    EXPECT_EQ(failure(chain, reordered), "Bone order differs");
    DffClump smallTable = chain;
    smallTable.geometries[0].skin->usedBones = QByteArray("\x00", 1);
    EXPECT_EQ(failure(smallTable, chain), "Destination bone table too small");
    // 12248 × 12248 = 150013504 vertex pairs reach the limit.
    DffClump dense = chain;
    dense.geometries[0].positions = QList<QVector3D>(12248, QVector3D());
    dense.geometries[0].skin->indices = QList<std::array<std::uint8_t, 4>>(12248, {0, 0, 0, 0});
    dense.geometries[0].skin->weights = QList<std::array<float, 4>>(12248, {1, 0, 0, 0});
    EXPECT_EQ(failure(dense, dense), "Meshes too dense for nearest-vertex transfer");
}

TEST(CopyWeights, RealSanAndreasPedAndItsViceCityDonorDifferInBones)
{
    const QByteArray sa = sampleBytes("rwparser_wuzimu.dff");
    const QByteArray vc = sampleBytes("ics_player3.dff");
    if (sa.isEmpty() || vc.isEmpty())
        GTEST_SKIP() << samplesAbsent();
    const Model source = readModel(sa), donor = readModel(vc);
    EXPECT_EQ(messageOf([&] { copyWeights(source, donor); }),
              "Cannot copy weights between these skins (32 and 24 bones). For SA to VC, open the SA model first and "
              "choose a 24-bone VC PC donor.");
    // Onto itself every vertex finds itself or an earlier twin with the same weights, and the
    // used-bone table is already the one the rule rebuilds: the file comes back byte for byte.
    const QByteArray self = copyWeightsInFile(sa, source);
    EXPECT_EQ(self.size(), sa.size());
    EXPECT_EQ(self, sa);
}
