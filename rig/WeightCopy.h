#pragma once

#include "models/Model.h"
#include "rig/PointIndex.h"

#include <QByteArray>
#include <QList>
#include <QVector3D>

#include <functional>

// The destination with every vertex's skin bone indices and weights replaced by those of the
// donor's nearest vertex (stored bind positions); a used-bone table, where the skin has one, is
// rebuilt. Both models hold one skinned geometry with the same bones in the same order.
// The search finds the nearest donor vertex of every destination vertex; any search must give
// the same answer as the spatial index.
using VertexSearch = std::function<QList<int>(const QList<QVector3D>& donor, const QList<QVector3D>& points)>;
Model copyWeights(const Model& destination, const Model& donor, const VertexSearch& search = nearestPoints);

// The destination DFF file with its first clump re-weighted by copyWeights and everything else
// as read.
QByteArray copyWeightsInFile(const QByteArray& destinationBytes, const Model& donor,
                             const VertexSearch& search = nearestPoints);
