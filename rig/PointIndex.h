#pragma once

#include <QList>
#include <QVector3D>

#include <array>

// Nearest-point search over a fixed point set that finds exactly the point a scan in stored
// order finds: the smallest float squared distance, the first in stored order among equals.
// The finite points are bucketed in a uniform grid of cubic cells, each cell's points kept
// together and in stored order.
struct PointIndex {
    std::array<double, 3> origin{};
    double cellSize = 1;
    std::array<int, 3> cells{};
    double slack = 0; // how far rounding may place a point outside its cell
    QList<int> cellStart; // one per cell plus one: where each cell's points begin
    QList<QVector3D> positions; // grouped by cell
    QList<int> stored; // where each grouped point lies in the given order
};

PointIndex buildPointIndex(const QList<QVector3D>& points);
// Index of the nearest point; -1 when none lies nearer than the largest finite float.
int nearestPoint(const PointIndex& index, const QVector3D& point);
// The nearest of the points to each query, through one index.
QList<int> nearestPoints(const QList<QVector3D>& points, const QList<QVector3D>& queries);
