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

// The reference DFF's clump with its geometry list replaced by one geometry chunk; every
// chunk emitted here carries stamp. Whatever follows the clump is dropped.
QByteArray writeVcCharacter(const QByteArray& referenceBytes, const QByteArray& geometryChunk, std::uint32_t stamp);

// The source's one geometry as a Vice City geometry chunk: its layout, UVs, triangles and
// materials (plugins emptied), the converted positions, normals turned by the aligned pose's
// skinning, its triangle groups checked and kept, and the new skin on the reference's matrices.
QByteArray writeVcGeometry(const Model& source, const Model& reference, const Pose& alignedPose,
                           const QList<QVector3D>& convertedPositions, const QList<SkinVertex>& skin,
                           std::uint32_t stamp);

// A material list body re-emitted with stamp, every Extension emptied; depth counts the
// nesting from the material list's children (0).
QByteArray rewriteMaterialChunks(const QByteArray& body, std::uint32_t stamp, int depth);

// A 24-bone Skin PLG chunk of the new skin followed by the reference skin's inverse bind
// matrices and what follows them.
QByteArray buildVcSkin(const Geometry& reference, const QList<SkinVertex>& skin, std::uint32_t stamp);
