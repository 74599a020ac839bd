#pragma once

#include <QByteArray>
#include <QList>
#include <QMatrix4x4>
#include <QRgb>
#include <QString>
#include <QVector2D>
#include <QVector3D>

#include <array>
#include <cstdint>
#include <optional>

namespace demo {

// The pieces of a DFF clump as the demo tool writes them, straight into the chunk layout.

struct DffFrame {
    QString name;
    int parent = -1;
    QMatrix4x4 local;
    int boneId = -1; // HAnim node id; -1 writes no HAnim PLG
    // (node id, flags) in node index order; only the hierarchy's root bone carries it.
    QList<std::array<int, 2>> hierarchy;
};

struct DffSkin {
    int boneCount = 0;
    bool usedBoneTable = false; // San Andreas layout; without it, the older one with matrix markers
    QList<std::array<std::uint8_t, 4>> bones; // per vertex
    QList<std::array<float, 4>> weights; // per vertex
    QList<QMatrix4x4> inverseBindMatrices; // per skin bone
};

struct DffMesh {
    QList<QVector3D> positions;
    QList<QVector3D> normals; // empty, or one per vertex
    QList<QVector2D> uvs; // empty, or one per vertex
    QList<QRgb> prelit; // empty, or one per vertex
    QList<std::array<int, 3>> triangles;
    QString texture; // the material's texture; empty for an untextured material
    QRgb colour = 0xFFFFFFFF;
    std::optional<DffSkin> skin;
};

struct DffAtomic {
    int frame = 0;
    int geometry = 0;
};

// One Clump chunk, every chunk stamped with stamp.
QByteArray dffClump(const QList<DffFrame>& frames, const QList<DffMesh>& meshes, const QList<DffAtomic>& atomics,
                    std::uint32_t stamp);

} // namespace demo
