#include "rig/TriangleIndex.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr double FloatEpsilon = FLT_EPSILON;
// Triangles whose longest edge squared exceeds their doubled area by this factor are slivers.
constexpr double SliverRatio = 1000;
// Generous constant of the rounding bound for face-region weights (derived about 120).
constexpr double FaceRoundingFactor = 256;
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

void consider(const TriangleIndex& index, int triangle, const QVector3D& point, NearestTriangle& best)
{
    const auto& corners = index.triangles[triangle].vertices;
    const TrianglePoint candidate = closestPointOnTriangle(index.positions[corners[0]], index.positions[corners[1]],
                                                           index.positions[corners[2]], point);
    if (better(candidate, triangle, best))
        best = {triangle, candidate};
}

} // namespace

TriangleIndex buildTriangleIndex(const QList<QVector3D>& positions, const QList<Triangle>& triangles)
{
    TriangleIndex index;
    index.positions = positions;
    index.triangles = triangles;
    QList<Box> boxes;
    QList<int> indexed;
    QList<TriangleIndex::NodeError> triangleErrors;
    for (int t = 0; t < int(triangles.size()); ++t) {
        const auto& corners = triangles[t].vertices;
        const QVector3D a = positions[corners[0]], b = positions[corners[1]], c = positions[corners[2]];
        const std::array<double, 3> pa = toDouble(a), pb = toDouble(b), pc = toDouble(c);
        double edge = 0, cross[3];
        for (const auto& [from, to] : {std::pair{&pa, &pb}, {&pb, &pc}, {&pc, &pa}}) {
            double sum = 0;
            for (int axis = 0; axis < 3; ++axis)
                sum += ((*to)[axis] - (*from)[axis]) * ((*to)[axis] - (*from)[axis]);
            edge = std::max(edge, std::sqrt(sum));
        }
        const double ab[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
        const double ac[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
        cross[0] = ab[1] * ac[2] - ab[2] * ac[1];
        cross[1] = ab[2] * ac[0] - ab[0] * ac[2];
        cross[2] = ab[0] * ac[1] - ab[1] * ac[0];
        const double twiceArea = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
        if (!(twiceArea * SliverRatio > edge * edge) || !std::isfinite(edge)) {
            index.slivers.append(t);
            continue;
        }
        Box box{pa, pa};
        box = boxAround(box, Box{pb, pb});
        box = boxAround(box, Box{pc, pc});
        boxes.append(box);
        indexed.append(t);
        triangleErrors.append({edge, (edge / twiceArea) * (edge / twiceArea),
                               std::max({largestCoordinate(a), largestCoordinate(b), largestCoordinate(c)})});
    }
    index.tree = buildBoxTree(boxes, LeafTriangles);
    // Node error bounds are the largest of their triangles', gathered leaf by leaf.
    index.errors.resize(index.tree.nodes.size());
    for (int n = int(index.tree.nodes.size()) - 1; n >= 0; --n) {
        const BoxTree::Node& node = index.tree.nodes[n];
        TriangleIndex::NodeError& error = index.errors[n];
        QList<const TriangleIndex::NodeError*> parts;
        if (node.count > 0) {
            for (int k = node.first; k < node.first + node.count; ++k)
                parts.append(&triangleErrors[index.tree.items[k]]);
        } else {
            parts = {&index.errors[n + 1], &index.errors[node.second]};
        }
        for (const TriangleIndex::NodeError* part : parts) {
            error.longestEdge = std::max(error.longestEdge, part->longestEdge);
            error.edgeOverArea = std::max(error.edgeOverArea, part->edgeOverArea);
            error.largestCoordinate = std::max(error.largestCoordinate, part->largestCoordinate);
        }
    }
    for (int& item : index.tree.items)
        item = indexed[item];
    return index;
}

NearestTriangle nearestTriangle(const TriangleIndex& index, const QVector3D& point)
{
    NearestTriangle best;
    for (int t : index.slivers)
        consider(index, t, point, best);
    const double pointCoordinate = largestCoordinate(point);
    const bool finite = std::isfinite(point.x()) && std::isfinite(point.y()) && std::isfinite(point.z());
    // A node is skipped only when every distance its triangles can compute is above the best:
    // the box distance less how far rounding can place a computed point outside the triangle.
    const auto prune = [&](int node, double boxDistanceSquared) {
        if (!finite || best.triangle < 0)
            return false;
        const TriangleIndex::NodeError& error = index.errors[node];
        const BoxTree::Node& tree = index.tree.nodes[node];
        double diagonal = 0;
        for (int axis = 0; axis < 3; ++axis)
            diagonal += (tree.box.hi[axis] - tree.box.lo[axis]) * (tree.box.hi[axis] - tree.box.lo[axis]);
        const double boxDistance = std::sqrt(boxDistanceSquared);
        const double scale = std::max(pointCoordinate, error.largestCoordinate);
        const double reach = boxDistance + std::sqrt(diagonal) + error.longestEdge;
        const double faceWeightError = FaceRoundingFactor * FloatEpsilon * scale * reach * error.edgeOverArea;
        if (!(faceWeightError < 0.25))
            return false;
        const double slack = 4 * faceWeightError * error.longestEdge + 16 * FloatEpsilon * scale;
        const double nearest = boxDistance - slack;
        if (!(nearest > 0))
            return false;
        return nearest * nearest * (1 - 16 * FloatEpsilon) > double(best.point.distanceSquared) + 1e-30;
    };
    searchBoxTree(index.tree, toDouble(point), prune, [&](int t) { consider(index, t, point, best); });
    return best;
}
