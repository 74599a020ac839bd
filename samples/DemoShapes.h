#pragma once

#include "samples/DemoDff.h"

#include <QList>
#include <QVector3D>

namespace demo {

// Demo meshes made of tubes: rings swept along a chain of joints, closed by a cap at each end.
// A skinned tube weights each ring to the bone of its segment and blends into the neighbouring
// bone near every joint, so limbs bend smoothly.

struct TubeJoint {
    QVector3D at;
    float radius = 0.1f;
    float side = 1.0f; // cross-section scale across the chain (x for a vertical chain)
    float depth = 1.0f; // cross-section scale front to back (or up and down for a chain along y)
};

struct Tube {
    QList<TubeJoint> joints;
    QList<int> bones; // skin bone of each segment; empty for a rigid mesh
    int startBone = -1; // blended in at the first joint when not -1
    int sides = 12;
    float spacing = 0.03f; // between rings
    float blend = 0.05f; // how far from a joint the neighbouring bone reaches
    float phase = 0.0f; // angle of the first side in radians (pi / 4 makes a 4-sided tube a box)
};

struct Influence {
    int bone = 0;
    float weight = 0.0f;
};

struct ShapeMesh {
    DffMesh mesh;
    QList<QList<Influence>> influences; // per vertex, when skinned
};

// Appends the tube's vertices and triangles; returns the index of its first vertex.
int addTube(ShapeMesh& shape, const Tube& tube);

// Hands a share of a vertex's weight to another bone, keeping the sum.
void shareWeight(QList<Influence>& influences, int bone, float share);

// The skin of a shape: four slots per vertex, heaviest first, and the inverse bind matrices.
DffSkin skinOf(const ShapeMesh& shape, const QList<QMatrix4x4>& inverseBindMatrices, bool usedBoneTable);

} // namespace demo
