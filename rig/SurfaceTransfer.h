#pragma once

#include "models/Geometry.h"
#include "models/Model.h"
#include "rig/TriangleIndex.h"

#include <QList>
#include <QVector3D>

#include <functional>

// Number of skin bones of a Vice City character.
inline constexpr int VcSkinBones = 24;

// New skin for the source's one geometry in the reference's 24-bone numbering: its own weights
// carried over by bone tag (an untagged bone hands its weight to the nearest tagged ancestor),
// pulled towards the reference surface's weights nearest to each converted position, welded
// over shared bind positions, smoothed four times over the mesh edges and cut to the four
// largest. The converted positions (the source mesh as aligned, one per vertex) are replaced by
// the mean of their weld group.
// The search finds the nearest surface point of every converted position; any search must
// give the same answer as the spatial index.
using SurfaceSearch = std::function<QList<NearestTriangle>(const Geometry& surface, const QList<QVector3D>& points)>;
QList<SkinVertex> surfaceTransfer(const Model& source, const Model& reference, QList<QVector3D>& convertedPositions,
                                  const SurfaceSearch& search = nearestTriangles);
