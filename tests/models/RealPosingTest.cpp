#include "models/Model.h"
#include "models/Pose.h"

#include "archive/Package.h"
#include "support/Samples.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QByteArray sample(const char* name)
{
    QFile file(QStringLiteral(KLVN_SAMPLES_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// bindPose[boneFrames[j]] * inverseBindMatrices[j] for every skin bone j of the first geometry.
QList<QMatrix4x4> bindProducts(const Model& m)
{
    const Pose bind = bindPose(m);
    QList<QMatrix4x4> out;
    for (qsizetype j = 0; j < m.geometries[0].inverseBindMatrices.size(); ++j)
        out.append(bind[m.boneFrames[j]] * m.geometries[0].inverseBindMatrices[j]);
    return out;
}

// The longest of the four column differences from the identity.
float offIdentity(const QMatrix4x4& m)
{
    float worst = 0.0f;
    for (int c = 0; c < 4; ++c)
        worst = std::max(worst, (m.column(c) - QMatrix4x4().column(c)).length());
    return worst;
}

bool finite(const QMatrix4x4& m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m.constData()[i]))
            return false;
    return true;
}

TEST(RealPosing, ViceCityPedBindsEveryWeightedBoneToItsFrame)
{
    const QByteArray bytes = sample("ics_player3.dff");
    if (bytes.isEmpty())
        GTEST_SKIP() << samplesAbsent();
    const Model m = readModel(bytes);
    ASSERT_EQ(m.geometries[0].inverseBindMatrices.size(), 24);
    QList<bool> weighted(24, false);
    for (const SkinVertex& v : m.geometries[0].skinVertices)
        for (int k = 0; k < 4; ++k)
            if (v.weights[k] != 0.0f)
                weighted[v.bones[k]] = true;
    const QList<QMatrix4x4> products = bindProducts(m);
    for (int j = 0; j < 24; ++j) {
        if (weighted[j])
            EXPECT_LT(offIdentity(products[j]), 0.015f) << "bone " << j;
    }
    // The Root bone carries no weight, and its stored matrix is not the inverse of its frame.
    EXPECT_FALSE(weighted[0]);
    EXPECT_NEAR(offIdentity(products[0]), 1.41f, 0.01f);
}

TEST(RealPosing, SanAndreasPedIsTurnedByOneRotationForEveryBone)
{
    const QByteArray bytes = sample("rwparser_wuzimu.dff");
    if (bytes.isEmpty())
        GTEST_SKIP() << samplesAbsent();
    const Model m = readModel(bytes);
    const QList<QMatrix4x4> products = bindProducts(m);
    ASSERT_EQ(products.size(), 32);
    const QMatrix4x4 turn = products[0];
    for (int j = 1; j < 32; ++j)
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(products[j].constData()[i], turn.constData()[i], 1e-6f) << "bone " << j;
    // A proper rotation without translation, and not the identity: the mesh shows turned.
    EXPECT_NEAR(turn.determinant(), 1.0, 1e-5);
    EXPECT_NEAR(turn.column(3).toVector3D().length(), 0.0f, 1e-5f);
    EXPECT_GT(offIdentity(turn), 1.0f);
}

TEST(RealPosing, CutsceneClipsPoseBothPeds)
{
    const QByteArray clips = sample("cr_cuts.img_nafta.ifp");
    const QByteArray vc = sample("ics_player3.dff");
    const QByteArray sa = sample("rwparser_wuzimu.dff");
    if (clips.isEmpty() || vc.isEmpty() || sa.isEmpty())
        GTEST_SKIP() << samplesAbsent();
    const BlockList package = splitPackage(clips);
    ASSERT_EQ(package.blocks.size(), 3);
    const struct {
        Model model;
        int matches;
    } peds[] = {{readModel(vc), 18}, {readModel(sa), 24}};
    for (const auto& ped : peds) {
        for (const AssetBlock& block : package.blocks) {
            const AnimationClip clip = readClip(block.data);
            for (const float time : {-1.0f, 0.0f, clip.duration / 3, clip.duration, clip.duration + 5}) {
                int matches = 0;
                const Pose pose = evaluatePose(ped.model, clip, time, &matches);
                EXPECT_EQ(matches, ped.matches) << block.name.toStdString();
                ASSERT_EQ(pose.size(), ped.model.frames.size());
                for (const QMatrix4x4& m : pose)
                    ASSERT_TRUE(finite(m)) << block.name.toStdString() << " at " << time;
                for (const QVector3D& p : posedPositions(ped.model, ped.model.geometries[0], pose))
                    ASSERT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z()));
            }
        }
    }
}

} // namespace
