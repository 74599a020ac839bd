/*
 * Turns the San Andreas demo ped into a Vice City one and checks the file that comes out. Both
 * peds come from the Vice City entries; alignToReference poses the source on the reference, and
 * transferToVc writes that pose out using the reference's raw bytes. The result is read back and
 * driven by clips, and its digest is compared with a stored one. The last test holds the indexed
 * nearest triangle search against a plain scan on the same pair. Each test runs with height
 * matching off and on.
 */
#include "DemoEntries.h"

#include "animations/AnimationClip.h"
#include "models/Pose.h"
#include "archive/Package.h"
#include "rig/Alignment.h"
#include "rig/TriangleIndex.h"
#include "rig/VcTransfer.h"
#include "samples/DemoAssets.h"
#include "support/ChunkTree.h"
#include "support/NearestBruteForce.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

// Each call makes the entries anew, so a test calls it once and keeps the list.
QList<ImgEntry> viceCity() { return demoEntries(DemoGame::ViceCity); }

} // namespace

TEST(DemoTransfer, SanAndreasDemoPedBecomesAViceCityPedThatPlaysTheViceCityClips)
{
    const QList<ImgEntry> entries = viceCity();
    const QByteArray saBytes = entryData(entries, QStringLiteral("demo_sa_ped.dff"));
    const QByteArray vcBytes = entryData(entries, QStringLiteral("demo_vc_ped.dff"));
    ASSERT_FALSE(saBytes.isEmpty());
    ASSERT_FALSE(vcBytes.isEmpty());
    const Model source = readModel(saBytes);
    const Model reference = readModel(vcBytes);
    // The transfer's precondition, judged from both models and the stamp of the reference file.
    // Nothing below means anything for a pair that fails it.
    ASSERT_TRUE(isTransferPair(source, reference, dffVersionStamp(vcBytes)));

    QList<ImgEntry> clips;
    for (const ImgEntry& entry : entries)
        if (entry.name.endsWith(QStringLiteral(".ifp")))
            clips.append(entry);
    // With no clips the loops below would pass without checking anything.
    ASSERT_FALSE(clips.isEmpty());

    for (bool matchHeight : {false, true}) {
        SCOPED_TRACE(matchHeight);
        const Pose aligned = alignToReference(source, reference, 0, 0, true, matchHeight);
        const QByteArray out = transferToVc(source, vcBytes, aligned);
        // An empty string means that no fault was found in the chunk tree.
        EXPECT_EQ(chunkTreeFault(out), QString());
        const Model result = readModel(out);
        // The result has the Vice City skeleton's 24 bones but keeps the source's triangle count.
        EXPECT_EQ(result.boneFrames.size(), 24);
        ASSERT_EQ(result.geometries.size(), 1);
        EXPECT_EQ(result.geometries[0].triangles.size(), source.geometries[0].triangles.size());
        // The Vice City demo clips drive the result's bones as they drive the reference's.
        for (const ImgEntry& entry : clips) {
            const BlockList package = splitPackage(entry.data);
            for (const AssetBlock& block : package.blocks) {
                const AnimationClip clip = readClip(block.data);
                int onResult = 0, onReference = 0;
                // The poses are dropped; only the numbers of matched tracks are wanted. Equal
                // counts alone would also hold at 0 and 0, so the result must match at least one
                // track too.
                evaluatePose(result, clip, 0, &onResult);
                evaluatePose(reference, clip, 0, &onReference);
                EXPECT_GT(onResult, 0) << block.name.toStdString();
                EXPECT_EQ(onResult, onReference) << block.name.toStdString();
            }
        }
    }
}

// The Vice City writer must keep writing what it wrote. Digests of the demo pair as it is now
// (the characters stored lying with the games' bone axes); they change only with the demo.
TEST(DemoTransfer, WritesTheDemoPairByteForByteAsBefore)
{
    const QList<ImgEntry> entries = viceCity();
    const QByteArray vcBytes = entryData(entries, QStringLiteral("demo_vc_ped.dff"));
    const Model source = readModel(entryData(entries, QStringLiteral("demo_sa_ped.dff")));
    const Model reference = readModel(vcBytes);
    const struct {
        bool matchHeight;
        const char* sha256;
    } cases[] = {{false, "f38c9bbc015462569ec1a6b3647342df655777ce4d2471c8eee0b19267cafcb1"},
                 {true, "fb3a691681dc7f7529ac83dc5da066d1d0ffddb4e5b6faa0391dc3d9351eebca"}};
    for (const auto& c : cases) {
        // The digest covers the whole file, so one changed byte anywhere fails the case.
        const QByteArray out = transferToVc(source, vcBytes, alignToReference(source, reference, 0, 0, true, c.matchHeight));
        EXPECT_EQ(QCryptographicHash::hash(out, QCryptographicHash::Sha256).toHex().toStdString(), c.sha256)
            << c.matchHeight;
    }
}

TEST(DemoTransfer, IndexedNearestSurfaceMatchesTheScanOnTheDemoPair)
{
    const QList<ImgEntry> entries = viceCity();
    const Model source = readModel(entryData(entries, QStringLiteral("demo_sa_ped.dff")));
    const Model reference = readModel(entryData(entries, QStringLiteral("demo_vc_ped.dff")));
    const Geometry& surface = reference.geometries[0];
    // The index is built once over the reference's surface; the queries are the source's vertices
    // after alignment, which change with matchHeight.
    const TriangleIndex index = buildTriangleIndex(surface.positions, surface.triangles);
    for (bool matchHeight : {false, true}) {
        const QList<QVector3D> converted = posedPositions(
            source, source.geometries[0], alignToReference(source, reference, 0, 0, true, matchHeight));
        for (qsizetype v = 0; v < converted.size(); ++v) {
            const NearestTriangle scan = nearestTriangleByScan(surface.positions, surface.triangles, converted[v]);
            const NearestTriangle found = nearestTriangle(index, converted[v]);
            // Compared exactly and without a tolerance. Where a point is equally near two
            // triangles, as on a shared edge, the index must also settle on the same triangle as
            // the scan.
            ASSERT_EQ(found.triangle, scan.triangle) << v;
            ASSERT_EQ(found.point.distanceSquared, scan.point.distanceSquared) << v;
            ASSERT_EQ(found.point.u, scan.point.u) << v;
            ASSERT_EQ(found.point.v, scan.point.v) << v;
        }
    }
}
