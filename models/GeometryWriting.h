#pragma once

// The float parts of a geometry Struct as the writers of new models store them: the Vice City
// character writer and the demo models.

#include "models/Geometry.h"

#include <QByteArray>
#include <QList>
#include <QVector3D>

// "Non-finite rig data" unless every value is finite.
void requireFiniteRigData(float value);
void requireFiniteRigData(const QVector3D& v);
// A little-endian float through requireFiniteRigData.
void appendFiniteFloat(QByteArray& bytes, float value);
// x, y and z, each through appendFiniteFloat.
void appendVector(QByteArray& bytes, const QVector3D& v);
// The bounding sphere centred on the positions' mean, its radius reaching the farthest of them
// plus margin; no positions give the sphere at the origin. Its values must be finite.
BoundingSphere boundingSphere(const QList<QVector3D>& positions, float margin);
void appendBoundingSphere(QByteArray& bytes, const QList<QVector3D>& positions, float margin);
