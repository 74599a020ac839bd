/*
 * Checks the model reader and writer against sample ped files on disk, one run per row of the
 * table at the end. Each run reads a file, compares its skeleton, weights, UV sets and material
 * with the numbers in its row, then compares the bone indices with the raw bytes they came from.
 * Last, the file is read again in its whole-file form and written back. A run is skipped when its
 * sample is absent.
 */
#include "models/ModelVariants.h"

#include "archive/AssetFile.h"
#include "support/Samples.h"

#include <gtest/gtest.h>

#include <QFile>

#include <set>

namespace {

struct RealPed {
    const char* file;
    int frames;
    int bones;
    int usedBones;
    int vertices; // 0: not checked
    // The highest slot in use plus one, not a count of non-zero weights: weights in slots 0 and 2
    // alone give 3.
    int maxWeights;   // most weight slots any vertex uses
    int skinIndexOffset; // where the bone indices lie in the file
    const char* texture;
};

class RealPeds : public testing::TestWithParam<RealPed> {};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of RealPed;
// a failure then names the file.
void PrintTo(const RealPed& ped, std::ostream* os)
{
    *os << ped.file;
}

TEST_P(RealPeds, ReadWithTheirSkeletonAndWeights)
{
    const RealPed& ped = GetParam();
    const QString path = QStringLiteral(KLVN_SAMPLES_DIR "/") + ped.file;
    if (!QFile::exists(path))
        GTEST_SKIP() << samplesAbsent();
    const QByteArray bytes = readAssetFile(path);
    const QList<Model> variants = readModelVariants(bytes);
    ASSERT_EQ(variants.size(), 1);
    const Model& model = variants[0];
    EXPECT_EQ(model.frames.size(), ped.frames);
    EXPECT_EQ(model.boneFrames.size(), ped.bones);
    ASSERT_EQ(model.geometries.size(), 1);
    const Geometry& g = model.geometries[0];
    if (ped.vertices != 0)
        EXPECT_EQ(g.positions.size(), ped.vertices);
    EXPECT_EQ(g.skin.usedBones.size(), ped.usedBones);
    EXPECT_EQ(g.inverseBindMatrices.size(), ped.bones);
    ASSERT_EQ(g.skinVertices.size(), g.positions.size());
    EXPECT_FALSE(g.triangles.isEmpty());

    // Every bone frame carries its own node id, and node ids are distinct.
    std::set<std::int32_t> ids;
    // The set drops repeats, so two of 24 bones sharing an id would leave 23.
    for (std::int32_t frame : model.boneFrames)
        ids.insert(model.frames[frame].boneId);
    EXPECT_EQ(int(ids.size()), ped.bones);

    int mostSlots = 0;
    for (qsizetype v = 0; v < g.skinVertices.size(); ++v) {
        const SkinVertex& vertex = g.skinVertices[v];
        float sum = 0.0f;
        for (int slot = 0; slot < 4; ++slot) {
            sum += vertex.weights[slot];
            if (vertex.weights[slot] != 0.0f)
                mostSlots = std::max(mostSlots, slot + 1);
        }
        ASSERT_NEAR(sum, 1.0f, 1e-3) << "vertex " << v;
    }
    EXPECT_EQ(mostSlots, ped.maxWeights);

    // The bone indices are those at their place in the file.
    const auto* indices = reinterpret_cast<const unsigned char*>(bytes.constData() + ped.skinIndexOffset);
    // Four bytes a vertex, one per slot: slot 2 of vertex 10 is byte 42 after the offset. The
    // offset holds for this exact sample only.
    for (qsizetype v = 0; v < g.skinVertices.size(); ++v)
        for (int slot = 0; slot < 4; ++slot)
            ASSERT_EQ(indices[v * 4 + slot], g.skinVertices[v].bones[slot]) << v;

    // One UV set, normals and one textured material; the whole file written back as it was.
    EXPECT_EQ(g.uvSets.size(), 1);
    EXPECT_EQ(g.uvSets[0].size(), g.positions.size());
    EXPECT_EQ(g.normals.size(), g.positions.size());
    ASSERT_EQ(g.materials.materials.size(), 1);
    ASSERT_TRUE(g.materials.materials[0].texture.has_value());
    EXPECT_EQ(g.materials.materials[0].texture->name, QString::fromLatin1(ped.texture));
    EXPECT_EQ(writeModelFile(readModelFile(bytes)), bytes);
}

// The two zeros differ in meaning: the first row's usedBones of 0 demands an empty list, while the
// second row's vertices of 0 turns that check off.
INSTANTIATE_TEST_SUITE_P(Samples, RealPeds,
                         testing::Values(RealPed{"ics_player3.dff", 25, 24, 0, 594, 3, 38289, "SEAL_Wor"},
                                         RealPed{"rwparser_wuzimu.dff", 33, 32, 31, 0, 4, 60503, "wuzimu"}));

} // namespace
