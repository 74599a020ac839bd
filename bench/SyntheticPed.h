#pragma once

#include "models/Model.h"
#include "models/Pose.h"

#include <QMatrix4x4>
#include <QQuaternion>
#include <QVector3D>

#include <cstdint>
#include <random>

// A turn of up to degrees either way about a random axis leaning up.
inline QQuaternion randomTurn(std::mt19937& random, float degrees)
{
    std::uniform_real_distribution<float> axis(-1.0f, 1.0f);
    return QQuaternion::fromAxisAndAngle(QVector3D(axis(random), axis(random), axis(random) + 2.0f).normalized(),
                                         axis(random) * degrees);
}

// The benches' character: a root frame "ped" and bones frames "Bone 0", "Bone 1", … under it,
// each hung from a random earlier one with a random offset and turn, and one geometry of vertices
// random points, each bound to four bones with equal weights, its inverse bind matrices those of
// the bind pose. Bone b gets the id firstBoneId + b: 0 makes the first bone the root tag.
inline Model syntheticPed(std::mt19937& random, int bones, int vertices, int firstBoneId)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    Model m;
    m.frames.append(Frame{QStringLiteral("ped"), -1, -1, QMatrix4x4()});
    for (int b = 0; b < bones; ++b) {
        Frame f;
        f.name = QStringLiteral("Bone %1").arg(b);
        f.boneId = firstBoneId + b;
        f.parent = b == 0 ? 0 : 1 + int(random() % unsigned(b));
        f.matrix.translate(0.1f * unit(random), 0.1f * unit(random), 0.2f);
        f.matrix.rotate(randomTurn(random, 20.0f));
        m.frames.append(f);
        m.boneFrames.append(b + 1);
    }
    const Pose bind = bindPose(m);
    Geometry g;
    for (int v = 0; v < vertices; ++v) {
        g.positions.append(QVector3D(unit(random), unit(random), 1.0f + unit(random)));
        SkinVertex s;
        for (int k = 0; k < 4; ++k) {
            s.bones[k] = std::uint8_t((v + k * 7) % bones);
            s.weights[k] = 0.25f;
        }
        g.skinVertices.append(s);
    }
    for (int b = 0; b < bones; ++b)
        g.inverseBindMatrices.append(bind[m.boneFrames[b]].inverted());
    m.geometries.append(g);
    return m;
}
