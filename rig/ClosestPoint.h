#pragma once

#include <QVector3D>

// Barycentric weights (u, v, w) of the point of triangle abc nearest to p, and the squared
// distance from p to u·a + v·b + w·c, all in float. Every nearest-surface search goes through
// this one function so that an indexed search decides on exactly the same numbers as a scan.
// The weights are always in [0, 1] (or NaN), so the point never strays off the triangle by
// more than rounding of its corners, however thin the triangle.
struct TrianglePoint {
    float u = 1;
    float v = 0;
    float w = 0;
    float distanceSquared = 0;
};

TrianglePoint closestPointOnTriangle(const QVector3D& a, const QVector3D& b, const QVector3D& c, const QVector3D& p);
