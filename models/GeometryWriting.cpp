/*
 * Checks and stores the float values of a geometry Struct. Each append function relies on the same
 * finite check, made before a value is written, and a sphere is computed and checked in full
 * before its first byte is appended.
 */
#include "models/GeometryWriting.h"

#include "renderware/ByteWriter.h"
#include "renderware/Require.h"

#include <algorithm>
#include <cmath>

void requireFiniteRigData(float value)
{
    require(std::isfinite(value), QStringLiteral("Non-finite rig data"));
}

void requireFiniteRigData(const QVector3D& v)
{
    for (int axis = 0; axis < 3; ++axis)
        requireFiniteRigData(v[axis]);
}

void appendFiniteFloat(QByteArray& bytes, float value)
{
    requireFiniteRigData(value);
    appendFloat(bytes, value);
}

void appendVector(QByteArray& bytes, const QVector3D& v)
{
    for (int axis = 0; axis < 3; ++axis)
        appendFiniteFloat(bytes, v[axis]);
}

BoundingSphere boundingSphere(const QList<QVector3D>& positions, float margin)
{
    QVector3D centre;
    for (const QVector3D& p : positions)
        centre += p;
    centre /= float(std::max<qsizetype>(1, positions.size()));
    float radius = 0.0f;
    for (const QVector3D& p : positions)
        radius = std::max(radius, centre.distanceToPoint(p));
    const BoundingSphere sphere{centre, radius + margin};
    // A NaN distance fails the comparison inside std::max and leaves radius as it was, so a NaN
    // position shows up only in the centre: both need the check.
    requireFiniteRigData(sphere.centre);
    requireFiniteRigData(sphere.radius);
    return sphere;
}

void appendBoundingSphere(QByteArray& bytes, const QList<QVector3D>& positions, float margin)
{
    const BoundingSphere sphere = boundingSphere(positions, margin);
    appendVector(bytes, sphere.centre);
    appendFiniteFloat(bytes, sphere.radius);
}
