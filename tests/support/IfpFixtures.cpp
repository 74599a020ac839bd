/*
 * Serialises animation descriptions to bytes in two layouts, nested sections for ANPK and flat
 * records for ANP3. Each is built from the inside out, since a size is written ahead of the data
 * it covers: keys, then objects, then clips, then the file. Counts and some sizes can be
 * overridden by the caller, so a header may disagree with the data that follows it.
 */
#include "support/IfpFixtures.h"

#include "support/ByteBuilder.h"

QByteArray anpkCpan(const AnpkObject& object)
{
    // A negative count means the real number of keys; any other value goes into the header as
    // given, while the keys written stay the same.
    const std::int64_t frames = object.frameCount < 0 ? object.keys.size() : object.frameCount;
    ByteBuilder anim;
    // The last field is the final frame's index, held at 0 for no frames so that it doesn't wrap
    // round. The 28-byte name and three numbers make 40 bytes; a bone id makes 44, links 48.
    anim.fixed(object.name, 28).u32(std::uint32_t(frames)).u32(0).u32(std::uint32_t(frames == 0 ? 0 : frames - 1));
    if (object.boneId)
        anim.i32(*object.boneId);
    if (object.links)
        anim.i32(object.links->first).i32(object.links->second);

    ByteBuilder keys;
    for (const AnpkKey& k : object.keys) {
        keys.f32(k.x).f32(k.y).f32(k.z).f32(k.w);
        // A key is 20 bytes by default, 32 for KRT0 and 44 for KRTS. Time comes last in each.
        if (object.keyTag == "KRT0" || object.keyTag == "KRTS")
            keys.f32(k.tx).f32(k.ty).f32(k.tz);
        if (object.keyTag == "KRTS")
            keys.f32(1.0f).f32(1.0f).f32(1.0f);
        keys.f32(k.time);
    }
    ByteBuilder cpan;
    cpan.section("ANIM", anim);
    // The key section is left out only when there are no keys and the count is 0. A positive count
    // without keys still writes an empty section.
    if (!object.keys.isEmpty() || frames > 0)
        cpan.section(object.keyTag.constData(), keys);
    return ByteBuilder().section("CPAN", cpan);
}

QByteArray dganBody(const QList<AnpkObject>& objects, std::int64_t objectCount)
{
    ByteBuilder body;
    body.section("INFO", ByteBuilder().i32(std::int32_t(objectCount < 0 ? objects.size() : objectCount)).i32(0));
    for (const AnpkObject& object : objects)
        body.bytes(anpkCpan(object));
    return body;
}

QByteArray anpkFile(const QByteArray& name, const QList<std::pair<QByteArray, QByteArray>>& clips)
{
    ByteBuilder body;
    body.section("INFO", ByteBuilder().i32(std::int32_t(clips.size())).bytes(name).u8(0));
    for (const auto& [clipName, dgan] : clips)
        body.section("NAME", ByteBuilder().bytes(clipName).u8(0)).section("DGAN", dgan);
    return ByteBuilder().section("ANPK", body);
}

QByteArray anp3Key1(float x, float y, float z, float w, float time)
{
    return ByteBuilder().f32(x).f32(y).f32(z).f32(w).f32(time);
}

QByteArray anp3Key2(float x, float y, float z, float w, float time, float tx, float ty, float tz)
{
    return ByteBuilder().f32(x).f32(y).f32(z).f32(w).f32(time).f32(tx).f32(ty).f32(tz);
}

QByteArray anp3Key3(std::int16_t x, std::int16_t y, std::int16_t z, std::int16_t w, std::uint16_t time)
{
    return ByteBuilder().i16(x).i16(y).i16(z).i16(w).u16(time);
}

// The translation follows the time, as in anp3Key2, so a key takes 16 bytes against 10 for
// anp3Key3.
QByteArray anp3Key4(std::int16_t x, std::int16_t y, std::int16_t z, std::int16_t w, std::uint16_t time,
                    std::int16_t tx, std::int16_t ty, std::int16_t tz)
{
    return ByteBuilder().i16(x).i16(y).i16(z).i16(w).u16(time).i16(tx).i16(ty).i16(tz);
}

Anp3Object anp3Object(const QByteArray& name, std::uint32_t frameType, std::int32_t boneId, QList<QByteArray> keys)
{
    Anp3Object o;
    o.name = name;
    o.frameType = frameType;
    o.boneId = boneId;
    o.keys = std::move(keys);
    return o;
}

Anp3Animation anp3Animation(const QByteArray& name, bool compressed, QList<Anp3Object> objects)
{
    Anp3Animation a;
    a.name = name;
    a.compressed = compressed ? 1 : 0;
    a.objects = std::move(objects);
    return a;
}

QByteArray anp3Body(const QByteArray& name, const QList<Anp3Animation>& animations, std::int64_t animationCount)
{
    ByteBuilder body;
    body.fixed(name, 24).u32(std::uint32_t(animationCount < 0 ? animations.size() : animationCount));
    for (const Anp3Animation& animation : animations) {
        // Objects go to a separate builder because the animation header, written before them,
        // needs their total key size. That total leaves out the 36-byte object headers: one object
        // with three 20-byte keys counts 60.
        ByteBuilder objects;
        std::int64_t keyBytes = 0;
        for (const Anp3Object& object : animation.objects) {
            const std::int64_t frames = object.frameCount < 0 ? object.keys.size() : object.frameCount;
            objects.fixed(object.name, 24).u32(object.frameType).u32(std::uint32_t(frames)).i32(object.boneId);
            for (const QByteArray& key : object.keys) {
                objects.bytes(key);
                keyBytes += key.size();
            }
        }
        const std::int64_t count = animation.objectCount < 0 ? animation.objects.size() : animation.objectCount;
        body.fixed(animation.name, 24)
            .u32(std::uint32_t(count))
            .u32(std::uint32_t(keyBytes + animation.keyDataSizeAdjust))
            .u32(animation.compressed)
            .bytes(objects);
    }
    return body;
}

QByteArray anp3File(const QByteArray& name, const QList<Anp3Animation>& animations, std::int64_t sizeAdjust)
{
    const QByteArray body = anp3Body(name, animations);
    // The stated size leaves out the tag and the size field itself. With no animations the body is
    // 28 bytes and the file 36.
    return ByteBuilder().ascii("ANP3").u32(std::uint32_t(body.size() + sizeAdjust)).bytes(body);
}
