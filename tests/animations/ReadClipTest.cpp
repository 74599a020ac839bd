/*
 * Builds DGAN bodies in memory and checks what readClip makes of them: tracks, keys, bone ids,
 * duration and the count of skipped keys, or the message of the error it raises. The helpers fill
 * AnpkObject and AnpkKey values, dganBody turns those into bytes, and messageOf gives the error
 * text of a call. Bodies that dganBody has no way to express, such as missing or shortened
 * sections, are put together by hand with ByteBuilder.
 */
#include "support/ErrorMessage.h"
#include "animations/AnimationClip.h"

#include "support/ByteBuilder.h"
#include "support/IfpFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

namespace {

// The default bone id 7 differs from -1, which readClip reports when the body stores no id, so a
// track showing 7 must have taken it from the bytes.
AnpkObject object(const QByteArray& tag, QList<AnpkKey> keys, std::optional<std::int32_t> boneId = 7)
{
    AnpkObject o;
    o.keyTag = tag;
    o.keys = std::move(keys);
    o.boneId = boneId;
    return o;
}

// Takes the components in x, y, z, w order, while QQuaternion in the expectations takes the scalar
// first. Translations are set by the caller afterwards.
AnpkKey rotationKey(float x, float y, float z, float w, float time)
{
    AnpkKey k;
    k.x = x, k.y = y, k.z = z, k.w = w, k.time = time;
    return k;
}

// NaN makes every ordered comparison false, so a check that only asks whether a value is too big
// or too small would let it through. The cases using it pin that it is caught.
const float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(ReadClip, StoredRotationsAreConjugatedAndTranslationsRead)
{
    // A quarter turn about z, as sine and cosine of 45 degrees are both 0.7071068. Conjugating it
    // flips z to -0.7071068 and leaves w alone, so a missed or doubled conjugation shows up in the
    // sign of z.
    AnpkKey moved = rotationKey(0.0f, 0.0f, 0.7071068f, 0.7071068f, 0.25f);
    moved.tx = 1.5f, moved.ty = -2.0f, moved.tz = 3.25f;
    // The latest time of the whole body, 1.75, sits in the second of three objects, so the
    // duration has to be the maximum over all tracks and not that of the first or last one. The
    // length of 1.5 squares to 2.25, below the limit of 4, so this last key is not skipped.
    AnpkKey later = rotationKey(0.0f, 0.0f, 0.0f, 1.5f, 1.75f);
    AnpkObject pelvis = object("KR00", {rotationKey(0.0f, 0.0f, 0.7071068f, 0.7071068f, 0.5f),
                                        rotationKey(0.0f, 0.0f, 0.0f, 1.0f, 0.0f)});
    pelvis.name = "Pelvis";
    const AnpkObject root = object("KRT0", {moved, later}, 0);
    const AnpkObject scaled = object("KRTS", {moved}, -1);

    const AnimationClip clip = readClip(dganBody({pelvis, root, scaled}));
    ASSERT_EQ(clip.tracks.size(), 3);
    EXPECT_EQ(clip.skippedEndpointKeys, 0);
    EXPECT_FLOAT_EQ(clip.duration, 1.75f);

    const AnimationTrack& first = clip.tracks[0];
    EXPECT_EQ(first.name, "Pelvis");
    EXPECT_EQ(first.boneId, 7);
    EXPECT_FALSE(first.hasTranslation);
    ASSERT_EQ(first.keys.size(), 2);
    const QQuaternion q = first.keys[0].rotation;
    EXPECT_FLOAT_EQ(q.scalar(), 0.7071068f);
    EXPECT_FLOAT_EQ(q.x(), 0.0f);
    EXPECT_FLOAT_EQ(q.y(), 0.0f);
    EXPECT_FLOAT_EQ(q.z(), -0.7071068f);
    // Times stay in file order, unsorted.
    EXPECT_FLOAT_EQ(first.keys[0].time, 0.5f);
    EXPECT_FLOAT_EQ(first.keys[1].time, 0.0f);
    // KR00 keys carry no translation, and the reader leaves a zero vector for them.
    EXPECT_EQ(first.keys[1].translation, QVector3D());

    // The key named moved stands first in both objects, so KRT0 and KRTS must give the same
    // translation, time and rotation.
    for (const AnimationTrack& track : {clip.tracks[1], clip.tracks[2]}) {
        EXPECT_TRUE(track.hasTranslation);
        EXPECT_EQ(track.keys[0].translation, QVector3D(1.5f, -2.0f, 3.25f));
        EXPECT_FLOAT_EQ(track.keys[0].time, 0.25f);
        EXPECT_FLOAT_EQ(track.keys[0].rotation.z(), -0.7071068f);
    }
    EXPECT_EQ(clip.tracks[1].boneId, 0);
    EXPECT_EQ(clip.tracks[2].boneId, -1);
    // A stored length of 1.5 comes out unit length.
    EXPECT_EQ(clip.tracks[1].keys[1].rotation, QQuaternion(1.0f, 0.0f, 0.0f, 0.0f));
}

// Only a 44-byte ANIM body holds a bone id. The GTA III layout's 48-byte body holds the first
// child's and the next sibling's index there, which must not be taken for bones.
TEST(ReadClip, BoneIdOnlyFromA44ByteAnimBody)
{
    using Links = std::optional<std::pair<std::int32_t, std::int32_t>>;
    // animBytes checks the fixture itself: if dganBody wrote another ANIM size, the case would no
    // longer test the layout it is meant for.
    const struct {
        std::optional<std::int32_t> boneId;
        Links links;
        int animBytes;
        int expected;
    } cases[] = {
        {{}, {}, 40, -1},
        {41, {}, 44, 41},
        {-5, {}, 44, -5},
        {{}, Links({1, -1}), 48, -1},
        {{}, Links({-1, 3}), 48, -1},
    };
    for (const auto& c : cases) {
        AnpkObject o = object("KR00", {rotationKey(0, 0, 0, 1, 0)}, c.boneId);
        o.links = c.links;
        const QByteArray body = dganBody({o});
        // INFO takes 16 bytes, an 8-byte header and two 32-bit values, and the CPAN header 8 more.
        // The next 8 bytes are the ANIM header: four of tag, four of size.
        const QByteArray anim = body.mid(16 + 8, 8);
        EXPECT_EQ(anim.left(4), "ANIM");
        // The size is little-endian, so its first byte is enough for values below 256.
        EXPECT_EQ(std::uint8_t(anim[4]), c.animBytes);
        const AnimationClip clip = readClip(body);
        EXPECT_EQ(clip.tracks[0].boneId, c.expected) << c.animBytes;
        EXPECT_EQ(clip.tracks[0].keys.size(), 1);
    }
}

TEST(ReadClip, ObjectWithoutFramesGivesNoTrackAndNeedsNoKeys)
{
    // The object without frames comes first, so the reader must step over exactly its bytes to
    // find the next CPAN.
    AnpkObject empty;
    empty.name = "empty";
    AnpkObject next = object("KR00", {rotationKey(0, 0, 0, 1, 3.0f)});
    next.name = "next";
    const AnimationClip clip = readClip(dganBody({empty, next}));
    ASSERT_EQ(clip.tracks.size(), 1);
    EXPECT_EQ(clip.tracks[0].name, "next");
    EXPECT_FLOAT_EQ(clip.duration, 3.0f);

    EXPECT_TRUE(readClip(dganBody({})).tracks.isEmpty());
    EXPECT_EQ(readClip(dganBody({})).duration, 0.0f);
}

// With two or more keys, the first and the last are dropped when their rotation or translation is
// unusable. A lone key is kept as it is, and a zero rotation in the middle stays.
TEST(ReadClip, OnlyEndpointKeysAreCheckedAndSkipped)
{
    const AnpkKey zero = rotationKey(0, 0, 0, 0, 0.0f);
    const AnpkKey good = rotationKey(0, 0, 0, 1, 0.5f);
    const AnpkKey nanRotation = rotationKey(NaN, 0, 0, 1, 1.0f);
    const AnpkKey tooLong = rotationKey(0, 0, 0, 2.0f, 1.0f); // length squared exactly 4
    AnpkKey farAway = good;
    farAway.tx = 1e10f;
    AnpkKey nanTranslation = good;
    nanTranslation.tz = NaN;

    // In each case keys and skipped add up to the number of keys stored. The rotation limits are
    // tested closely: 0.0999 squared is about 0.00998, just under 0.01, and a length of 2 squares
    // to exactly 4, which is already refused.
    const struct {
        const char* name;
        AnpkObject object;
        int keys;
        int skipped;
    } cases[] = {
        {"one zero key is kept", object("KR00", {zero}), 1, 0},
        {"first of two zero", object("KR00", {zero, good}), 1, 1},
        {"last of two NaN", object("KR00", {good, nanRotation}), 1, 1},
        {"zero middle key kept", object("KR00", {good, zero, good}), 3, 0},
        {"length squared 4", object("KR00", {tooLong, good, good}), 2, 1},
        {"length squared below 0.01", object("KR00", {good, rotationKey(0.0999f, 0, 0, 0, 1.0f)}), 1, 1},
        {"translation 1e10 at the end", object("KRT0", {good, farAway}), 1, 1},
        {"NaN translation at both ends", object("KRTS", {nanTranslation, good, nanTranslation}), 1, 2},
    };
    for (const auto& tc : cases) {
        const AnimationClip clip = readClip(dganBody({tc.object}));
        ASSERT_EQ(clip.tracks.size(), 1) << tc.name;
        EXPECT_EQ(clip.tracks[0].keys.size(), tc.keys) << tc.name;
        EXPECT_EQ(clip.skippedEndpointKeys, tc.skipped) << tc.name;
    }

    // A zero rotation has no length to divide by, so it must come out as four zeros and not as
    // NaN.
    const AnimationClip single = readClip(dganBody({object("KR00", {zero})}));
    EXPECT_EQ(single.tracks[0].keys[0].rotation, QQuaternion(0, 0, 0, 0));
    const AnimationClip middle = readClip(dganBody({object("KR00", {good, zero, good})}));
    EXPECT_EQ(middle.tracks[0].keys[1].rotation, QQuaternion(0, 0, 0, 0));
    // The skipped key's time does not count towards the duration.
    const AnimationClip skipped = readClip(dganBody({object("KR00", {good, nanRotation})}));
    EXPECT_FLOAT_EQ(skipped.duration, 0.5f);
    // Skips add up over tracks.
    EXPECT_EQ(readClip(dganBody({object("KR00", {zero, good}), object("KR00", {good, zero})})).skippedEndpointKeys, 2);

    // Both keys are endpoints and both are dropped, which leaves a track without keys. That is an
    // error, unlike an object that declares no frames.
    EXPECT_EQ(messageOf([&] { readClip(dganBody({object("KR00", {zero, zero})})); }), "No usable keyframes");
}

TEST(ReadClip, Failures)
{
    const AnpkKey good = rotationKey(0, 0, 0, 1, 0);
    const QByteArray info = ByteBuilder().section("INFO", ByteBuilder().i32(1).i32(0));
    // 28 + 4 + 4 gives 36 bytes, 4 short of the 40-byte body that is accepted without a bone id.
    const QByteArray shortAnim = ByteBuilder().section("ANIM", ByteBuilder().fixed("a", 28).u32(1).u32(0));
    AnpkObject wrongCount = object("KR00", {good, good});
    wrongCount.frameCount = 3;
    AnpkObject tooMany = object("KR00", {});
    tooMany.frameCount = 1000001;
    // Key data for all 1000001 frames is really there, so the section size agrees with the count
    // and only the limit on the count is left to refuse it.
    tooMany.keys = QList<AnpkKey>(1000001, good);

    // The last cases mark where skipping ends: NaN in a middle key fails the whole clip, and so
    // does a huge or infinite time, even at an endpoint, where a bad rotation would only be
    // skipped.
    const struct {
        const char* name;
        QByteArray body;
        std::string message;
    } cases[] = {
        {"no INFO", anpkCpan(object("KR00", {good})), "Expected INFO"},
        {"INFO without count", ByteBuilder().section("INFO", "abc"), "Invalid or truncated asset"},
        {"object count 4097", dganBody({}, 4097), "Invalid or truncated asset"},
        {"negative object count", ByteBuilder().section("INFO", ByteBuilder().i32(-1).i32(0)), "Invalid or truncated asset"},
        {"count 2, one CPAN", dganBody({object("KR00", {good})}, 2), "Invalid or truncated asset"},
        {"count 2, other section next",
         dganBody({object("KR00", {good})}, 2) + ByteBuilder().section("ANIM", "x").build(), "Expected CPAN"},
        {"CPAN without ANIM", info + ByteBuilder().section("CPAN", ByteBuilder().section("KR00", "")).build(),
         "Expected ANIM"},
        {"ANIM too short", info + ByteBuilder().section("CPAN", shortAnim).build(), "Invalid or truncated asset"},
        {"frames but no key section", info + ByteBuilder().section("CPAN", ByteBuilder().section("ANIM",
                                                 ByteBuilder().fixed("a", 28).u32(1).u32(0).u32(0))).build(),
         "Invalid or truncated asset"},
        {"key tag KRT1", dganBody({object("KRT1", {good})}), "Unsupported key type"},
        {"key section size disagrees", dganBody({wrongCount}), "Invalid or truncated asset"},
        {"frame count above a million", dganBody({tooMany}), "Invalid or truncated asset"},
        {"NaN in a middle key", dganBody({object("KR00", {good, rotationKey(0, NaN, 0, 1, 0), good})}),
         "Invalid or truncated asset"},
        {"huge time", dganBody({object("KR00", {rotationKey(0, 0, 0, 1, 2e10f)})}), "Invalid or truncated asset"},
        {"infinite time at an endpoint",
         dganBody({object("KR00", {rotationKey(0, 0, 0, 1, std::numeric_limits<float>::infinity()), good})}),
         "Invalid or truncated asset"},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(messageOf([&] { readClip(tc.body); }), tc.message) << tc.name;
}

TEST(ReadClip, BytesAfterTheDeclaredObjectsAreNotExamined)
{
    const AnpkKey good = rotationKey(0, 0, 0, 1, 0);
    // The declared count is 1. Reading on would meet the tag KRX0 and then four bytes too short
    // for a section header, so success shows that the reader stops at the count.
    const QByteArray body = dganBody({object("KR00", {good}), object("KRX0", {good})}, 1) + "junk";
    EXPECT_EQ(readClip(body).tracks.size(), 1);
}

} // namespace
