#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QVector3D>

// A glTF 2.0 asset read back the way a viewer reads it, written from the glTF 2.0 format
// alone: the binary container, accessors, node transforms, LINEAR animation sampling and
// skinning (joint world matrix times inverse bind matrix).
struct GltfDocument {
    QJsonObject json;
    QByteArray binary; // the buffer
};

// The .glb container; fails the calling test on a framing fault.
GltfDocument readGlb(const QByteArray& bytes);
// A .gltf text with its buffer's bytes.
GltfDocument readGltf(const QByteArray& text, const QByteArray& buffer);

// Every component of an accessor's elements, in order, as numbers.
QList<double> accessorValues(const GltfDocument& document, int accessor);

// Each mesh's vertices in mesh order, all meshes one after another, as the scene shows them at
// time seconds into animation (-1: at rest).
QList<QVector3D> posedGltfPositions(const GltfDocument& document, int animation, float time);
