#pragma once

// The Bin Mesh PLG: the geometry's triangles grouped by material as index lists. Layout: u32
// flags (1: strips), u32 mesh count, u32 total index count, then per mesh u32 index count,
// u32 material slot and the u32 indices.

#include "renderware/ByteCursor.h"

#include <QByteArray>
#include <QList>

#include <cstdint>

inline constexpr std::uint32_t BinMeshStripFlag = 1;

struct MeshSplit {
    std::uint32_t material = 0;
    QList<std::uint32_t> indices;
};

struct BinMesh {
    std::uint32_t flags = 0;
    QList<MeshSplit> splits;
};

// Throws unless the body is exactly a Bin Mesh whose total is the sum of its meshes' counts.
BinMesh readBinMesh(ByteCursor& body);
void appendBinMesh(QByteArray& out, const BinMesh& mesh);
