#pragma once

#include <QByteArray>
#include <QList>
#include <QQuaternion>
#include <QString>
#include <QVector3D>

#include <cstdint>

struct Keyframe {
    float time = 0.0f;           // seconds
    QQuaternion rotation;        // unit length; all zero only when stored as all zero
    QVector3D translation;       // zero for tracks without translation
};

struct AnimationTrack {
    QString name;
    std::int32_t boneId = -1;    // -1 when the ANIM section carries none
    bool hasTranslation = false;
    QList<Keyframe> keys;        // file order, at least one
};

struct AnimationClip {
    QList<AnimationTrack> tracks;
    float duration = 0.0f;              // largest key time of all tracks
    std::int32_t skippedEndpointKeys = 0;
};

// Reads one ANPK DGAN body (without its section header).
AnimationClip readClip(const QByteArray& body);
