#include "rig/ClosestPoint.h"
#include "rig/SurfaceTransfer.h"
#include "support/ErrorMessage.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cfloat>
#include <cmath>

namespace {

// Models built in memory: surfaceTransfer reads only tags, parents, skin bones and the mesh.
const int VcTags[24] = {0, 1, 2, 3, 4, 5, 21, 22, 23, 24, 25, 31, 32, 33, 34, 35, 41, 42, 43, 44, 51, 52, 53, 54};

SkinVertex weighted(std::initializer_list<std::pair<int, float>> entries)
{
    SkinVertex v;
    int k = 0;
    for (const auto& [bone, weight] : entries) {
        v.bones[k] = std::uint8_t(bone);
        v.weights[k++] = weight;
    }
    return v;
}

// A 24-bone chain tagged like a Vice City ped, skin bone i on frame i; one big triangle in the
// z = 0 plane whose corner 0 carries bone 1 at 1.0 and bone 2 at 0.6, the others bone 1 alone.
Model reference()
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
    g.positions = {{-10, -10, 0}, {10, -10, 0}, {0, 10, 0}};
    g.triangles = {Triangle{{0, 1, 2}}};
    g.skinVertices = {weighted({{1, 1.0f}, {2, 0.6f}}), weighted({{1, 1.0f}}), weighted({{1, 1.0f}})};
    m.geometries = {g};
    return m;
}

// Source frames: tags 0, 1, 2, 3, 4, 5, then 99 below tag 2 (no Vice City counterpart) and
// 98 as a root of its own; skin bone j on frame j.
Model source(const QList<QVector3D>& positions, const QList<SkinVertex>& skin, const QList<Triangle>& triangles)
{
    Model m;
    const int tags[] = {0, 1, 2, 3, 4, 5, 99, 98};
    const int parents[] = {-1, 0, 1, 2, 3, 4, 2, -1};
    for (int j = 0; j < 8; ++j) {
        Frame f;
        f.boneId = tags[j];
        f.parent = parents[j];
        m.frames.append(f);
        m.boneFrames.append(j);
    }
    Geometry g;
    g.positions = positions;
    g.skinVertices = skin;
    g.triangles = triangles;
    m.geometries = {g};
    return m;
}

// Each vertex alone in a triangle of its own (all corners in one weld group): no smoothing.
QList<Triangle> isolated(int count)
{
    QList<Triangle> out;
    for (int i = 0; i < count; ++i)
        out.append(Triangle{{i, i, i}});
    return out;
}

void expectWeights(const SkinVertex& got, std::initializer_list<std::pair<int, float>> expected, float tolerance = 0)
{
    int k = 0;
    for (const auto& [bone, weight] : expected) {
        EXPECT_EQ(got.bones[k], bone) << "slot " << k;
        if (tolerance == 0)
            EXPECT_FLOAT_EQ(got.weights[k], weight) << "slot " << k;
        else
            EXPECT_NEAR(got.weights[k], weight, tolerance) << "slot " << k;
        ++k;
    }
    for (; k < 4; ++k) {
        EXPECT_EQ(got.bones[k], 0);
        EXPECT_EQ(got.weights[k], 0.0f);
    }
}

const QVector3D Far(0, 0, 1000);

} // namespace

TEST(SurfaceTransfer, BlendsTowardsTheNearestSurfaceByDistanceAndAgreement)
{
    // On the surface at corner 0 (d² = 0), carried 0.5 / 0.5 never above the surface's 1.0 / 0.6:
    // H = 0.8, so bone 1 becomes 0.5 + 0.5·0.8 = 0.9 and bone 2 0.5 + 0.1·0.8 = 0.58.
    // Far away the carried weights stay; on bone 3, which the surface lacks, nothing blends;
    // source bone 6 (tag 99) hands its weight to its tagged parent, tag 2.
    const QList<QVector3D> at = {{-10, -10, 0}, Far, {-10, -10, 0}, {-10, -10, 0}};
    const QList<SkinVertex> skin = {weighted({{1, 0.5f}, {2, 0.5f}}), weighted({{1, 0.5f}, {2, 0.5f}}),
                                    weighted({{3, 1.0f}}), weighted({{6, 0.25f}, {1, 0.75f}})};
    const Model from = source({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, skin, isolated(4));
    QList<QVector3D> converted = at;
    const QList<SkinVertex> out = surfaceTransfer(from, reference(), converted);
    ASSERT_EQ(out.size(), 4);
    expectWeights(out[0], {{1, 0.9f / 1.48f}, {2, 0.58f / 1.48f}});
    expectWeights(out[1], {{1, 0.5f}, {2, 0.5f}}, 1e-6f);
    expectWeights(out[2], {{3, 1.0f}});
    // Tag 2 carries 0.25 against the surface's 0.6, bone 1 0.75 against 1.0: H = 0.8.
    const float one = 0.75f + 0.25f * 0.8f, two = 0.25f + 0.35f * 0.8f;
    expectWeights(out[3], {{1, one / (one + two)}, {2, two / (one + two)}});
    EXPECT_EQ(converted, at);
}

TEST(SurfaceTransfer, WeldsSharedBindPositionsAndKeepsStraddlingOnesApart)
{
    // Vertices 0 and 1 share a bind position: one mean position, one mean weighting. Vertex 2
    // rounds to the same key as 0 (0.0000049 and 0 both give 0); vertex 3 (0.0000051) does not.
    const QList<QVector3D> bind = {{0, 0, 0}, {0, 0, 0}, {0.0000049f, 0, 0}, {0.0000051f, 0, 0}};
    const QList<SkinVertex> skin = {weighted({{1, 1.0f}}), weighted({{2, 1.0f}}), weighted({{1, 1.0f}}),
                                    weighted({{3, 1.0f}})};
    QList<QVector3D> converted = {Far, Far + QVector3D(0, 0, 3), Far + QVector3D(0, 0, 6), Far};
    const Model from = source(bind, skin, {Triangle{{0, 1, 2}}, Triangle{{3, 3, 3}}});
    const QList<SkinVertex> out = surfaceTransfer(from, reference(), converted);
    EXPECT_EQ(converted[0], Far + QVector3D(0, 0, 3));
    EXPECT_EQ(converted[1], converted[0]);
    EXPECT_EQ(converted[2], converted[0]);
    EXPECT_EQ(converted[3], Far);
    expectWeights(out[0], {{1, 2.0f / 3}, {2, 1.0f / 3}}, 1e-6f);
    EXPECT_EQ(out[1].bones, out[0].bones);
    EXPECT_EQ(out[1].weights, out[0].weights);
    expectWeights(out[3], {{3, 1.0f}});
}

TEST(SurfaceTransfer, SmoothsOverEdgesAndCutsToTheFourLargest)
{
    // Two groups joined by an edge trade 0.6 of each other's weights per pass, so their
    // difference shrinks by -0.2 four times: 1 / 0 becomes 0.5 ± 0.0008.
    QList<QVector3D> converted = {Far, Far + QVector3D(1, 0, 0)};
    const Model pair = source({{0, 0, 0}, {1, 0, 0}}, {weighted({{1, 1.0f}}), weighted({{2, 1.0f}})},
                              {Triangle{{0, 1, 1}}});
    const QList<SkinVertex> smoothed = surfaceTransfer(pair, reference(), converted);
    expectWeights(smoothed[0], {{1, 0.5008f}, {2, 0.4992f}}, 1e-6f);
    expectWeights(smoothed[1], {{2, 0.5008f}, {1, 0.4992f}}, 1e-6f);

    // Five bones after welding: 0.4, 0.2, 0.2 and a tie at 0.1 that the lower bone index wins.
    QList<QVector3D> far = {Far, Far};
    const Model five = source({{0, 0, 0}, {0, 0, 0}},
                              {weighted({{1, 0.4f}, {2, 0.2f}, {3, 0.2f}, {5, 0.2f}}),
                               weighted({{1, 0.4f}, {4, 0.2f}, {2, 0.2f}, {3, 0.2f}})},
                              {Triangle{{0, 1, 0}}});
    const QList<SkinVertex> cut = surfaceTransfer(five, reference(), far);
    expectWeights(cut[0], {{1, 0.4f / 0.9f}, {2, 0.2f / 0.9f}, {3, 0.2f / 0.9f}, {4, 0.1f / 0.9f}}, 1e-6f);
}

TEST(SurfaceTransfer, RefusesWhatItCannotMap)
{
    const auto run = [](const Model& from, const Model& to) {
        QList<QVector3D> converted = from.geometries[0].positions;
        return messageOf([&] { surfaceTransfer(from, to, converted); });
    };
    // Tag 98's ancestry has no Vice City bone: an error only when a vertex weights it.
    EXPECT_EQ(run(source({{0, 0, 0}}, {weighted({{7, 1.0f}})}, isolated(1)), reference()), "Unmapped source bone");
    EXPECT_EQ(run(source({{0, 0, 0}}, {weighted({{7, 0.0f}, {1, 1.0f}})}, isolated(1)), reference()), "<no error>");
    Model duplicate = reference();
    duplicate.frames[23].boneId = 1;
    EXPECT_EQ(run(source({{0, 0, 0}}, {weighted({{1, 1.0f}})}, isolated(1)), duplicate),
              "Duplicate reference bone tags");
    EXPECT_EQ(run(source({{0, 0, 0}}, {weighted({{1, 0.000001f}})}, isolated(1)), reference()),
              "Vertex has no usable skin weights");
    // 12250 vertices against 12250 triangles are 150062500 pairs, past the limit.
    Model dense = reference();
    dense.geometries[0].triangles = QList<Triangle>(12250, Triangle{{0, 1, 2}});
    EXPECT_EQ(run(source(QList<QVector3D>(12250), QList<SkinVertex>(12250, weighted({{1, 1.0f}})), {}), dense),
              "Too many triangles for surface transfer");
}

TEST(ClosestPointOnTriangle, EachRegionGivesItsBarycentricWeights)
{
    const QVector3D a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    const struct {
        QVector3D p;
        float u, v, w, distanceSquared;
    } cases[] = {
        {{-1, -1, 0}, 1, 0, 0, 2},          // corner a
        {{5, -1, 0}, 0, 1, 0, 2},           // corner b
        {{1, -2, 0}, 0.75f, 0.25f, 0, 4},   // edge ab
        {{-1, 5, 0}, 0, 0, 1, 2},           // corner c
        {{-3, 1, 0}, 0.75f, 0, 0.25f, 9},   // edge ac
        {{3, 3, 0}, 0, 0.5f, 0.5f, 2},      // edge bc
        {{1, 1, 2}, 0.5f, 0.25f, 0.25f, 4}, // face
    };
    for (const auto& k : cases) {
        const TrianglePoint got = closestPointOnTriangle(a, b, c, k.p);
        EXPECT_FLOAT_EQ(got.u, k.u);
        EXPECT_FLOAT_EQ(got.v, k.v);
        EXPECT_FLOAT_EQ(got.w, k.w);
        EXPECT_FLOAT_EQ(got.distanceSquared, k.distanceSquared);
    }
    // Zero-length and zero-area triangles divide by nothing.
    const TrianglePoint point = closestPointOnTriangle(a, a, a, {0, 0, 3});
    EXPECT_EQ(point.u, 1.0f);
    EXPECT_EQ(point.distanceSquared, 9.0f);
    const TrianglePoint line = closestPointOnTriangle(a, b, {8, 0, 0}, {2, 1, 0});
    EXPECT_FLOAT_EQ(line.distanceSquared, 1.0f);
}

// The nearest-triangle index skips triangles on the promise that every computed point is an
// almost exact convex combination of the corners, however thin the triangle.
TEST(ClosestPointOnTriangle, WeightsStayOnSliversAndLines)
{
    QRandomGenerator random(5);
    const auto coordinate = [&](double extent) { return float((random.bounded(2.0) - 1) * extent); };
    for (int k = 0; k < 20000; ++k) {
        const QVector3D offset(k % 3 == 0 ? 1000.0f : 0.0f, 0, 0);
        const QVector3D a = offset + QVector3D(coordinate(1), coordinate(1), coordinate(1));
        const QVector3D b = offset + QVector3D(coordinate(1), coordinate(1), coordinate(1));
        const float hair = k % 4 == 0 ? 0.0f : std::pow(10.0f, -2 - float(k % 7));
        const QVector3D c = a + (b - a) * float(random.bounded(1.5)) + QVector3D(coordinate(hair), coordinate(hair), 0);
        // Over the triangle, where the face weights are used, or a little beside it.
        const float along = float(random.bounded(1.0)), across = float(random.bounded(1.0)) * (1 - along);
        const QVector3D p = a + (b - a) * along + (c - a) * across
            + QVector3D::crossProduct(b - a, c - a).normalized() * coordinate(1)
            + QVector3D(coordinate(hair), coordinate(hair), coordinate(hair));
        const TrianglePoint got = closestPointOnTriangle(a, b, c, p);
        for (float weight : {got.u, got.v, got.w}) {
            ASSERT_GE(weight, 0.0f) << k;
            ASSERT_LE(weight, 1.0f) << k;
        }
        ASSERT_NEAR(double(got.u) + got.v + got.w, 1.0, 2 * FLT_EPSILON) << k;
    }
}
