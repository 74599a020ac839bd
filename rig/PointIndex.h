#pragma once

#include "rig/BoxTree.h"

#include <QList>
#include <QVector3D>

// Nearest-point search over a fixed point set that finds exactly the point a scan in stored
// order finds: the smallest float squared distance, the first in stored order among equals.
struct PointIndex {
    QList<QVector3D> points;
    BoxTree tree;
};

PointIndex buildPointIndex(const QList<QVector3D>& points);
// Index of the nearest point; -1 when none lies nearer than the largest finite float.
int nearestPoint(const PointIndex& index, const QVector3D& point);
