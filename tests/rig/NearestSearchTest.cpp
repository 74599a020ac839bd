/*
 * Checks the indexed nearest-triangle and nearest-point searches against a plain scan of the same
 * data, which serves as the expected answer. Two helpers build the index, run each query both ways
 * and demand the same pick, and for triangles the same bits in the numbers. The tests feed them
 * seeded random sets full of ties and duplicates, then flat, huge, non-finite and empty ones, and
 * finally two sample models when those are present. What the scan itself answers is not judged
 * here.
 */
#include "RigTesting.h"

#include "models/Pose.h"
#include "rig/Alignment.h"
#include "rig/PointIndex.h"
#include "rig/TriangleIndex.h"
#include "support/NearestBruteForce.h"
#include "support/Samples.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cstring>
#include <limits>

namespace {

// Compares the stored bytes because == would accept 0 for -0 and would reject a NaN against an
// identical NaN.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The indexed search must pick the scan's triangle and report bit-identical numbers.
void expectSameTriangles(const QList<QVector3D>& positions, const QList<Triangle>& triangles,
                         const QList<QVector3D>& queries)
{
    const TriangleIndex index = buildTriangleIndex(positions, triangles);
    for (qsizetype q = 0; q < queries.size(); ++q) {
        const NearestTriangle scan = nearestTriangleByScan(positions, triangles, queries[q]);
        const NearestTriangle found = nearestTriangle(index, queries[q]);
        ASSERT_EQ(found.triangle, scan.triangle) << "query " << q;
        // A negative index means the scan picked no triangle, so there is no nearest point to
        // compare.
        if (scan.triangle < 0)
            continue;
        ASSERT_TRUE(sameBits(found.point.u, scan.point.u) && sameBits(found.point.v, scan.point.v)
                    && sameBits(found.point.w, scan.point.w)
                    && sameBits(found.point.distanceSquared, scan.point.distanceSquared))
            << "query " << q;
    }
}

// Results must be equal, not merely equally near, so among duplicates the index has to settle ties
// just as the scan does.
void expectSamePoints(const QList<QVector3D>& points, const QList<QVector3D>& queries)
{
    const PointIndex index = buildPointIndex(points);
    for (qsizetype q = 0; q < queries.size(); ++q)
        ASSERT_EQ(nearestPoint(index, queries[q]), nearestPointByScan(points, queries[q])) << "query " << q;
}

// Coordinates on a coarse grid make exact ties common; a few random ones break the grid.
QVector3D randomPoint(QRandomGenerator& random, float extent, bool onGrid)
{
    const auto coordinate = [&] {
        // The upper bound is excluded, so the grid has 17 values from -8 to 8 eighths of the
        // extent: steps of 0.125 for extent 1. Off the grid the value lies between -extent and
        // +extent.
        return onGrid ? float(random.bounded(-8, 9)) * extent / 8 : float(random.bounded(2.0) - 1) * extent;
    };
    // Braces evaluate from left to right, so x, y and z are drawn in that order and a seed keeps
    // giving the same points.
    return {coordinate(), coordinate(), coordinate()};
}

struct RandomMesh {
    QList<QVector3D> positions;
    QList<Triangle> triangles;
};

// Triangles over shared and duplicated vertices, with repeated triangles, zero-area ones
// (a repeated corner, three corners on a line) and slivers among them.
RandomMesh randomMesh(QRandomGenerator& random, int vertexCount, int triangleCount, bool onGrid)
{
    RandomMesh mesh;
    // Vertex 6, 13, 20 and so on copies an earlier one. The first six are drawn freely, so there
    // is something to copy.
    for (int v = 0; v < vertexCount; ++v)
        mesh.positions.append(v % 7 == 6 ? mesh.positions[random.bounded(v)] : randomPoint(random, 1, onGrid));
    // Fixed before the loop because case 7 appends vertices. Corners are drawn from the original
    // ones, and an appended vertex comes back only through a repeated triangle.
    const int n = vertexCount;
    for (int t = 0; t < triangleCount; ++t) {
        Triangle triangle{{random.bounded(n), random.bounded(n), random.bounded(n)}};
        switch (t % 11) {
        case 3: // a repeat of an earlier triangle
            if (t > 0)
                triangle = mesh.triangles[random.bounded(t)];
            break;
        case 5: // a repeated corner
            triangle.vertices[2] = triangle.vertices[0];
            break;
        case 7: { // three corners on a line, or a hair off it
            const QVector3D a = mesh.positions[triangle.vertices[0]], b = mesh.positions[triangle.vertices[1]];
            // Odd t puts the third corner at the midpoint and even t moves it 1e-6 along y: t = 7
            // gives the first kind, t = 18 the second. Both ends were copied above, so growing the
            // list cannot disturb them.
            mesh.positions.append(a + (b - a) * 0.5f + QVector3D(0, t % 2 ? 0.0f : 1e-6f, 0));
            triangle.vertices[2] = int(mesh.positions.size() - 1);
            break;
        }
        default:
            break;
        }
        mesh.triangles.append(triangle);
    }
    return mesh;
}

} // namespace

TEST(NearestSearch, IndexedTriangleSearchMatchesTheScanOnRandomMeshes)
{
    // A fixed seed makes each run build the same meshes and queries, so a failing round and query
    // number can be reproduced.
    QRandomGenerator random(12);
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        const bool onGrid = round % 2 == 0;
        // Sizes grow from 40 vertices and 60 triangles in round 0 to 500 and 980 in round 23,
        // before the vertices appended for the thin triangles.
        const RandomMesh mesh = randomMesh(random, 40 + round * 20, 60 + round * 40, onGrid);
        QList<QVector3D> queries;
        for (int q = 0; q < 300; ++q) {
            switch (q % 5) {
            case 0: // on a vertex
                queries.append(mesh.positions[random.bounded(int(mesh.positions.size()))]);
                break;
            case 1: // far outside
                queries.append(randomPoint(random, 50, onGrid));
                break;
            // Three queries in five fall here, in a box slightly larger than the mesh, so they
            // land both within and just outside it.
            default:
                queries.append(randomPoint(random, 1.2f, onGrid));
            }
        }
        expectSameTriangles(mesh.positions, mesh.triangles, queries);
    }
}

TEST(NearestSearch, IndexedTriangleSearchHandlesEmptyAndDegenerateInput)
{
    expectSameTriangles({}, {}, {{0, 0, 0}});
    // The vertices lie on one line and the last two coincide, so the triangles below have no area:
    // three corners in a row, two distinct indices at one spot, and a single vertex used three
    // times.
    const QList<QVector3D> line = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 0}};
    expectSameTriangles(line, {Triangle{{0, 1, 2}}, Triangle{{2, 3, 2}}, Triangle{{0, 0, 0}}},
                        {{1, 1, 0}, {2, 0, 0}, {-1, 0, 0}, {3e9f, 0, 0}});
    // Floats near 1e9 are 64 apart, so these edges are only two steps long. An offset of 1 would
    // be lost in x or y, which is why the close query is raised along z.
    const QList<QVector3D> far = {{1e9f, 1e9f, 0}, {1e9f + 128, 1e9f, 0}, {1e9f, 1e9f + 128, 0}};
    expectSameTriangles(far, {Triangle{{0, 1, 2}}}, {{1e9f, 1e9f, 1}, {0, 0, 0}});
}

TEST(NearestSearch, IndexedPointSearchMatchesTheScanWithTiesAndDuplicates)
{
    QRandomGenerator random(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const bool onGrid = round % 2 == 0;
        QList<QVector3D> points;
        for (int k = 0; k < 200 + round * 50; ++k)
            points.append(k % 5 == 4 ? points[random.bounded(k)] : randomPoint(random, 1, onGrid));
        QList<QVector3D> queries;
        // A third of the queries sit exactly on a stored point. Where that point has duplicates,
        // several candidates are at distance zero.
        for (int q = 0; q < 400; ++q)
            queries.append(q % 3 == 0 ? points[random.bounded(int(points.size()))] : randomPoint(random, 1.5f, onGrid));
        expectSamePoints(points, queries);
    }
    expectSamePoints({{0, 0, 0}}, {{5, 5, 5}});
}

TEST(NearestSearch, IndexedPointSearchMatchesTheScanOnFlatAndDegenerateSets)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    QRandomGenerator random(3);
    // sheet has no depth in z. line repeats 40 positions from 0 to 9.75, seven or eight times
    // each. spread mixes six points at 1e20 into a unit box; the square of that coordinate, 1e40,
    // is beyond the range of a float.
    QList<QVector3D> sheet, line, spread;
    for (int k = 0; k < 300; ++k) {
        sheet.append({float(random.bounded(2.0)), float(random.bounded(2.0)), 0});
        line.append({0, float(k % 40) * 0.25f, 0});
        spread.append(k % 50 == 0 ? QVector3D(1e20f, 0, -1e20f) : randomPoint(random, 1, false));
    }
    // Only the two equal points at (1, 1, 1) are finite, so a query there ties between them.
    // Comparisons with NaN are false, so the outcome can depend on how they are written.
    QList<QVector3D> unusable = {{nan, 0, 0}, {0, inf, 0}, {1, 1, 1}, {-inf, nan, 0}, {1, 1, 1}};
    // The query at y = 2.125 lies midway between the line's points at 2 and 2.25, an exact tie
    // between different positions. Others are huge, infinite or NaN themselves.
    const QList<QVector3D> queries = {{0, 0, 0},   {1, 1, 0.5f}, {3, 5, 0},      {-40, 7, 2},  {0, 2.125f, 0},
                                      {0, 20, -3}, {1e20f, 0, 0}, {1e30f, 1, 1}, {nan, 0, 0},  {inf, 0, 0},
                                      {1, 1, 1}};
    for (const QList<QVector3D>* points : {&sheet, &line, &spread, &unusable}) {
        QList<QVector3D> all = queries;
        for (int q = 0; q < 100; ++q)
            all.append(randomPoint(random, 3, q % 2 == 0));
        expectSamePoints(*points, all);
    }
    expectSamePoints({}, queries);
}

TEST(NearestSearch, IndexedSearchesMatchTheScanOnTheRealPedPair)
{
    const QByteArray sa = sampleBytes("rwparser_wuzimu.dff");
    const QByteArray vc = sampleBytes("ics_player3.dff");
    // Without both sample files there is nothing to compare, so the test is reported as skipped
    // instead of failed.
    if (sa.isEmpty() || vc.isEmpty())
        GTEST_SKIP() << samplesAbsent();
    const Model source = readModel(sa);
    const Model reference = readModel(vc);
    const Geometry& surface = reference.geometries[0];
    // The converted positions surfaceTransfer would search from, and the stored bind
    // positions copyWeights compares.
    const QList<QVector3D> converted =
        posedPositions(source, source.geometries[0], alignToReference(source, reference, 0, 0, true, true));
    expectSameTriangles(surface.positions, surface.triangles, converted);
    // Run both ways round, so each model's points serve once as the indexed set and once as the
    // queries.
    expectSamePoints(surface.positions, source.geometries[0].positions);
    expectSamePoints(source.geometries[0].positions, surface.positions);
}
