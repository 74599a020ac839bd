#pragma once

#include "models/Model.h"
#include "rig/ModelSession.h"

#include <QList>
#include <QMatrix4x4>
#include <QVector3D>

#include <array>

// Models for the preview, built as values: the reader is not what these tests are about.

inline QMatrix4x4 translation(const QVector3D& offset)
{
    QMatrix4x4 m;
    m.translate(offset);
    return m;
}

inline Frame frame(const QString& name, int boneId, int parent, const QVector3D& offset)
{
    Frame f;
    f.name = name;
    f.boneId = boneId;
    f.parent = parent;
    f.matrix = translation(offset);
    return f;
}

// One unskinned geometry per triangle, attached to frame 0.
inline Model triangleModel(const QList<std::array<QVector3D, 3>>& triangles)
{
    Model model;
    model.frames.append(frame(QStringLiteral("box"), -1, -1, QVector3D()));
    for (const auto& corners : triangles) {
        Geometry geometry;
        geometry.positions = {corners[0], corners[1], corners[2]};
        geometry.triangles = {Triangle{{0, 1, 2}}};
        model.geometries.append(geometry);
    }
    return model;
}

// A standing humanoid, Z up, its left side (hip 41, shoulder 32) towards +X, scaled by size:
// root 0 at the origin, pelvis 1 one unit up, spine 2, neck 4, shoulders and hands 22/24 and
// 32/34, hips and feet 41/43 and 51/53. Its one rigid geometry hangs on the root: a triangle
// with a level lower edge at height 0.5 and its tip at 1.9.
inline Model humanoidModel(float size = 1.0f)
{
    Model model;
    const auto add = [&](const char* name, int boneId, int parent, QVector3D offset) {
        model.frames.append(frame(QString::fromLatin1(name), boneId, parent, offset * size));
        if (boneId > 0)
            model.boneFrames.append(int(model.frames.size()) - 1);
    };
    add("Root", 0, -1, {0, 0, 0});
    add("Pelvis", 1, 0, {0, 0, 1});
    add("Spine", 2, 1, {0, 0, 0.2f});
    add("Neck", 4, 2, {0, 0, 0.5f});
    add("R UpperArm", 22, 2, {-0.2f, 0, 0.4f});
    add("R Hand", 24, 4, {-0.5f, 0, 0});
    add("L UpperArm", 32, 2, {0.2f, 0, 0.4f});
    add("L Hand", 34, 6, {0.5f, 0, 0});
    add("L Thigh", 41, 1, {0.1f, 0, 0});
    add("L Foot", 43, 8, {0, 0, -0.9f});
    add("R Thigh", 51, 1, {-0.1f, 0, 0});
    add("R Foot", 53, 10, {0, 0, -0.9f});
    Geometry body;
    body.positions = {QVector3D(-0.5f, 0, 0.5f) * size, QVector3D(0.5f, 0, 0.5f) * size, QVector3D(0, 0, 1.9f) * size};
    body.triangles = {Triangle{{0, 1, 2}}};
    model.geometries.append(body);
    return model;
}

// The scene the model page hands the View for model: posed by clip at time, or aligned to
// reference when that has a mesh.
inline Scene sceneOf(const Model& model, const Model& reference = Model(), const AnimationClip& clip = AnimationClip(),
                     float time = 0.0f)
{
    ModelSession session;
    session.setVariants({model});
    session.setClip(clip);
    session.setTime(time);
    if (!reference.geometries.isEmpty())
        session.setReference(reference);
    return session.scene();
}
