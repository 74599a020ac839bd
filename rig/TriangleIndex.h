#pragma once

#include "models/Geometry.h"
#include "rig/BoxTree.h"
#include "rig/ClosestPoint.h"

#include <QList>
#include <QVector3D>

#include <array>

// Nearest-triangle search over a fixed mesh that finds exactly the triangle a scan in stored
// order finds: the smallest squared distance as computed by closestPointOnTriangle, the first
// in stored order among equals.
struct TriangleIndex {
    // A triangle's number and corners, kept together so that a search reads them in one place.
    struct Corners {
        int triangle = 0;
        std::array<QVector3D, 3> at;
    };
    BoxTree tree;
    QList<Corners> items; // the triangles of tree.items, in its order
    // How far rounding can place a computed nearest point from the triangle it belongs to.
    double drift = 0;
    QList<Corners> unbounded; // with a corner that is not finite: checked on every search
};

struct NearestTriangle {
    int triangle = -1; // -1 when no triangle is nearer than the largest finite float
    TrianglePoint point;
};

TriangleIndex buildTriangleIndex(const QList<QVector3D>& positions, const QList<Triangle>& triangles);
NearestTriangle nearestTriangle(const TriangleIndex& index, const QVector3D& point);
// The nearest triangle of the surface to each point, through one index.
QList<NearestTriangle> nearestTriangles(const Geometry& surface, const QList<QVector3D>& points);
