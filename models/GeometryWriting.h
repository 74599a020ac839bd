#pragma once

// The float parts of a geometry Struct as the writers store them: the Vice City character
// writer and the demo models.

#include <QByteArray>
#include <QList>
#include <QVector3D>

// A little-endian float; "Non-finite rig data" unless value is finite.
void appendFiniteFloat(QByteArray& bytes, float value);
// x, y and z, each through appendFiniteFloat.
void appendVector(QByteArray& bytes, const QVector3D& v);
// The bounding sphere: centred on the positions' mean, its radius reaching the farthest of them
// plus margin; no positions give the sphere at the origin.
void appendBoundingSphere(QByteArray& bytes, const QList<QVector3D>& positions, float margin);
