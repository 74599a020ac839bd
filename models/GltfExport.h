#pragma once

#include "animations/AnimationClip.h"
#include "models/Model.h"
#include "renderware/BlockList.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A clip to export, named as its package names it.
struct GltfClip {
    QString name;
    AnimationClip clip;
};

// One file of an export: its name (in the output's folder) and its bytes.
struct GltfFile {
    QString name;
    QByteArray bytes;
};

struct GltfMeshInfo {
    QString node;    // the name of the node that holds it
    int vertices = 0;
    int triangles = 0;
    int primitives = 0;
    bool skinned = false;
};

struct GltfAnimationInfo {
    QString name;
    float duration = 0.0f; // seconds
    int channels = 0;
};

// What an export wrote, for the summary the user reads.
struct GltfSummary {
    QStringList nodes;  // every node in node order; the first is the axis root
    QList<GltfMeshInfo> meshes;
    QStringList joints; // bone frame names in bone order
    QList<GltfAnimationInfo> animations;
    QStringList textures; // embedded images
    QStringList notes;  // what was left out, and why
};

struct GltfOutput {
    QList<GltfFile> files; // the main file first
    GltfSummary summary;
};

// The model as glTF 2.0: a .glb when fileName does not end in ".gltf", else a .gltf with its
// .bin and one PNG per texture beside it. Frames become nodes under one root that turns the
// games' Z-up into glTF's Y-up; textures are looked up by name in dictionary (texture natives);
// every clip that drives at least one frame becomes an animation, the others are noted.
GltfOutput exportGltf(const Model& model, const QList<AssetBlock>& dictionary, const QList<GltfClip>& clips,
                      const QString& fileName);
