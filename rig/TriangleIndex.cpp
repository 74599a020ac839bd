#include "rig/TriangleIndex.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr double FloatEpsilon = FLT_EPSILON;
// Why a computed point lies within 8·eps·M of its triangle, M the largest absolute corner
// coordinate, for every shape of triangle (u the unit roundoff, eps / 2). Each branch of
// closestPointOnTriangle gives weights in [0, 1], or NaN and a distance that never wins: the
// corners exactly; an edge as t = x / fl(x + y) with x, y >= 0, so t <= 1, and 1 - t rounded
// once; the face as shares of non-negative numerators over their rounded sum. So the weights
// sum to σ within 3u of 1, and u·a + v·b + w·c = σ·q for a point q of the triangle, with
// |σ·q - q| <= 3u·M per coordinate. Forming the sum in float adds at most 3u·σ·M per
// coordinate: about 6u·M = 3.1·eps·M per coordinate, 5.3·eps·M in all. The difference to the
// query and its squared length lose below 6u in relation, covered by the 16·eps below; the
// absolute term covers underflow. Nothing here depends on the triangle's area.
constexpr double PointDrift = 8;
constexpr double RelativeMargin = 16 * FloatEpsilon;
constexpr double AbsoluteMargin = 1e-30;
constexpr int LeafTriangles = 4;

std::array<double, 3> toDouble(const QVector3D& v) { return {v.x(), v.y(), v.z()}; }

double largestCoordinate(const QVector3D& v)
{
    return std::max({std::abs(double(v.x())), std::abs(double(v.y())), std::abs(double(v.z()))});
}

bool isFinite(const QVector3D& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

bool better(const TrianglePoint& candidate, int triangle, const NearestTriangle& best)
{
    if (best.triangle < 0)
        return candidate.distanceSquared < FLT_MAX;
    return candidate.distanceSquared < best.point.distanceSquared
        || (candidate.distanceSquared == best.point.distanceSquared && triangle < best.triangle);
}

void consider(const TriangleIndex::Corners& corners, const QVector3D& point, NearestTriangle& best)
{
    const TrianglePoint candidate = closestPointOnTriangle(corners.at[0], corners.at[1], corners.at[2], point);
    if (better(candidate, corners.triangle, best))
        best = {corners.triangle, candidate};
}

} // namespace

TriangleIndex buildTriangleIndex(const QList<QVector3D>& positions, const QList<Triangle>& triangles)
{
    TriangleIndex index;
    QList<Box> boxes;
    QList<TriangleIndex::Corners> indexed;
    double meshCoordinate = 0;
    for (int t = 0; t < int(triangles.size()); ++t) {
        const auto& corners = triangles[t].vertices;
        const QVector3D a = positions[corners[0]], b = positions[corners[1]], c = positions[corners[2]];
        if (!isFinite(a) || !isFinite(b) || !isFinite(c)) {
            index.unbounded.append({t, {a, b, c}});
            continue;
        }
        meshCoordinate = std::max({meshCoordinate, largestCoordinate(a), largestCoordinate(b), largestCoordinate(c)});
        Box box{toDouble(a), toDouble(a)};
        box = boxAround(box, Box{toDouble(b), toDouble(b)});
        box = boxAround(box, Box{toDouble(c), toDouble(c)});
        boxes.append(box);
        indexed.append({t, {a, b, c}});
    }
    index.tree = buildBoxTree(boxes, LeafTriangles);
    index.drift = PointDrift * FloatEpsilon * meshCoordinate;
    index.items.reserve(index.tree.items.size());
    for (int item : index.tree.items)
        index.items.append(indexed[item]);
    return index;
}

NearestTriangle nearestTriangle(const TriangleIndex& index, const QVector3D& point)
{
    NearestTriangle best;
    for (const TriangleIndex::Corners& corners : index.unbounded)
        consider(corners, point, best);
    const std::array<double, 3> p = toDouble(point);
    const bool finite = isFinite(point);
    // A node is skipped only when every distance its triangles can compute is above the best:
    // when (box distance - drift)^2 · (1 - RelativeMargin) > best + AbsoluteMargin, tested as
    // the box distance squared against a reach worked out when the best changes (its double
    // roundings are far inside the slack the margins leave). The winner is the least distance,
    // first in stored order among equals, whatever order the triangles are met in.
    double reachSquared = 0;
    float reachFor = -1; // the best distance reachSquared was worked out for
    const auto prune = [&](int, double boxDistanceSquared) {
        if (!finite || best.triangle < 0)
            return false;
        if (best.point.distanceSquared != reachFor) {
            const double reach =
                std::sqrt((double(best.point.distanceSquared) + AbsoluteMargin) / (1 - RelativeMargin)) + index.drift;
            reachSquared = reach * reach;
            reachFor = best.point.distanceSquared;
        }
        return boxDistanceSquared > reachSquared;
    };
    searchBoxTree(index.tree, p, prune, [&](int at) { consider(index.items[at], point, best); });
    return best;
}

QList<NearestTriangle> nearestTriangles(const Geometry& surface, const QList<QVector3D>& points)
{
    const TriangleIndex index = buildTriangleIndex(surface.positions, surface.triangles);
    QList<NearestTriangle> nearest;
    nearest.reserve(points.size());
    for (const QVector3D& point : points)
        nearest.append(nearestTriangle(index, point));
    return nearest;
}
