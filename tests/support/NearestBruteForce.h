#pragma once

#include "models/Geometry.h"
#include "rig/TriangleIndex.h"

#include <QList>
#include <QVector3D>

// The nearest-surface and nearest-vertex searches as written: a scan in stored order from the
// largest finite float, a later candidate winning only when strictly nearer. The reference that
// the indexed searches must reproduce exactly.
NearestTriangle nearestTriangleByScan(const QList<QVector3D>& positions, const QList<Triangle>& triangles,
                                      const QVector3D& point);
int nearestPointByScan(const QList<QVector3D>& points, const QVector3D& point);
