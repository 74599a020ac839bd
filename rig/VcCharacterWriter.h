#pragma once

#include "models/Geometry.h"
#include "models/Model.h"
#include "models/Pose.h"

#include <QByteArray>
#include <QList>
#include <QVector3D>

#include <cstdint>

// The stamp of a Vice City PC model with the older geometry layout (surface properties).
inline constexpr std::uint32_t VcOldVersionStamp = 0x0C02FFFF;

// The reference DFF's first clump (which must start the file) with its geometry list replaced
// by geometry; the clump, its Struct, frame list, geometry list and that list's Struct carry
// stamp, everything else keeps its own.
Model vcCharacter(const QByteArray& referenceBytes, const Geometry& geometry, std::uint32_t stamp);

// The source's one geometry as a Vice City geometry stamped stamp throughout: its layout, UVs,
// triangles and materials (plugins emptied), the converted positions, normals turned by the
// aligned pose's skinning, its triangle groups checked and kept, and the new skin on the
// reference's matrices.
Geometry vcGeometry(const Model& source, const Model& reference, const Pose& alignedPose,
                    const QList<QVector3D>& convertedPositions, const QList<SkinVertex>& skin, std::uint32_t stamp);

// A material list body re-emitted with stamp, every Extension emptied; depth counts the
// nesting from the material list's children (0).
QByteArray rewriteMaterialChunks(const QByteArray& body, std::uint32_t stamp, int depth);

// Gives geometry the 24-bone skin of the new skin vertices on the reference skin's inverse bind
// matrices and what follows them.
void applyVcSkin(Geometry& geometry, const Geometry& reference, const QList<SkinVertex>& skin);
