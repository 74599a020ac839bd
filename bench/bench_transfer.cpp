// The rig tools with their spatial indexes against the same tools given the scans the indexes
// replace, in the same run on the same data: surfaceTransfer for a 5,000-vertex source against
// a 10,000-triangle reference, copyWeights for 5,000 × 5,000 vertices. Each is timed search
// against search and whole against whole, and both outputs are compared. Then the whole
// transferToVc for the demo pair and the real pair (if the samples are present).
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
// Position in this table is the bone index that skin vertices store; the value is the bone id
// written to the frame. Index 6, for example, carries id 21.
const int VcTags[24] = {0, 1, 2, 3, 4, 5, 21, 22, 23, 24, 25, 31, 32, 33, 34, 35, 41, 42, 43, 44, 51, 52, 53, 54};

// A closed body-sized surface (a sphere stretched to 1.8 m) with rings x segments vertices,
// weighted to the 24 bones by height, blending between neighbouring bones.
Model body(int rings, int segments, float radius, float twist)
{
    Model m;
    for (int i = 0; i < 24; ++i) {
        Frame f;
        f.boneId = VcTags[i];
        // The bones form one chain: frame 0 gets parent -1, the root, and each later frame hangs
        // from the one before.
        f.parent = i - 1;
        m.frames.append(f);
        m.boneFrames.append(i);
    }
    Geometry g;
    for (int r = 0; r < rings; ++r) {
        // The half step keeps every ring off the poles, where a whole ring would collapse into one
        // point. With 51 rings the first lies at about 0.031 radians.
        const float polar = 3.14159265f * (float(r) + 0.5f) / float(rings);
        for (int s = 0; s < segments; ++s) {
            // The twist is a fraction of a segment: 0.37 with 100 segments turns the surface by
            // about 1.33 degrees.
            const float around = 6.2831853f * (float(s) + twist) / float(segments);
            const QVector3D p(radius * std::sin(polar) * std::cos(around), radius * std::sin(polar) * std::sin(around),
                              0.9f + 0.9f * std::cos(polar));
            g.positions.append(p);
            // Height runs from 0 to 1.8, so band stays below 23 and both bone indices stay within
            // 0 to 23. At z = 0.9 band is 11.4995, which gives bones 11 and 12 with weights 0.5005
            // and 0.4995. The two weights add up to 1.
            const float band = p.z() / 1.8f * 22.999f;
            SkinVertex v;
            v.bones = {std::uint8_t(band), std::uint8_t(std::min(23, int(band) + 1)), 0, 0};
            v.weights = {1 - (band - std::floor(band)), band - std::floor(band), 0, 0};
            g.skinVertices.append(v);
        }
    }
    // The last ring has none below it to join, so the loop stops one short. That yields (rings -
    // 1) * segments * 2 triangles: 50 * 100 * 2 = 10,000 for 51 rings of 100.
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // The modulo joins the last column back to the first; without it the seam would pick
            // up a vertex of the next ring.
            const int a = r * segments + s, b = r * segments + (s + 1) % segments;
            // Both triangles of a quad run along their shared edge in opposite directions, so they
            // face the same way.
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
    // An empty array stands for a missing entry, and timeTransfer reports it as absent.
    return {};
}

QByteArray sample(const char* name)
{
    // A missing sample is not an error: the empty result lets the benchmark run without the file.
    const QString path = QStringLiteral(KLVN_SOURCE_DIR "/../shared/samples/") + QLatin1String(name);
    return QFile::exists(path) ? readAssetFile(path) : QByteArray();
}

void timeTransfer(const char* what, const QByteArray& sa, const QByteArray& vc)
{
    if (sa.isEmpty() || vc.isEmpty()) {
        std::printf("%s: absent\n", what);
        return;
    }
    // Parsing and alignment stay outside the timed part. The target is still handed over as raw
    // bytes, so whatever transferToVc does with them is counted.
    const Model source = readModel(sa), reference = readModel(vc);
    const Pose aligned = alignToReference(source, reference, 0, 0, true, true);
    QString outcome = QStringLiteral("written");
    const double ms = medianMs(
        [&] {
            // Catching inside the timed action lets a refused pair still give a figure, namely the
            // time until the refusal. Exceptions of other kinds leave the function.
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

// It takes and returns the same types as the indexed search, so it can be handed to
// surfaceTransfer in its place. Results follow the order of the points, which the pairwise
// comparison relies on.
QList<NearestTriangle> scanTriangles(const Geometry& surface, const QList<QVector3D>& points)
{
    QList<NearestTriangle> nearest;
    for (const QVector3D& q : points)
        nearest.append(nearestTriangleByScan(surface.positions, surface.triangles, q));
    return nearest;
}

// This is the counterpart for copyWeights: one index into points per query, in query order.
QList<int> scanPoints(const QList<QVector3D>& points, const QList<QVector3D>& queries)
{
    QList<int> nearest;
    for (const QVector3D& q : queries)
        nearest.append(nearestPointByScan(points, q));
    return nearest;
}

bool sameTriangles(const QList<NearestTriangle>& a, const QList<NearestTriangle>& b)
{
    // The size check comes first so that b is never read past its end. Distances and coordinates
    // are compared exactly, without tolerance, because the index has to find the very same winner
    // and not merely one as near.
    bool same = a.size() == b.size();
    for (qsizetype k = 0; same && k < a.size(); ++k)
        same = a[k].triangle == b[k].triangle && a[k].point.distanceSquared == b[k].point.distanceSquared
            && a[k].point.u == b[k].point.u && a[k].point.v == b[k].point.v && a[k].point.w == b[k].point.w;
    return same;
}

bool sameSkin(const QList<SkinVertex>& a, const QList<SkinVertex>& b)
{
    // Weights must match exactly as well, and the loop stops at the first vertex that differs.
    bool same = a.size() == b.size();
    for (qsizetype k = 0; same && k < a.size(); ++k)
        same = a[k].bones == b[k].bones && a[k].weights == b[k].weights;
    return same;
}

// Indexed and brute-force figures, medians of rounds run alternately.
void report(const char* what, double indexedSearch, double scannedSearch, double indexedWhole, double scannedWhole,
            bool sameSearch, bool sameWhole)
{
    // The factor is brute force over indexed, so 50 ms against 2 ms prints 25.0x, and a value
    // below 1 means the index is slower.
    std::printf("%s\n  search: indexed %.2f ms, brute force %.2f ms: %.1fx faster; identical winners: %s\n"
                "  whole:  indexed %.2f ms, brute force %.2f ms: %.1fx faster; identical output: %s\n",
                what, indexedSearch, scannedSearch, scannedSearch / indexedSearch, sameSearch ? "yes" : "NO",
                indexedWhole, scannedWhole, scannedWhole / indexedWhole, sameWhole ? "yes" : "NO");
}

} // namespace

int main()
{
    // 10,100 reference triangles; 5,000 source vertices slightly outside it and turned.
    const Model reference = body(51, 100, 0.3f, 0);
    // A different ring count, a slightly larger radius and a partial turn keep the source vertices
    // from coinciding with reference vertices, so the searches have real distances to compare.
    const Model source = body(50, 100, 0.31f, 0.37f);
    const Geometry& surface = reference.geometries[0];
    const QList<QVector3D>& queries = source.geometries[0].positions;

    // The results live outside the lambdas so that they can be compared after timing; each round
    // overwrites them.
    QList<NearestTriangle> indexedNearest, scannedNearest;
    const auto [indexedSearch, scannedSearch] = interleavedMedianMs(
        [&] { indexedNearest = nearestTriangles(surface, queries); },
        [&] { scannedNearest = scanTriangles(surface, queries); }, Rounds);
    QList<SkinVertex> indexedSkin, scannedSkin;
    QList<QVector3D> indexedWelded, scannedWelded;
    const auto [indexedTransfer, scannedTransfer] = interleavedMedianMs(
        [&] {
            // The positions are reset each round, so a change surfaceTransfer makes to them cannot
            // carry over into the next. Both sides do this, which keeps the comparison even, and
            // the final lists are compared too.
            indexedWelded = queries;
            indexedSkin = surfaceTransfer(source, reference, indexedWelded);
        },
        [&] {
            scannedWelded = queries;
            // The extra argument swaps in the scan; the rest of the call matches the indexed one.
            scannedSkin = surfaceTransfer(source, reference, scannedWelded, scanTriangles);
        },
        Rounds);
    const bool transferSame = sameTriangles(indexedNearest, scannedNearest);
    const bool transferWholeSame = sameSkin(indexedSkin, scannedSkin) && indexedWelded == scannedWelded;
    char title[160];
    std::snprintf(title, sizeof title, "surfaceTransfer, %lld vertices onto %lld triangles:", qint64(queries.size()),
                  qint64(surface.triangles.size()));
    report(title, indexedSearch, scannedSearch, indexedTransfer, scannedTransfer, transferSame, transferWholeSame);

    // copyWeights on the model values.
    Model destination = body(50, 100, 0.3f, 0.5f);
    // The destination is turned by half a segment, so each target lies midway between two donor
    // vertices of its own ring. Such near ties make identical winners a strict test, since
    // rounding and the choice between equals must agree.
    Model donor = body(50, 100, 0.3f, 0);
    // body() leaves this list empty; here each of the 24 bones gets an identity matrix.
    destination.geometries[0].inverseBindMatrices = QList<QMatrix4x4>(24);
    donor.geometries[0].inverseBindMatrices = QList<QMatrix4x4>(24);
    // These references point into the two models, so neither may be modified while the searches
    // below still use them.
    const QList<QVector3D>& targets = destination.geometries[0].positions;
    const QList<QVector3D>& donors = donor.geometries[0].positions;
    QList<int> indexedPoints, scannedPoints;
    const auto [indexedPointSearch, scannedPointSearch] =
        interleavedMedianMs([&] { indexedPoints = nearestPoints(donors, targets); },
                            [&] { scannedPoints = scanPoints(donors, targets); }, Rounds);
    Model indexedCopy, scannedCopy;
    const auto [indexedWhole, scannedWhole] =
        interleavedMedianMs([&] { indexedCopy = copyWeights(destination, donor); },
                            [&] { scannedCopy = copyWeights(destination, donor, scanPoints); }, Rounds);
    const bool copySame = indexedPoints == scannedPoints;
    // Only the skin data is compared, not the rest of the copied models.
    const bool copyWholeSame = sameSkin(indexedCopy.geometries[0].skinVertices, scannedCopy.geometries[0].skinVertices);
    std::snprintf(title, sizeof title, "copyWeights, %lld x %lld vertices:", qint64(targets.size()),
                  qint64(donors.size()));
    report(title, indexedPointSearch, scannedPointSearch, indexedWhole, scannedWhole, copySame, copyWholeSame);

    timeTransfer("demo pair", demoEntry(QStringLiteral("demo_sa_ped.dff")), demoEntry(QStringLiteral("demo_vc_ped.dff")));
    timeTransfer("real pair", sample("rwparser_wuzimu.dff"), sample("ics_player3.dff"));
    // The exit status depends on the four equality checks alone. Slow timings, absent samples and
    // refused transfers do not make the run fail.
    return transferSame && transferWholeSame && copySame && copyWholeSame ? 0 : 1;
}
