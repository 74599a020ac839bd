#pragma once

#include "models/GeometryLayout.h"
#include "renderware/ByteCursor.h"

#include <QByteArray>
#include <QList>
#include <QMatrix4x4>
#include <QVector3D>

#include <array>
#include <cstdint>

// Three vertex indices in stored winding order, each below the geometry's vertex count.
struct Triangle {
    std::array<std::int32_t, 3> vertices{};
};

// Slot k pairs bone index k (a skin bone) with weight k; a zero weight carries no influence.
struct SkinVertex {
    std::array<std::uint8_t, 4> bones{};
    std::array<float, 4> weights{};
};

struct Geometry {
    QByteArray rawChunk; // the Geometry chunk body as read, from its Struct header on
    QList<QVector3D> positions; // first morph target
    QList<Triangle> triangles;
    QList<SkinVertex> skinVertices; // one per vertex with a Skin PLG, else empty
    QList<QMatrix4x4> inverseBindMatrices; // one per skin bone
    std::int32_t frameIndex = 0; // set from the atomics
    std::int32_t skinIndexOffset = 0; // absolute file offset of the skin's bone-index array; 0 without skin
    std::int32_t usedBoneCount = 0; // the Skin PLG's used-bone count
};

inline constexpr std::uint32_t MaxGeometryVertices = 65536;
inline constexpr std::uint32_t MaxGeometryTriangles = 500000;

// Reads a Geometry chunk body; bodyOffset is the body's absolute offset in the DFF file.
Geometry readGeometry(ByteCursor& cursor, std::int32_t bodyOffset);
// Fills the skin fields of geometry from a Skin PLG body at skinBodyOffset in the file.
void readSkin(Geometry& geometry, ByteCursor& cursor, std::int32_t skinBodyOffset);
