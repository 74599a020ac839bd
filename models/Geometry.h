#pragma once

#include "models/BinMesh.h"
#include "models/GeometryLayout.h"
#include "models/Material.h"
#include "models/SkinPlg.h"
#include "renderware/ByteCursor.h"

#include <QByteArray>
#include <QList>
#include <QMatrix4x4>
#include <QVector2D>
#include <QVector3D>

#include <array>
#include <cstdint>
#include <optional>

// Three vertex indices in stored winding order, each below the geometry's vertex count, and the
// material list slot the triangle is drawn with.
struct Triangle {
    std::array<std::int32_t, 3> vertices{};
    std::uint16_t material = 0;
};

struct BoundingSphere {
    QVector3D centre;
    float radius = 0;
};

// A morph target after the first. The flags are kept as stored (files write 0 or 1).
struct MorphTarget {
    BoundingSphere bounds;
    std::uint32_t hasPositions = 0, hasNormals = 0;
    QList<QVector3D> positions, normals;
};

struct Geometry {
    QList<QVector3D> positions; // first morph target
    QList<Triangle> triangles;
    QList<SkinVertex> skinVertices; // one per vertex with a Skin PLG, else empty
    QList<QMatrix4x4> inverseBindMatrices; // one per skin bone
    std::int32_t frameIndex = 0; // set from the atomics

    std::uint32_t stamp = 0, structStamp = 0, extensionStamp = 0;
    std::uint32_t flags = 0; // format flags as stored, with the UV set count
    SurfaceProperties surface; // stored only by versions below SurfacePropertiesBelowVersion
    QList<Rgba> prelitColours; // one per vertex with GeometryPrelitFlag, else empty
    QList<QList<QVector2D>> uvSets; // geometryUvSets(flags) sets of one coordinate per vertex
    // The first morph target beside positions; its flags as stored.
    BoundingSphere bounds;
    std::uint32_t hasPositions = 1, hasNormals = 0;
    QList<QVector3D> normals; // one per vertex when hasNormals, else empty
    QList<MorphTarget> laterMorphTargets;
    QByteArray structTail; // Struct bytes after the last morph target
    // The Struct as read when its morph targets do not fill it as their flags say: written
    // instead of the fields above, which were still read from it.
    QByteArray verbatimStruct;

    // The Material List as read, or kept whole (materials.materials empty) when it does not
    // follow the layout.
    MaterialList materials;
    std::optional<Chunk> verbatimMaterials;

    // Every plugin in order; the ones read into the fields (the last Skin PLG and the Bin Mesh
    // PLG) are marked by index and their bodies there are written from the fields.
    QList<Chunk> plugins;
    qsizetype skinPlugin = -1;
    qsizetype binMeshPlugin = -1;
    SkinLayout skin; // the Skin PLG's layout beside skinVertices and inverseBindMatrices
    BinMesh binMesh;
    QByteArray tail; // body bytes after the Extension

    // The material of a triangle, or null when its slot has none.
    const Material* materialOf(const Triangle& triangle) const;
};

inline constexpr std::uint32_t MaxGeometryVertices = 65536;
inline constexpr std::uint32_t MaxGeometryTriangles = 500000;

// Reads a Geometry chunk body; the caller sets stamp from its header.
Geometry readGeometry(ByteCursor& cursor);
// The morph targets the Struct declares: the kept Struct's count when it is kept whole.
std::uint32_t morphTargetCount(const Geometry& geometry);
// Appends the Geometry chunk, header included, every size from what is written.
void appendGeometry(QByteArray& out, const Geometry& geometry);
