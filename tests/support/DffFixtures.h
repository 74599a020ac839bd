#pragma once

#include <QByteArray>
#include <QList>
#include <QMatrix4x4>
#include <QVector2D>
#include <QVector3D>

#include <array>
#include <cstdint>
#include <optional>

// DFF files byte by byte: the Clump chunk with its Frame List, Geometry List (geometry,
// materials, Bin Mesh PLG, Skin PLG), atomics and the frames' HAnim PLG and Node Name.
// Stored counts follow the lists unless an override is given, so a test can make a file lie.

inline constexpr std::uint32_t DffStampVc33 = 0x0C02FFFF; // RW 3.3: geometry carries surface properties
inline constexpr std::uint32_t DffStampVc34 = 0x1003FFFF;
inline constexpr std::uint32_t DffStampSa = 0x1803FFFF;

struct DffHAnimNode {
    std::int32_t id = 0;
    std::int32_t index = 0;
    std::uint32_t flags = 0;
};

struct DffFrame {
    QByteArray name;                     // empty: no Node Name plugin
    std::int32_t parent = -1;
    QMatrix4x4 matrix;                   // columns 0-2 axes and 3 position are written
    std::optional<std::int32_t> boneId;  // set: an HAnim PLG with this node id
    QList<DffHAnimNode> hierarchy;       // the node table, on the hierarchy's root bone
    std::optional<std::uint32_t> nodeCount; // stored node count instead of hierarchy.size()
    QByteArray extraPlugins;             // further plugin chunks after the others
};

struct DffTriangle {
    std::uint16_t first = 0, second = 0, third = 0;
    std::uint16_t material = 0;
};

struct DffMaterial {
    QByteArray texture;                  // empty: untextured
    QByteArray mask;
    std::uint32_t colour = 0xFFFFFFFF;   // RGBA bytes as stored
    QByteArray extension;                // body of the material's Extension
    std::uint32_t filterAddressing = 0x1106;
    QByteArray textureExtension;         // body of the texture's Extension
};

// Skin PLG. An empty used-bone list gives the old Vice City layout: used-bone count 0 and a
// 4-byte marker before every inverse bind matrix.
struct DffSkin {
    std::uint8_t boneCount = 0;          // B; inverseBind.size() is written as the matrices
    QByteArray usedBones;                // U = size
    std::uint8_t maxWeights = 4;
    QList<std::array<std::uint8_t, 4>> indices; // per vertex
    QList<std::array<float, 4>> weights;        // per vertex
    QList<QMatrix4x4> inverseBind;       // column g's xyz and row 3 entry g make group g
    std::uint32_t marker = 0xDEADDEAD;
    QByteArray tail;                     // after the matrices: bone limits, split data
};

struct DffGeometry {
    std::uint32_t stamp = DffStampSa;    // of the geometry's chunks
    std::uint32_t flags = 0x00000002;    // format flags; prelit, UV sets and normals are written as they say
    QList<QVector3D> positions;
    QList<std::uint32_t> prelit;         // per vertex as stored; empty: 0xFF808080 each
    QList<QList<QVector2D>> uvs;         // per set, per vertex; empty: (0.25 x set, 0.5) each
    QList<QVector3D> normals;            // per vertex; empty: (0, 0, 1) each
    QList<DffTriangle> triangles;
    bool hasPositions = true;
    std::uint32_t morphTargets = 1;      // the later ones repeat the first
    std::optional<std::uint32_t> vertexCount;
    std::optional<std::uint32_t> triangleCount;
    std::optional<std::uint32_t> morphTargetCount;
    QByteArray structTail;               // extra bytes at the end of the Struct
    QList<DffMaterial> materials = {DffMaterial{}};
    bool binMesh = true;                 // Bin Mesh PLG grouping the triangles by material
    QByteArray extraPlugins;             // before the skin
    std::optional<DffSkin> skin;
};

struct DffAtomic {
    std::int32_t frame = 0;
    std::uint32_t geometry = 0;
    QByteArray plugins;                  // body of the atomic's Extension
};

struct DffClump {
    std::uint32_t stamp = DffStampSa;    // of the clump-level chunks
    QList<DffFrame> frames = {DffFrame{}};
    QList<DffGeometry> geometries;
    QList<DffAtomic> atomics;
    std::optional<std::uint32_t> atomicCount;
    std::optional<std::uint32_t> frameCount;
    std::optional<std::uint32_t> geometryCount;
    std::optional<QByteArray> afterAtomics; // after the atomics; absent: the clump's empty Extension
};

// Whole chunks, header included.
QByteArray dffClump(const DffClump& clump);
QByteArray dffFrameList(const DffClump& clump);
QByteArray dffGeometryChunk(const DffGeometry& geometry);
QByteArray dffMaterialList(const QList<DffMaterial>& materials, std::uint32_t stamp);
QByteArray dffBinMesh(const QList<DffTriangle>& triangles, std::uint32_t stamp);
QByteArray dffSkinPlg(const DffSkin& skin, std::uint32_t stamp);
// A UV Animation Dictionary holding one opaque animation.
QByteArray dffUvAnimationDictionary(std::uint32_t stamp = DffStampSa);

// Plain parts to build on.
// One frame "box", one unskinned quad of 4 vertices and 2 triangles, one atomic.
DffClump dffStaticClump(std::uint32_t stamp = DffStampSa);
// Root frame (no bone) with a chain of bone frames Bone0 (id 0, at the origin, carries the
// hierarchy), Bone1 (id 1, one unit up) and Bone2 (id 2, one more unit up); a skinned geometry:
// vertex 0 at the origin on bone 0, vertex 1 at (0, 1, 0) half on bones 0 and 1, vertex 2 at
// (0, 2, 0) on bone 2 and vertex 3 at (1, 1, 0) on bone 1, with the inverse bind matrices of
// that rest pose. usedBoneTable false gives the old Vice City skin layout.
DffClump dffBoneChainClump(bool usedBoneTable, std::uint32_t stamp = DffStampSa);
