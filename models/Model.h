#pragma once

#include "models/Geometry.h"
#include "renderware/ByteCursor.h"

#include <QByteArray>
#include <QList>
#include <QMatrix4x4>
#include <QString>

#include <cstdint>

struct Frame {
    QString name; // Node Name, empty when absent
    std::int32_t boneId = -1; // HAnim node id, -1 without HAnim PLG
    std::int32_t parent = -1; // below the frame's own index, or -1 for a root
    QMatrix4x4 matrix; // local transform: columns right, up, at, position
};

// One DFF clump. Every Model from readModel holds: 1..4096 frames; each parent is -1 or
// below its child's index; boneFrames entries are valid frames carrying that node's id;
// at most 4096 geometries, each with a valid frameIndex and no more inverse bind matrices
// than boneFrames has entries.
struct Model {
    QList<Frame> frames;
    QList<std::int32_t> boneFrames; // HAnim node index -> frame index
    QList<Geometry> geometries;
};

inline constexpr std::uint32_t MaxModelFrames = 4096;
inline constexpr std::uint32_t MaxModelGeometries = 4096;

// The first clump of a DFF file, after an optional UV Animation Dictionary.
Model readModel(const QByteArray& bytes);
// A stored 3x4 frame matrix with (0, 0, 0, 1) as its bottom row.
QMatrix4x4 readFrameMatrix(ByteCursor& cursor);
