#include "rig/TriangleIndex.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr double FloatEpsilon = FLT_EPSILON;
// Rounding of the face-region weights. The edge vectors are rounded once, the same for every
// point, so the dot products err by about eps·E·(M + D + E) against a triangle moved by eps·M,
// with M the largest absolute coordinate involved, D the distance from the point to the triangle
// and E its longest edge. With k = E^4 / (twice the area)^2 the weights' common denominator is
// then off by a share rho below 64·eps·(M + D + E)·k / E. While rho stays below 1/2 the weights
// are off by at most 3·rho, which moves the computed point at most 9·rho·E outside the triangle;
// beyond that nothing bounds it.
constexpr double DenominatorError = 64;
constexpr double LargestDenominatorError = 0.5;
constexpr double PointDrift = 9 * DenominatorError;
constexpr double CoordinateRounding = 8;
// Triangles whose rounding cannot be bounded this many mesh diagonals away are scanned always.
constexpr double BoundedReachInDiagonals = 4;
constexpr int LeafTriangles = 4;

std::array<double, 3> toDouble(const QVector3D& v) { return {v.x(), v.y(), v.z()}; }

double largestCoordinate(const QVector3D& v)
{
    return std::max({std::abs(double(v.x())), std::abs(double(v.y())), std::abs(double(v.z()))});
}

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
    Box meshBox;
    for (qsizetype k = 0; k < positions.size(); ++k) {
        const Box point{toDouble(positions[k]), toDouble(positions[k])};
        meshBox = k == 0 ? point : boxAround(meshBox, point);
    }
    double meshDiagonal = 0, meshCoordinate = 0;
    for (int axis = 0; axis < 3; ++axis) {
        meshDiagonal += (meshBox.hi[axis] - meshBox.lo[axis]) * (meshBox.hi[axis] - meshBox.lo[axis]);
        meshCoordinate = std::max({meshCoordinate, std::abs(meshBox.lo[axis]), std::abs(meshBox.hi[axis])});
    }
    const double boundedReach = BoundedReachInDiagonals * std::sqrt(meshDiagonal);

    QList<Box> boxes;
    QList<TriangleIndex::Corners> indexed;
    QList<TriangleIndex::NodeError> triangleErrors;
    for (int t = 0; t < int(triangles.size()); ++t) {
        const auto& corners = triangles[t].vertices;
        const QVector3D a = positions[corners[0]], b = positions[corners[1]], c = positions[corners[2]];
        const std::array<double, 3> pa = toDouble(a), pb = toDouble(b), pc = toDouble(c);
        double edge = 0;
        for (const auto& [from, to] : {std::pair{&pa, &pb}, {&pb, &pc}, {&pc, &pa}}) {
            double sum = 0;
            for (int axis = 0; axis < 3; ++axis)
                sum += ((*to)[axis] - (*from)[axis]) * ((*to)[axis] - (*from)[axis]);
            edge = std::max(edge, std::sqrt(sum));
        }
        const double ab[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
        const double ac[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
        const double cross[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                                 ab[0] * ac[1] - ab[1] * ac[0]};
        const double twiceArea = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
        const double thinness = (edge * edge / twiceArea) * (edge * edge / twiceArea);
        const double rho = DenominatorError * FloatEpsilon * (meshCoordinate + boundedReach + edge) * thinness / edge;
        if (!(twiceArea > 0) || !(rho < LargestDenominatorError)) {
            index.slivers.append({t, {a, b, c}});
            continue;
        }
        Box box{pa, pa};
        box = boxAround(box, Box{pb, pb});
        box = boxAround(box, Box{pc, pc});
        boxes.append(box);
        indexed.append({t, {a, b, c}});
        triangleErrors.append({edge, thinness, thinness / edge,
                               std::max({largestCoordinate(a), largestCoordinate(b), largestCoordinate(c)})});
    }
    index.tree = buildBoxTree(boxes, LeafTriangles);
    // Node error bounds are the largest of their triangles', gathered from the leaves up.
    index.errors.resize(index.tree.nodes.size());
    for (int n = int(index.tree.nodes.size()) - 1; n >= 0; --n) {
        const BoxTree::Node& node = index.tree.nodes[n];
        TriangleIndex::NodeError& error = index.errors[n];
        const auto include = [&error](const TriangleIndex::NodeError& part) {
            error.longestEdge = std::max(error.longestEdge, part.longestEdge);
            error.thinness = std::max(error.thinness, part.thinness);
            error.thinnessPerEdge = std::max(error.thinnessPerEdge, part.thinnessPerEdge);
            error.largestCoordinate = std::max(error.largestCoordinate, part.largestCoordinate);
        };
        if (node.count > 0) {
            for (int k = node.first; k < node.first + node.count; ++k)
                include(triangleErrors[index.tree.items[k]]);
        } else {
            include(index.errors[n + 1]);
            include(index.errors[node.second]);
        }
    }
    index.items.reserve(index.tree.items.size());
    for (int item : index.tree.items)
        index.items.append(indexed[item]);
    return index;
}

NearestTriangle nearestTriangle(const TriangleIndex& index, const QVector3D& point)
{
    NearestTriangle best;
    for (const TriangleIndex::Corners& sliver : index.slivers)
        consider(sliver, point, best);
    const std::array<double, 3> p = toDouble(point);
    const double pointCoordinate = largestCoordinate(point);
    const bool finite = std::isfinite(point.x()) && std::isfinite(point.y()) && std::isfinite(point.z());
    // A node is skipped only when every distance its triangles can compute is above the best:
    // the box distance less how far rounding can place a computed point outside a triangle.
    const auto prune = [&](int node, double boxDistanceSquared) {
        if (!finite || best.triangle < 0)
            return false;
        const TriangleIndex::NodeError& error = index.errors[node];
        const Box& box = index.tree.nodes[node].box;
        double farthestSquared = 0;
        for (int axis = 0; axis < 3; ++axis) {
            const double gap = std::max(std::abs(p[axis] - box.lo[axis]), std::abs(p[axis] - box.hi[axis]));
            farthestSquared += gap * gap;
        }
        const double scale = std::max(pointCoordinate, error.largestCoordinate);
        const double rho = DenominatorError * FloatEpsilon * (scale + std::sqrt(farthestSquared) + error.longestEdge)
            * error.thinnessPerEdge;
        if (!(rho < LargestDenominatorError))
            return false;
        // The drift grows with the distance D at this rate, so the nearest a triangle of the
        // node can compute is D·(1 - rate) - rate·(M + E), smallest at D = the box distance.
        const double rate = PointDrift * FloatEpsilon * error.thinness;
        const double boxDistance = std::sqrt(boxDistanceSquared);
        const double nearest = boxDistance * (1 - rate) - rate * (scale + error.longestEdge)
            - CoordinateRounding * FloatEpsilon * scale;
        if (!(rate < 1) || !(nearest > 0))
            return false;
        return nearest * nearest * (1 - 16 * FloatEpsilon) > double(best.point.distanceSquared) + 1e-30;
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
