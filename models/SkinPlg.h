#pragma once

// The Skin PLG, read, written and sized in one place. Layout: bone count B, used-bone count U,
// maximum weights per vertex, padding (a byte each); U used bones; four bone indices per vertex;
// four float weights per vertex; B inverse bind matrices, each four groups of four floats whose
// first three are a column (in the older layout, U = 0, each after a 4-byte marker); then bone
// limits or split data.

#include "renderware/ByteCursor.h"

#include <QByteArray>
#include <QList>
#include <QMatrix4x4>

#include <array>
#include <cstdint>

inline constexpr std::int64_t SkinHeaderBytes = 4;
inline constexpr std::int64_t SkinUsedBoneCountOffset = 1;
inline constexpr std::int64_t SkinIndexBytesPerVertex = 4;
inline constexpr std::int64_t SkinWeightBytesPerVertex = 16;
inline constexpr std::int64_t SkinMarkerBytes = 4;
inline constexpr std::int64_t SkinMatrixBytes = 64;
inline constexpr float MaxSkinWeight = 1.01f;

// Slot k pairs bone index k (a skin bone) with weight k; a zero weight carries no influence.
struct SkinVertex {
    std::array<std::uint8_t, 4> bones{};
    std::array<float, 4> weights{};
};

// What a Skin PLG holds beside its vertices and matrices, kept as stored.
struct SkinLayout {
    QByteArray usedBones;             // empty in the older layout
    std::uint8_t maxWeights = 0, padding = 0;
    QList<std::uint32_t> markers;     // older layout: the marker before each matrix
    QList<std::array<float, 4>> matrixFourths; // per matrix the fourth value of each group
    QByteArray tail;                  // after the matrices
};

// Reads a Skin PLG body for vertexCount vertices: "Invalid skin weights" for a weight outside
// 0 to MaxSkinWeight or a non-zero one on a bone beyond the count; matrices get (0, 0, 0, 1) as
// their bottom row whatever the file holds.
void readSkinPlg(ByteCursor& body, qsizetype vertexCount, QList<SkinVertex>& vertices,
                 QList<QMatrix4x4>& inverseBindMatrices, SkinLayout& layout);
// The body bytes. Markers missing from layout are written as 0 and missing fourth values as
// 0, 0, 0, 1, so a new skin needs only its used bones and maximum weights.
void appendSkinPlg(QByteArray& out, const QList<SkinVertex>& vertices, const QList<QMatrix4x4>& inverseBindMatrices,
                   const SkinLayout& layout);
// The body size appendSkinPlg writes for that many vertices and bones.
std::int64_t skinPlgBytes(qsizetype vertexCount, qsizetype boneCount, const SkinLayout& layout);
// Where the matrices begin in the body.
std::int64_t skinMatricesOffset(qsizetype vertexCount, const SkinLayout& layout);
