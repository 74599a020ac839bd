// The rig tools' nearest searches with their spatial indexes against the scans they replace,
// in the same run on the same data: surfaceTransfer for a 5,000-vertex source against a
// 10,000-triangle reference, copyWeights for 5,000 × 5,000 vertices; outputs compared. Then
// the whole transferToVc for the demo pair and the real pair (if the samples are present).
#include "Timing.h"
#include "archive/AssetFile.h"
#include "models/Pose.h"
#include "renderware/Require.h"
#include "rig/Alignment.h"
#include "rig/PointIndex.h"
#include "rig/SurfaceTransfer.h"
#include "rig/TriangleIndex.h"
#include "rig/VcTransfer.h"
#include "rig/WeightCopy.h"
#include "samples/DemoAssets.h"
#include "support/NearestBruteForce.h"

#include <QFile>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr int Rounds = 5;
const int VcTags[24] = {0, 1, 2, 3, 4, 5, 21, 22, 23, 24, 25, 31, 32, 33, 34, 35, 41, 42, 43, 44, 51, 52, 53, 54};

// A closed body-sized surface (a sphere stretched to 1.8 m) with rings x segments vertices,
// weighted to the 24 bones by height, blending between neighbouring bones.
Model body(int rings, int segments, float radius, float twist)
{
    Model m;
    for (int i = 0; i < 24; ++i) {
        Frame f;
        f.boneId = VcTags[i];
        f.parent = i - 1;
        m.frames.append(f);
        m.boneFrames.append(i);
    }
    Geometry g;
    for (int r = 0; r < rings; ++r) {
        const float polar = 3.14159265f * (float(r) + 0.5f) / float(rings);
        for (int s = 0; s < segments; ++s) {
            const float around = 6.2831853f * (float(s) + twist) / float(segments);
            const QVector3D p(radius * std::sin(polar) * std::cos(around), radius * std::sin(polar) * std::sin(around),
                              0.9f + 0.9f * std::cos(polar));
            g.positions.append(p);
            const float band = p.z() / 1.8f * 22.999f;
            SkinVertex v;
            v.bones = {std::uint8_t(band), std::uint8_t(std::min(23, int(band) + 1)), 0, 0};
            v.weights = {1 - (band - std::floor(band)), band - std::floor(band), 0, 0};
            g.skinVertices.append(v);
        }
    }
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const int a = r * segments + s, b = r * segments + (s + 1) % segments;
            g.triangles.append(Triangle{{a, b, a + segments}});
            g.triangles.append(Triangle{{b, b + segments, a + segments}});
        }
    m.geometries = {g};
    return m;
}

QByteArray demoEntry(const QString& name)
{
    for (const ImgEntry& entry : demoEntries(DemoGame::ViceCity))
        if (entry.name == name)
            return entry.data;
    return {};
}

QByteArray sample(const char* name)
{
    const QString path = QStringLiteral(KLVN_SOURCE_DIR "/../shared/samples/") + QLatin1String(name);
    return QFile::exists(path) ? readAssetFile(path) : QByteArray();
}

void timeTransfer(const char* what, const QByteArray& sa, const QByteArray& vc)
{
    if (sa.isEmpty() || vc.isEmpty()) {
        std::printf("%s: absent\n", what);
        return;
    }
    const Model source = readModel(sa), reference = readModel(vc);
    const Pose aligned = alignToReference(source, reference, 0, 0, true, true);
    QString outcome = QStringLiteral("written");
    const double ms = medianMs(
        [&] {
            try {
                transferToVc(source, vc, aligned);
            } catch (const std::runtime_error& error) {
                outcome = QStringLiteral("refused: ") + errorMessage(error);
            }
        },
        Rounds);
    std::printf("%s: transferToVc %.2f ms (%lld vertices onto %lld triangles), %s\n", what, ms,
                qint64(source.geometries[0].positions.size()), qint64(reference.geometries[0].triangles.size()),
                qPrintable(outcome));
}

} // namespace

int main()
{
    // 10,100 reference triangles; 5,000 source vertices slightly outside it and turned.
    const Model reference = body(51, 100, 0.3f, 0);
    const Model source = body(50, 100, 0.31f, 0.37f);
    const Geometry& surface = reference.geometries[0];
    const QList<QVector3D>& queries = source.geometries[0].positions;

    QList<SkinVertex> indexedSkin;
    const double indexedTransfer = medianMs(
        [&] {
            QList<QVector3D> converted = queries;
            indexedSkin = surfaceTransfer(source, reference, converted);
        },
        Rounds);
    QList<NearestTriangle> indexedNearest, scannedNearest;
    const double indexedSearch = medianMs(
        [&] {
            const TriangleIndex index = buildTriangleIndex(surface.positions, surface.triangles);
            indexedNearest.clear();
            for (const QVector3D& q : queries)
                indexedNearest.append(nearestTriangle(index, q));
        },
        Rounds);
    const double scannedSearch = medianMs(
        [&] {
            scannedNearest.clear();
            for (const QVector3D& q : queries)
                scannedNearest.append(nearestTriangleByScan(surface.positions, surface.triangles, q));
        },
        Rounds);
    bool sameTriangles = indexedNearest.size() == scannedNearest.size();
    for (qsizetype k = 0; sameTriangles && k < indexedNearest.size(); ++k)
        sameTriangles = indexedNearest[k].triangle == scannedNearest[k].triangle
            && indexedNearest[k].point.distanceSquared == scannedNearest[k].point.distanceSquared
            && indexedNearest[k].point.u == scannedNearest[k].point.u
            && indexedNearest[k].point.v == scannedNearest[k].point.v;
    std::printf("surfaceTransfer, %lld vertices onto %lld triangles: indexed %.2f ms in all (search %.2f ms); "
                "brute-force search alone %.2f ms: search %.1fx faster, whole transfer at least %.1fx; "
                "identical winners: %s\n",
                qint64(queries.size()), qint64(surface.triangles.size()), indexedTransfer, indexedSearch,
                scannedSearch, scannedSearch / indexedSearch, scannedSearch / indexedTransfer,
                sameTriangles ? "yes" : "NO");

    // copyWeights: the destination's own bytes are irrelevant to the timing; a byte array of
    // the right length with the skin at offset 16 stands in.
    Model destination = body(50, 100, 0.3f, 0.5f);
    Model donor = body(50, 100, 0.3f, 0);
    destination.geometries[0].inverseBindMatrices = QList<QMatrix4x4>(24);
    donor.geometries[0].inverseBindMatrices = QList<QMatrix4x4>(24);
    destination.geometries[0].skinIndexOffset = 16;
    const QByteArray bytes(16 + 20 * destination.geometries[0].positions.size(), '\0');
    QByteArray copied;
    const double indexedCopy = medianMs([&] { copied = copyWeights(destination, bytes, donor); }, Rounds);
    QList<int> scannedPoints, indexedPoints;
    const double scannedCopy = medianMs(
        [&] {
            scannedPoints.clear();
            for (const QVector3D& q : destination.geometries[0].positions)
                scannedPoints.append(nearestPointByScan(donor.geometries[0].positions, q));
        },
        Rounds);
    const PointIndex donorIndex = buildPointIndex(donor.geometries[0].positions);
    for (const QVector3D& q : destination.geometries[0].positions)
        indexedPoints.append(nearestPoint(donorIndex, q));
    std::printf("copyWeights, %lld x %lld vertices: indexed %.2f ms in all; brute-force search alone %.2f ms: at "
                "least %.1fx faster; identical winners: %s\n",
                qint64(destination.geometries[0].positions.size()), qint64(donor.geometries[0].positions.size()),
                indexedCopy, scannedCopy, scannedCopy / indexedCopy, indexedPoints == scannedPoints ? "yes" : "NO");

    timeTransfer("demo pair", demoEntry(QStringLiteral("demo_sa_ped.dff")), demoEntry(QStringLiteral("demo_vc_ped.dff")));
    timeTransfer("real pair", sample("rwparser_wuzimu.dff"), sample("ics_player3.dff"));
    return sameTriangles && indexedPoints == scannedPoints ? 0 : 1;
}
