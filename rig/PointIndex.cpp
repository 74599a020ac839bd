#include "rig/PointIndex.h"

#include <cfloat>

namespace {

constexpr int LeafPoints = 8;

std::array<double, 3> toDouble(const QVector3D& v) { return {v.x(), v.y(), v.z()}; }

} // namespace

PointIndex buildPointIndex(const QList<QVector3D>& points)
{
    PointIndex index;
    index.points = points;
    QList<Box> boxes;
    boxes.reserve(points.size());
    for (const QVector3D& p : points)
        boxes.append(Box{toDouble(p), toDouble(p)});
    index.tree = buildBoxTree(boxes, LeafPoints);
    return index;
}

int nearestPoint(const PointIndex& index, const QVector3D& point)
{
    int best = -1;
    float bestDistance = FLT_MAX;
    // A float squared distance is at least the exact one times (1 - 5 epsilon) (no cancellation:
    // a sum of squares), so a box this much farther than the best cannot hold a winner or a tie.
    // The absolute term covers squares that underflow.
    const auto prune = [&](int, double boxDistanceSquared) {
        return boxDistanceSquared * (1 - 1e-6) > double(bestDistance) + 1e-30;
    };
    const auto visit = [&](int k) {
        const float distance = (index.points[k] - point).lengthSquared();
        if (distance < bestDistance || (distance == bestDistance && best >= 0 && k < best)) {
            best = k;
            bestDistance = distance;
        }
    };
    searchBoxTree(index.tree, toDouble(point), prune, visit);
    return best;
}
