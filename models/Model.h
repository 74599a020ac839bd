#pragma once

#include "models/Extension.h"
#include "models/Geometry.h"
#include "renderware/ByteCursor.h"

#include <QByteArray>
#include <QList>
#include <QMatrix4x4>
#include <QString>

#include <cstdint>
#include <optional>

struct Frame {
    QString name; // Node Name, empty when absent
    std::int32_t boneId = -1; // HAnim node id, -1 without HAnim PLG
    std::int32_t parent = -1; // below the frame's own index, or -1 for a root
    QMatrix4x4 matrix; // local transform: columns right, up, at, position
    std::uint32_t matrixFlags = 0;
    // Every plugin as read and written; name and boneId are read from its Node Name and HAnim PLG.
    Extension extension;
};

struct Atomic {
    std::uint32_t stamp = 0, structStamp = 0;
    std::int32_t frameIndex = 0;
    std::uint32_t geometryIndex = 0;
    std::optional<std::uint32_t> flags; // absent from a Struct too short to hold it
    QByteArray structTail;
    std::optional<Extension> extension;
    QByteArray tail;
};

// A light or camera of the clump: the frame it hangs from (in its own Struct) and its chunk as read.
struct FramedObject {
    std::uint32_t indexStamp = 0;
    std::int32_t frameIndex = 0;
    Chunk object;
};

// One DFF clump. Every Model from readModel holds: 1..4096 frames; each parent is -1 or
// below its child's index; boneFrames entries are valid frames carrying that node's id;
// at most 4096 geometries, each with a valid frameIndex and no more inverse bind matrices
// than boneFrames has entries.
// Beside what the program draws and poses it keeps every chunk of the clump, each with its own
// stamp, and every byte the layout does not explain (the tails), so that writeModel gives an
// unedited model back byte for byte.
struct Model {
    QList<Frame> frames;
    QList<std::int32_t> boneFrames; // HAnim node index -> frame index
    QList<Geometry> geometries;

    std::uint32_t stamp = 0, structStamp = 0;
    QByteArray structTail; // after the atomic count: the light and camera counts of later versions
    std::uint32_t frameListStamp = 0, frameListStructStamp = 0;
    QByteArray frameListStructTail, frameListTail;
    std::uint32_t geometryListStamp = 0, geometryListStructStamp = 0;
    QByteArray geometryListStructTail, geometryListTail;
    QList<Atomic> atomics;
    QList<FramedObject> lights, cameras;
    std::optional<Extension> extension;
    QByteArray tail; // clump body bytes after the extension, or after whatever of the above could be read
};

inline constexpr std::uint32_t MaxModelFrames = 4096;
inline constexpr std::uint32_t MaxModelGeometries = 4096;

// The first clump of a DFF file, after an optional UV Animation Dictionary.
Model readModel(const QByteArray& bytes);
// The Clump chunk at the cursor.
Model readClump(ByteCursor& cursor);
// The Clump chunk of model, header included; every size is that of what is written.
QByteArray writeModel(const Model& model);
void appendClump(QByteArray& out, const Model& model);
// A stored 3x4 frame matrix with (0, 0, 0, 1) as its bottom row.
QMatrix4x4 readFrameMatrix(ByteCursor& cursor);
