#include "rig/ClosestPoint.h"

#include <algorithm>

namespace {

// Barycentric weights by the triangle's Voronoi regions, tested corner a, corner b, edge ab,
// corner c, edge ac, edge bc, face. The strict comparisons keep zero-area and zero-length
// triangles from dividing by zero.
void closestWeights(const QVector3D& a, const QVector3D& b, const QVector3D& c, const QVector3D& p, float& u,
                    float& v, float& w)
{
    const QVector3D ab = b - a;
    const QVector3D ac = c - a;
    const QVector3D ap = p - a;
    const float d1 = QVector3D::dotProduct(ap, ab);
    const float d2 = QVector3D::dotProduct(ap, ac);
    if (d1 <= 0 && d2 <= 0) {
        u = 1, v = 0, w = 0;
        return;
    }
    const QVector3D bp = p - b;
    const float d3 = QVector3D::dotProduct(bp, ab);
    const float d4 = QVector3D::dotProduct(bp, ac);
    if (d3 >= 0 && d3 >= d4) {
        u = 0, v = 1, w = 0;
        return;
    }
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0 && d1 > d3) {
        v = d1 / (d1 - d3);
        u = 1 - v, w = 0;
        return;
    }
    const QVector3D cp = p - c;
    const float d5 = QVector3D::dotProduct(cp, ab);
    const float d6 = QVector3D::dotProduct(cp, ac);
    if (d6 >= 0 && d6 >= d5) {
        u = 0, v = 0, w = 1;
        return;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0 && d2 > d6) {
        w = d2 / (d2 - d6);
        u = 1 - w, v = 0;
        return;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d3 <= d4 && d6 <= d5 && (d4 - d3) + (d5 - d6) > 0) {
        w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        u = 0, v = 1 - w;
        return;
    }
    // Rounding can leave a thin triangle here with a negative share, which would put the point
    // off the triangle by any amount; such a share is dropped, so the point stays on it.
    const float sa = std::max(va, 0.0f), sb = std::max(vb, 0.0f), sc = std::max(vc, 0.0f);
    const float s = sa + sb + sc;
    if (s > 0) {
        u = sa / s, v = sb / s, w = sc / s;
        return;
    }
    u = 1, v = 0, w = 0;
}

} // namespace

TrianglePoint closestPointOnTriangle(const QVector3D& a, const QVector3D& b, const QVector3D& c, const QVector3D& p)
{
    TrianglePoint result;
    closestWeights(a, b, c, p, result.u, result.v, result.w);
    const QVector3D nearest = result.u * a + result.v * b + result.w * c;
    result.distanceSquared = (p - nearest).lengthSquared();
    return result;
}
