#include "samples/DemoAssets.h"
#include "samples/DemoSkeletons.h"

#include "archive/EntryImport.h"
#include "archive/Package.h"
#include "renderware/ByteWriter.h"
#include "renderware/ChunkFraming.h"

#include <QQuaternion>
#include <QVector3D>

#include <cmath>
#include <functional>

// Animation packages for the demo archives: a Vice City ANPK written by the program's own
// package writer and a San Andreas ANP3 (compressed), which the program reads but never writes,
// so its encoder lives here. Tracks carry the humanoid bone tags, Root and Pelvis first; the
// root's track moves it, so the view follows the root as it does for the games' clips.
namespace {

struct Bone {
    const char* name;
    int tag;
};

const Bone Skeleton[] = {
    {"Root", 0},       {"Pelvis", 1},      {"Spine", 2},       {"Spine1", 3},     {"Neck", 4},
    {"Head", 5},       {"R UpperArm", 22}, {"R Forearm", 23},  {"R Hand", 24},    {"L UpperArm", 32},
    {"L Forearm", 33}, {"L Hand", 34},     {"L Thigh", 41},    {"L Calf", 42},    {"L Foot", 43},
    {"R Thigh", 51},   {"R Calf", 52},     {"R Foot", 53},
};

struct Key {
    float time;
    QQuaternion rotation;
    QVector3D translation;
};

struct Track {
    Bone bone;
    bool hasTranslation;
    QList<Key> keys;
};

struct Clip {
    QString name;
    QList<Track> tracks;
};

// A clip sampled at evenly spaced keys, authored on the demo skeleton of its game standing up:
// each animated bone turns about the standing body's left-right axis (x) by an angle (degrees)
// that is a function of the phase 0..1, the root moves by an offset, and the upper arms hang
// by the sides, their elbows a little bent, whatever way the bind pose holds them.
using Swing = std::function<float(int tag, float phase)>;
using Offset = std::function<QVector3D(float phase)>;

constexpr float ArmHang = 84.0f; // degrees below the horizontal
constexpr float ElbowBend = 12.0f;

// The turn of a bone at rest, standing, before its swing.
QQuaternion restTurn(int tag, const QQuaternion& standingAxes)
{
    const float hang = ArmHang * float(M_PI) / 180.0f;
    const QVector3D along = standingAxes.rotatedVector(QVector3D(1, 0, 0));
    switch (tag) {
    case 32: return QQuaternion::rotationTo(along, QVector3D(std::cos(hang), 0, -std::sin(hang)));
    case 22: return QQuaternion::rotationTo(along, QVector3D(-std::cos(hang), 0, -std::sin(hang)));
    case 33:
    case 23: return QQuaternion::fromAxisAndAngle(1, 0, 0, -ElbowBend);
    default: return QQuaternion();
    }
}

bool animated(int tag)
{
    for (const Bone& bone : Skeleton)
        if (bone.tag == tag)
            return true;
    return false;
}

// Every skeleton bone's local rotation at one phase.
QList<QQuaternion> localRotations(const QList<demo::SkeletonBone>& skeleton, const Swing& swing, float phase)
{
    QList<QQuaternion> posed; // world rotations, standing
    QList<QQuaternion> local;
    QList<QQuaternion> turned; // each bone's turn away from rest, composed down the hierarchy
    for (const demo::SkeletonBone& bone : skeleton) {
        const QQuaternion rest = demo::standingUp() * bone.world;
        QQuaternion own;
        if (animated(bone.tag))
            own = QQuaternion::fromAxisAndAngle(1, 0, 0, swing(bone.tag, phase)) * restTurn(bone.tag, rest);
        turned.append((bone.parent < 0 ? QQuaternion() : turned[bone.parent]) * own);
        posed.append(turned.last() * rest);
        const QQuaternion parent = bone.parent < 0 ? QQuaternion() : posed[bone.parent];
        local.append(parent.inverted() * posed.last());
    }
    return local;
}

Clip sampleClip(DemoGame game, const QString& name, float seconds, int keyCount, const Swing& swing,
                const Offset& offset)
{
    const QList<demo::SkeletonBone> skeleton = demo::demoSkeleton(game);
    QList<QList<QQuaternion>> keys;
    for (int k = 0; k < keyCount; ++k)
        keys.append(localRotations(skeleton, swing, float(k) / float(keyCount - 1)));
    Clip clip{name, {}};
    for (const Bone& bone : Skeleton) {
        qsizetype index = 0;
        while (skeleton[index].tag != bone.tag)
            ++index;
        Track track{bone, bone.tag == 0, {}};
        for (int k = 0; k < keyCount; ++k) {
            const float phase = float(k) / float(keyCount - 1);
            // On San Andreas' 1/60 s grid, so both games' packages hold the same times.
            const float time = std::round(phase * seconds * 60.0f) / 60.0f;
            track.keys.append({time, keys[k][index], track.hasTranslation ? offset(phase) : QVector3D()});
        }
        clip.tracks.append(track);
    }
    return clip;
}

float wave(float phase, float cycles = 1.0f)
{
    return std::sin(phase * cycles * 2.0f * float(M_PI));
}

Clip walkCycle(DemoGame game, const QString& name, float seconds, float stride)
{
    return sampleClip(
        game, name, seconds, 9,
        [stride](int tag, float p) {
            switch (tag) {
            case 41: return 25.0f * stride * wave(p);
            case 51: return -25.0f * stride * wave(p);
            case 42: return 20.0f * stride * std::max(0.0f, -wave(p));
            case 52: return 20.0f * stride * std::max(0.0f, wave(p));
            case 32: return -20.0f * stride * wave(p);
            case 22: return 20.0f * stride * wave(p);
            case 2: return 3.0f * wave(p, 2.0f);
            default: return 0.0f;
            }
        },
        [stride](float p) { return QVector3D(0.0f, 0.0f, 0.03f * stride * std::fabs(wave(p))); });
}

Clip idle(DemoGame game, const QString& name)
{
    return sampleClip(
        game, name, 2.0f, 5,
        [](int tag, float p) {
            switch (tag) {
            case 2: return 2.0f * wave(p);
            case 3: return 1.5f * wave(p);
            case 5: return -1.0f * wave(p);
            default: return 0.0f;
            }
        },
        [](float p) { return QVector3D(0.0f, 0.0f, 0.005f * wave(p)); });
}

Clip waveHand(DemoGame game, const QString& name)
{
    return sampleClip(
        game, name, 1.5f, 7,
        [](int tag, float p) {
            switch (tag) {
            case 22: return -80.0f * std::sin(p * float(M_PI));
            case 23: return -30.0f * (1.0f + wave(p, 2.0f));
            default: return 0.0f;
            }
        },
        [](float) { return QVector3D(); });
}

// ANPK DGAN body: stored rotations are the conjugates of the ones meant.
QByteArray dganBody(const Clip& clip)
{
    QByteArray info;
    appendU32(info, std::uint32_t(clip.tracks.size()));
    appendU32(info, 0);
    QByteArray body = makeSection("INFO", info);
    for (const Track& track : clip.tracks) {
        QByteArray anim = fixedName(QString::fromLatin1(track.bone.name), 28);
        appendU32(anim, std::uint32_t(track.keys.size()));
        appendU32(anim, 0);
        appendU32(anim, std::uint32_t(track.keys.size() - 1));
        appendU32(anim, std::uint32_t(track.bone.tag));
        QByteArray keys;
        for (const Key& key : track.keys) {
            appendFloat(keys, -key.rotation.x());
            appendFloat(keys, -key.rotation.y());
            appendFloat(keys, -key.rotation.z());
            appendFloat(keys, key.rotation.scalar());
            if (track.hasTranslation) {
                appendFloat(keys, key.translation.x());
                appendFloat(keys, key.translation.y());
                appendFloat(keys, key.translation.z());
            }
            appendFloat(keys, key.time);
        }
        body.append(makeSection("CPAN", makeSection("ANIM", anim)
                                            + (track.hasTranslation ? makeSection("KRT0", keys) : makeSection("KR00", keys))));
    }
    return body;
}

QByteArray anpkPackage(const QString& name, const QList<Clip>& clips)
{
    BlockList list;
    list.name = name;
    for (const Clip& clip : clips)
        list.blocks.append(AssetBlock{clip.name, dganBody(clip)});
    return serialisePackage(list);
}

void appendI16(QByteArray& bytes, float value)
{
    appendU16(bytes, std::uint16_t(std::int16_t(std::lround(value))));
}

// Compressed ANP3: frame type 3 (rotation, time in 1/60 s) or 4 (with translation).
QByteArray anp3Package(const QString& name, const QList<Clip>& clips)
{
    QByteArray body = fixedName(name, 24);
    appendU32(body, std::uint32_t(clips.size()));
    for (const Clip& clip : clips) {
        QByteArray objects;
        std::uint32_t keyBytes = 0;
        for (const Track& track : clip.tracks) {
            objects.append(fixedName(QString::fromLatin1(track.bone.name), 24));
            appendU32(objects, track.hasTranslation ? 4 : 3);
            appendU32(objects, std::uint32_t(track.keys.size()));
            appendU32(objects, std::uint32_t(track.bone.tag));
            for (const Key& key : track.keys) {
                const qsizetype start = objects.size();
                appendI16(objects, key.rotation.x() * 4096.0f);
                appendI16(objects, key.rotation.y() * 4096.0f);
                appendI16(objects, key.rotation.z() * 4096.0f);
                appendI16(objects, key.rotation.scalar() * 4096.0f);
                appendU16(objects, std::uint16_t(std::lround(key.time * 60.0f)));
                if (track.hasTranslation) {
                    appendI16(objects, key.translation.x() * 1024.0f);
                    appendI16(objects, key.translation.y() * 1024.0f);
                    appendI16(objects, key.translation.z() * 1024.0f);
                }
                keyBytes += std::uint32_t(objects.size() - start);
            }
        }
        body.append(fixedName(clip.name, 24));
        appendU32(body, std::uint32_t(clip.tracks.size()));
        appendU32(body, keyBytes);
        appendU32(body, 1);
        body.append(objects);
    }
    QByteArray file("ANP3");
    appendU32(file, std::uint32_t(body.size()));
    return file + body;
}

const bool registered = registerDemoAssets(QStringLiteral("clips"), [](DemoGame game) {
    if (game == DemoGame::ViceCity) {
        return QList<ImgEntry>{inMemoryEntry(
            QStringLiteral("demo_ped.ifp"),
            anpkPackage(QStringLiteral("demoped"), {walkCycle(game, QStringLiteral("walk_civi"), 1.0f, 1.0f),
                                                    idle(game, QStringLiteral("idle_stance")),
                                                    waveHand(game, QStringLiteral("wave_hello"))}))};
    }
    return QList<ImgEntry>{inMemoryEntry(
        QStringLiteral("demo_sa_ped.ifp"),
        anp3Package(QStringLiteral("demosaped"), {walkCycle(game, QStringLiteral("walk_player"), 1.0f, 1.0f),
                                                  walkCycle(game, QStringLiteral("run_player"), 0.6f, 1.6f),
                                                  idle(game, QStringLiteral("idle_stance"))}))};
});

} // namespace
