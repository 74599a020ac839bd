#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <optional>
#include <utility>

// IFP animation packages byte by byte: the ANPK sections (INFO, NAME, DGAN, CPAN, ANIM and
// the key blocks) and the ANP3 packed layout.

// One ANPK key; the fields a key type does not hold are not written (KRTS scale is 1, 1, 1).
struct AnpkKey {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
    float tx = 0.0f, ty = 0.0f, tz = 0.0f;
    float time = 0.0f;
};

struct AnpkObject {
    QByteArray name = "bone";
    std::optional<std::int32_t> boneId;  // absent: a 40-byte ANIM body
    // GTA III layout, instead of a bone id: the first child's and the next sibling's object
    // index (-1 for none), making a 48-byte ANIM body.
    std::optional<std::pair<std::int32_t, std::int32_t>> links;
    QByteArray keyTag = "KR00";          // KR00, KRT0, KRTS, or any other tag
    QList<AnpkKey> keys;
    std::int64_t frameCount = -1;        // -1: keys.size()
};

QByteArray anpkCpan(const AnpkObject& object);
// DGAN body: INFO with the object count (objects.size() unless given), then the CPANs.
QByteArray dganBody(const QList<AnpkObject>& objects, std::int64_t objectCount = -1);
// A whole ANPK file; each clip is (name, DGAN body).
QByteArray anpkFile(const QByteArray& name, const QList<std::pair<QByteArray, QByteArray>>& clips);

// ANP3 keys by frame type: 1 and 2 as floats, 3 and 4 in the packed 16-bit units.
QByteArray anp3Key1(float x, float y, float z, float w, float time);
QByteArray anp3Key2(float x, float y, float z, float w, float time, float tx, float ty, float tz);
QByteArray anp3Key3(std::int16_t x, std::int16_t y, std::int16_t z, std::int16_t w, std::uint16_t time);
QByteArray anp3Key4(std::int16_t x, std::int16_t y, std::int16_t z, std::int16_t w, std::uint16_t time,
                    std::int16_t tx, std::int16_t ty, std::int16_t tz);

struct Anp3Object {
    QByteArray name = "bone";
    std::uint32_t frameType = 1;
    std::int32_t boneId = 0;
    QList<QByteArray> keys;
    std::int64_t frameCount = -1;  // -1: keys.size()
};

struct Anp3Animation {
    QByteArray name = "anim";
    std::uint32_t compressed = 0;
    QList<Anp3Object> objects;
    std::int64_t objectCount = -1;      // -1: objects.size()
    std::int64_t keyDataSizeAdjust = 0; // added to the true size of all keys
};

// An object and an animation from the fields the tests vary, the others as above.
Anp3Object anp3Object(const QByteArray& name, std::uint32_t frameType, std::int32_t boneId, QList<QByteArray> keys);
Anp3Animation anp3Animation(const QByteArray& name, bool compressed, QList<Anp3Object> objects);

// ANP3 body: everything after the tag and the body size.
QByteArray anp3Body(const QByteArray& name, const QList<Anp3Animation>& animations, std::int64_t animationCount = -1);
// "ANP3", the body size (plus sizeAdjust), the body.
QByteArray anp3File(const QByteArray& name, const QList<Anp3Animation>& animations, std::int64_t sizeAdjust = 0);
