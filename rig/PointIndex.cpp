#include "rig/PointIndex.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// About this many cells per point keeps a cell to a few points of a surface-like mesh.
constexpr double CellsPerPoint = 4;
// Relative error allowed for double cell arithmetic; far above what it makes.
constexpr double CellRounding = 1e-9;

bool isFinite(const QVector3D& p) { return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z()); }

int cellAlong(const PointIndex& index, int axis, double coordinate)
{
    const double at = std::floor((coordinate - index.origin[axis]) / index.cellSize);
    return int(std::clamp(at, 0.0, double(index.cells[axis] - 1)));
}

int cellOf(const PointIndex& index, const std::array<int, 3>& cell)
{
    return (cell[2] * index.cells[1] + cell[1]) * index.cells[0] + cell[0];
}

std::array<int, 3> cellAt(const PointIndex& index, const QVector3D& p)
{
    return {cellAlong(index, 0, p.x()), cellAlong(index, 1, p.y()), cellAlong(index, 2, p.z())};
}

// The cell size that gives about `target` cells over the extents, whether the points fill a
// volume, a sheet or a line: each bound keeps one of those cases from making too many cells.
double cellSizeFor(std::array<double, 3> extent, double target)
{
    std::sort(extent.begin(), extent.end());
    const double size = std::max({std::cbrt(extent[0] * extent[1] * extent[2] / target),
                                  std::sqrt(extent[1] * extent[2] / target), extent[2] / target});
    return size > 0 ? size : 1;
}

} // namespace

PointIndex buildPointIndex(const QList<QVector3D>& points)
{
    PointIndex index;
    std::array<double, 3> lo{}, hi{};
    bool first = true;
    int finiteCount = 0;
    for (const QVector3D& p : points) {
        if (!isFinite(p))
            continue; // its distance is never finite, so it can never win
        ++finiteCount;
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = first ? p[axis] : std::min(lo[axis], double(p[axis]));
            hi[axis] = first ? p[axis] : std::max(hi[axis], double(p[axis]));
        }
        first = false;
    }
    std::array<double, 3> extent{};
    double largestCoordinate = 0;
    for (int axis = 0; axis < 3; ++axis) {
        extent[axis] = hi[axis] - lo[axis];
        largestCoordinate = std::max({largestCoordinate, std::abs(lo[axis]), std::abs(hi[axis])});
    }
    index.origin = lo;
    index.cellSize = cellSizeFor(extent, CellsPerPoint * std::max(1, finiteCount));
    for (int axis = 0; axis < 3; ++axis)
        index.cells[axis] = int(std::floor(extent[axis] / index.cellSize)) + 1;
    index.slack = CellRounding * (index.cellSize + largestCoordinate);

    const int cellCount = index.cells[0] * index.cells[1] * index.cells[2];
    QList<int> cellOfPoint(points.size(), -1);
    index.cellStart = QList<int>(cellCount + 1, 0);
    for (qsizetype k = 0; k < points.size(); ++k) {
        if (!isFinite(points[k]))
            continue;
        cellOfPoint[k] = cellOf(index, cellAt(index, points[k]));
        ++index.cellStart[cellOfPoint[k] + 1];
    }
    for (int c = 0; c < cellCount; ++c)
        index.cellStart[c + 1] += index.cellStart[c];
    QList<int> next(index.cellStart.begin(), index.cellStart.end() - 1);
    index.positions.resize(finiteCount);
    index.stored.resize(finiteCount);
    for (qsizetype k = 0; k < points.size(); ++k) {
        if (cellOfPoint[k] < 0)
            continue;
        const int at = next[cellOfPoint[k]]++;
        index.positions[at] = points[k];
        index.stored[at] = int(k);
    }
    return index;
}

int nearestPoint(const PointIndex& index, const QVector3D& point)
{
    if (index.positions.isEmpty() || !isFinite(point))
        return -1; // every distance from a point at infinity is infinite or undefined
    int best = -1;
    float bestDistance = FLT_MAX;
    const auto visitCell = [&](int x, int y, int z) {
        const int cell = cellOf(index, {x, y, z});
        for (int at = index.cellStart[cell]; at < index.cellStart[cell + 1]; ++at) {
            const float distance = (index.positions[at] - point).lengthSquared();
            const int k = index.stored[at];
            if (distance < bestDistance || (distance == bestDistance && best >= 0 && k < best)) {
                best = k;
                bestDistance = distance;
            }
        }
    };
    // Shells of cells around the point's cell, outwards, until no point beyond the cells
    // searched can be as near as the best.
    const std::array<int, 3> centre = cellAt(index, point);
    for (int ring = 0;; ++ring) {
        std::array<int, 3> from{}, to{};
        for (int axis = 0; axis < 3; ++axis) {
            from[axis] = std::max(0, centre[axis] - ring);
            to[axis] = std::min(index.cells[axis] - 1, centre[axis] + ring);
        }
        for (int z = from[2]; z <= to[2]; ++z)
            for (int y = from[1]; y <= to[1]; ++y) {
                const bool inside = std::abs(z - centre[2]) < ring && std::abs(y - centre[1]) < ring;
                if (!inside) {
                    for (int x = from[0]; x <= to[0]; ++x)
                        visitCell(x, y, z);
                    continue;
                }
                if (centre[0] - ring >= 0)
                    visitCell(centre[0] - ring, y, z);
                if (centre[0] + ring < index.cells[0])
                    visitCell(centre[0] + ring, y, z);
            }
        // Every point not yet seen lies beyond one of the faces of the searched block that
        // does not bound the grid.
        double reach = std::numeric_limits<double>::infinity();
        for (int axis = 0; axis < 3; ++axis) {
            if (from[axis] > 0) {
                const double face = index.origin[axis] + from[axis] * index.cellSize;
                reach = std::min(reach, std::max(0.0, double(point[axis]) - face));
            }
            if (to[axis] < index.cells[axis] - 1) {
                const double face = index.origin[axis] + (to[axis] + 1) * index.cellSize;
                reach = std::min(reach, std::max(0.0, face - double(point[axis])));
            }
        }
        if (std::isinf(reach))
            return best;
        reach = std::max(0.0, reach - index.slack);
        // A float squared distance is at least the exact one times (1 - 5 epsilon) (no
        // cancellation: a sum of squares); the absolute term covers squares that underflow.
        if (reach * reach * (1 - 1e-6) > double(bestDistance) + 1e-30)
            return best;
    }
}

QList<int> nearestPoints(const QList<QVector3D>& points, const QList<QVector3D>& queries)
{
    const PointIndex index = buildPointIndex(points);
    QList<int> nearest;
    nearest.reserve(queries.size());
    for (const QVector3D& query : queries)
        nearest.append(nearestPoint(index, query));
    return nearest;
}
