/*
 * Linear scans that measure every candidate and keep the best so far. Both compare squared
 * distances, which sort the same way as distances and need no square root.
 */
#include "support/NearestBruteForce.h"

#include <cfloat>

NearestTriangle nearestTriangleByScan(const QList<QVector3D>& positions, const QList<Triangle>& triangles,
                                      const QVector3D& point)
{
    NearestTriangle best;
    float bestDistance = FLT_MAX;
    for (int t = 0; t < triangles.size(); ++t) {
        const auto& c = triangles[t].vertices;
        const TrianglePoint candidate = closestPointOnTriangle(positions[c[0]], positions[c[1]], positions[c[2]], point);
        // On a tie the lowest index stays: squared distances 4, 1, 1 give triangle 1, not 2.
        if (candidate.distanceSquared < bestDistance) {
            bestDistance = candidate.distanceSquared;
            best = {t, candidate};
        }
    }
    return best;
}

int nearestPointByScan(const QList<QVector3D>& points, const QVector3D& point)
{
    // Stays -1 when points is empty or no squared distance is below FLT_MAX.
    int best = -1;
    float bestDistance = FLT_MAX;
    for (int k = 0; k < points.size(); ++k) {
        const float distance = (points[k] - point).lengthSquared();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = k;
        }
    }
    return best;
}
