/*
 * Checks that ANP3 animation packages are turned into ANPK clips with the right bytes, and that
 * malformed ones fail with the right message. Fixture builders make the input, which goes in
 * either as a bare body through openAnp3 or as a whole file through splitPackage, where the
 * declared body size matters too. The resulting blocks are compared with bytes written out by
 * hand, or read back through readClip to compare keys. The last tests save the result as ANPK and
 * open it again.
 */
#include "support/ErrorMessage.h"
#include "animations/AnimationClip.h"
#include "animations/Anp3.h"
#include "archive/AssetFile.h"
#include "renderware/Require.h"
#include "archive/Package.h"
#include "renderware/ByteCursor.h"

#include "support/ByteBuilder.h"
#include "support/IfpFixtures.h"
#include "support/Samples.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

namespace {

// Takes the body alone, without the tag and size that precede it in a file, so a failure here
// comes from the body's own checks.
BlockList openAnp3(const QByteArray& body)
{
    ByteCursor cursor(body);
    return readAnp3(cursor);
}

// The expected ANPK key bytes, written out from the KR00 / KRT0 tables.
QByteArray kr00(float x, float y, float z, float w, float time)
{
    // Time follows the rotation directly here; in KRT0 the translation stands between them.
    return ByteBuilder().f32(x).f32(y).f32(z).f32(w).f32(time);
}

// The three objects cover packed rotations (type 3), packed rotations with translation (type 4)
// and no keys at all.
TEST(ReadAnp3, CompressedKeysBecomeConjugatedAnpkKeys)
{
    const Anp3Animation walk = anp3Animation(
        "walk_civi", true,
        {anp3Object("Root", 3, 0, {anp3Key3(0, 0, 0, 4096, 30)}),
         anp3Object("Pelvis", 4, 1, {anp3Key4(0, 0, 2896, 2896, 0, 1024, -512, 3072), anp3Key4(0, 0, 0, 8000, 60, 0, 0, 1)}),
         anp3Object("Spine", 3, 2, {})});
    // The 2048 zero bytes lie past the declared body; they must neither fail the split nor turn up
    // as trailing data.
    const BlockList list = splitPackage(anp3File("ped", {walk}) + QByteArray(2048, '\0'));
    EXPECT_EQ(list.name, "ped");
    EXPECT_TRUE(list.leading.isEmpty());
    EXPECT_TRUE(list.trailing.isEmpty());
    ASSERT_EQ(list.blocks.size(), 1);
    EXPECT_EQ(list.blocks[0].name, "walk_civi");

    // Written out by hand from the DGAN tables: identity as (-0, -0, -0, 1) and 30 ticks as 0.5 s;
    // (0, 0, 2896, 2896) / 4096 normalised; translation in 1/1024 units; 8000 / 4096 normalised to 1.
    const float h = float(2896.0 / 4096.0) / std::sqrt(2.0f * float(2896.0 / 4096.0) * float(2896.0 / 4096.0));
    // An object without keys gets an ANIM section but no key section, yet still counts towards the
    // 3 in INFO.
    const QByteArray expected =
        ByteBuilder()
            .section("INFO", ByteBuilder().i32(3).i32(0))
            .section("CPAN", ByteBuilder()
                                 .section("ANIM", ByteBuilder().fixed("Root", 28).u32(1).u32(0).u32(0).i32(0))
                                 .section("KR00", kr00(-0.0f, -0.0f, -0.0f, 1.0f, 0.5f)))
            .section("CPAN", ByteBuilder()
                                 .section("ANIM", ByteBuilder().fixed("Pelvis", 28).u32(2).u32(0).u32(1).i32(1))
                                 .section("KRT0", ByteBuilder()
                                                      .f32(-0.0f).f32(-0.0f).f32(-h).f32(h)
                                                      .f32(1.0f).f32(-0.5f).f32(3.0f).f32(0.0f)
                                                      .f32(-0.0f).f32(-0.0f).f32(-0.0f).f32(1.0f)
                                                      .f32(0.0f).f32(0.0f).f32(0.0009765625f).f32(1.0f)))
            .section("CPAN", ByteBuilder().section("ANIM", ByteBuilder().fixed("Spine", 28).u32(0).u32(0).u32(0).i32(2)))
            .build();
    // Compared as bytes, -0 and 0 differ, which a comparison of floats would miss; hex keeps a
    // mismatch readable.
    EXPECT_EQ(list.blocks[0].data.toHex(), expected.toHex());

    // Read back, the second conjugation gives the ANP3 rotation itself.
    const AnimationClip clip = readClip(list.blocks[0].data);
    // Spine has no keys, so the reader gives 2 tracks for 3 objects.
    ASSERT_EQ(clip.tracks.size(), 2);
    EXPECT_EQ(clip.tracks[0].keys[0].rotation, QQuaternion());
    EXPECT_FLOAT_EQ(clip.tracks[0].keys[0].time, 0.5f);
    EXPECT_FLOAT_EQ(clip.tracks[1].keys[0].rotation.z(), h);
    EXPECT_FLOAT_EQ(clip.tracks[1].keys[0].rotation.scalar(), h);
    EXPECT_EQ(clip.tracks[1].keys[0].translation, QVector3D(1.0f, -0.5f, 3.0f));
    EXPECT_EQ(clip.tracks[1].boneId, 1);
    // The last key of Pelvis is at 60 ticks, and 60 ticks make a second.
    EXPECT_FLOAT_EQ(clip.duration, 1.0f);
}

// Uncompressed types are 1 (rotation) and 2 (rotation and translation), with times already in
// seconds: 0.75 stays 0.75, while a w of 1.5 is scaled to 1.
TEST(ReadAnp3, UncompressedKeysAreNormalisedAndKeepTheirTimes)
{
    const Anp3Animation idle = anp3Animation(
        "idle", false,
        {anp3Object("Root", 2, 0, {anp3Key2(0.0f, 0.0f, 0.0f, 1.5f, 0.75f, 0.25f, 0.5f, -1.0f)}),
         anp3Object("L Thigh", 1, 41, {anp3Key1(0.5f, 0.5f, -0.5f, 0.5f, 1.25f)})});
    // The same clip twice shows that the second is read from exactly where the first ends, and
    // that a repeated name is accepted.
    const BlockList list = splitPackage(anp3File("loooooooooooooooong_name", {idle, idle}));
    EXPECT_EQ(list.name, "loooooooooooooooong_name");
    ASSERT_EQ(list.blocks.size(), 2);
    EXPECT_EQ(list.blocks[0].data, list.blocks[1].data);
    // The time is the fifth argument of anp3Key2 but the last float of a KRT0 key, so 0.75 moves
    // behind the translation.
    const QByteArray expected =
        ByteBuilder()
            .section("INFO", ByteBuilder().i32(2).i32(0))
            .section("CPAN", ByteBuilder()
                                 .section("ANIM", ByteBuilder().fixed("Root", 28).u32(1).u32(0).u32(0).i32(0))
                                 .section("KRT0", ByteBuilder().f32(-0.0f).f32(-0.0f).f32(-0.0f).f32(1.0f)
                                                      .f32(0.25f).f32(0.5f).f32(-1.0f).f32(0.75f)))
            .section("CPAN", ByteBuilder()
                                 .section("ANIM", ByteBuilder().fixed("L Thigh", 28).u32(1).u32(0).u32(0).i32(41))
                                 .section("KR00", kr00(-0.5f, -0.5f, 0.5f, 0.5f, 1.25f)))
            .build();
    EXPECT_EQ(list.blocks[0].data.toHex(), expected.toHex());
}

TEST(ReadAnp3, NamesAreCutAtTheirNulAndPaddedToTheAnimField)
{
    // Game files leave bytes after the NUL; a name may also fill all 24 bytes, and Latin-1
    // letters above 127 pass through unchanged.
    const QByteArray afterNul("Bip01\0\x7f\xff junk", 13);
    // These 24 letters leave no NUL in the ANP3 field; the 28-byte ANIM field adds 4 zero bytes
    // after them.
    const QByteArray full = "abcdefghijklmnopqrstuvwx";
    const QByteArray latin1 = "R\xe9gion";
    const QByteArray key = anp3Key1(0, 0, 0, 1, 0);
    // The explicit length of 8 keeps the bytes after the NUL, which a plain C string would lose.
    const BlockList list = openAnp3(anp3Body(
        "p", {anp3Animation(QByteArray("clip\0old", 8), false,
                            {anp3Object(afterNul, 1, 7, {key}), anp3Object(full, 1, 8, {key}), anp3Object(latin1, 1, 9, {})})}));
    ASSERT_EQ(list.blocks.size(), 1);
    EXPECT_EQ(list.blocks[0].name, "clip");
    const QByteArray expected =
        ByteBuilder()
            .section("INFO", ByteBuilder().i32(3).i32(0))
            .section("CPAN", ByteBuilder()
                                 .section("ANIM", ByteBuilder().fixed("Bip01", 28).u32(1).u32(0).u32(0).i32(7))
                                 .section("KR00", kr00(-0.0f, -0.0f, -0.0f, 1.0f, 0.0f)))
            .section("CPAN", ByteBuilder()
                                 .section("ANIM", ByteBuilder().fixed(full, 28).u32(1).u32(0).u32(0).i32(8))
                                 .section("KR00", kr00(-0.0f, -0.0f, -0.0f, 1.0f, 0.0f)))
            .section("CPAN", ByteBuilder().section("ANIM", ByteBuilder().fixed(latin1, 28).u32(0).u32(0).u32(0).i32(9)))
            .build();
    EXPECT_EQ(list.blocks[0].data.toHex(), expected.toHex());
}

TEST(ReadAnp3, Failures)
{
    const QByteArray key3 = anp3Key3(0, 0, 0, 4096, 0);
    const QByteArray key1 = anp3Key1(0, 0, 0, 1, 0);
    // Wraps one animation in a body, so that what is wrong lies in the animation and not in the
    // count of animations.
    const auto one = [](Anp3Animation a) { return anp3Body("p", {a}); };
    Anp3Animation tooManyObjects = anp3Animation("a", true, {});
    tooManyObjects.objectCount = 257;
    Anp3Animation flagTwo = anp3Animation("a", false, {});
    flagTwo.compressed = 2;
    Anp3Animation sizeTooLarge = anp3Animation("a", true, {anp3Object("b", 3, 0, {key3})});
    // One type 3 key takes 10 bytes: four rotation parts and a time, 2 bytes apiece. The header
    // then claims 14.
    sizeTooLarge.keyDataSizeAdjust = 4;
    Anp3Animation moreObjectsDeclared = anp3Animation("a", true, {anp3Object("b", 3, 0, {key3})});
    // One count is set too high and, below, one too low, as either puts the header out of step
    // with the objects behind it.
    moreObjectsDeclared.objectCount = 2;
    Anp3Animation fewerObjectsDeclared = anp3Animation("a", true, {anp3Object("b", 3, 0, {key3}), anp3Object("c", 3, 0, {key3})});
    fewerObjectsDeclared.objectCount = 1;
    Anp3Object tooManyFrames = anp3Object("b", 1, 0, {});
    tooManyFrames.frameCount = 32768;

    // An object count of 257 and a flag of 2 are reported as an unsupported layout, the others as
    // invalid data. Type 3 fails with the flag clear and type 2 with it set. A rotation of 8192 /
    // 4096 has length 2 and is refused, though 8000 / 4096, about 1.953, is normalised in the
    // first test. Bad values also sit on first and middle keys, so checking the last key alone
    // would not be enough.
    const struct {
        const char* name;
        QByteArray body;
        std::string message;
    } cases[] = {
        {"animation count 8193", anp3Body("p", {}, 8193), "Invalid or truncated asset"},
        {"count 2, one animation", anp3Body("p", {anp3Animation("a", false, {})}, 2), "Invalid or truncated asset"},
        {"count 1, two animations", anp3Body("p", {anp3Animation("a", false, {}), anp3Animation("b", false, {})}, 1),
         "Invalid or truncated asset"},
        {"257 objects", one(tooManyObjects), "Unsupported ANP3 layout"},
        {"compressed flag 2", one(flagTwo), "Unsupported ANP3 layout"},
        {"frame type 0", one(anp3Animation("a", false, {anp3Object("b", 0, 0, {})})), "Invalid or truncated asset"},
        {"frame type 5", one(anp3Animation("a", true, {anp3Object("b", 5, 0, {})})), "Invalid or truncated asset"},
        {"type 3 uncompressed", one(anp3Animation("a", false, {anp3Object("b", 3, 0, {key3})})), "Invalid or truncated asset"},
        {"type 2 compressed", one(anp3Animation("a", true, {anp3Object("b", 2, 0, {})})), "Invalid or truncated asset"},
        {"frame count 32768", one(anp3Animation("a", false, {tooManyFrames})), "Invalid or truncated asset"},
        {"zero rotation", one(anp3Animation("a", true, {anp3Object("b", 3, 0, {anp3Key3(0, 0, 0, 0, 0)})})),
         "Invalid or truncated asset"},
        {"zero rotation on a middle key",
         one(anp3Animation("a", true, {anp3Object("b", 3, 0, {key3, anp3Key3(0, 0, 0, 0, 1), key3})})),
         "Invalid or truncated asset"},
        {"NaN time on the first of two keys",
         one(anp3Animation("a", false, {anp3Object("b", 1, 0, {anp3Key1(0, 0, 0, 1, std::numeric_limits<float>::quiet_NaN()), key1})})),
         "Invalid or truncated asset"},
        {"rotation length 2", one(anp3Animation("a", true, {anp3Object("b", 3, 0, {anp3Key3(0, 0, 0, 8192, 0)})})),
         "Invalid or truncated asset"},
        {"NaN rotation",
         one(anp3Animation("a", false, {anp3Object("b", 1, 0, {anp3Key1(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1, 0)})})),
         "Invalid or truncated asset"},
        {"infinite translation",
         one(anp3Animation("a", false, {anp3Object("b", 2, 0, {anp3Key2(0, 0, 0, 1, 0, std::numeric_limits<float>::infinity(), 0, 0)})})),
         "Invalid or truncated asset"},
        {"key data size 4 too large", one(sizeTooLarge), "Invalid or truncated asset"},
        {"object count above the objects", one(moreObjectsDeclared), "Invalid or truncated asset"},
        {"object count below the objects", one(fewerObjectsDeclared), "Invalid or truncated asset"},
        {"keys cut short", one(anp3Animation("a", false, {anp3Object("b", 1, 0, {key1})})).chopped(2),
         "Invalid or truncated asset"},
        {"bytes after the last animation", one(anp3Animation("a", false, {})) + "x", "Invalid or truncated asset"},
    };
    // The case's name is printed on a mismatch, since the failing line is the same for the whole
    // table.
    for (const auto& tc : cases)
        EXPECT_EQ(messageOf([&] { openAnp3(tc.body); }), tc.message) << tc.name;
}

// The frame counts decide how many keys are read, so a declared size that is too small is
// tolerated; one that is too large is refused in Failures.
TEST(ReadAnp3, DeclaredKeySizeBelowTheKeysHeldIsStaleNotFatal)
{
    Anp3Animation stale = anp3Animation("a", true, {anp3Object("b", 4, 0, {anp3Key4(0, 0, 0, 4096, 0, 0, 0, 0),
                                                                           anp3Key4(0, 0, 0, 4096, 6, 0, 0, 0)})});
    // Two type 4 keys of 16 bytes hold 32 bytes, and the adjustment makes the header declare 16.
    stale.keyDataSizeAdjust = -16;
    const BlockList list = openAnp3(anp3Body("p", {stale}));
    ASSERT_EQ(list.blocks.size(), 1);
    ASSERT_EQ(readClip(list.blocks[0].data).tracks[0].keys.size(), 2);
    // 6 ticks / 60 = 0.1 s, a time that comes from the second key, beyond the declared size.
    EXPECT_FLOAT_EQ(readClip(list.blocks[0].data).duration, 0.1f);
}

// The third argument of anp3File shifts the declared body size away from the true one.
TEST(SplitAnp3, BodySizeMustFitTheBytesAndCoverTheAnimations)
{
    const QList<Anp3Animation> animations = {anp3Animation("a", false, {anp3Object("b", 1, 0, {anp3Key1(0, 0, 0, 1, 0)})})};
    EXPECT_EQ(splitPackage(anp3File("p", animations)).blocks.size(), 1);
    EXPECT_EQ(messageOf([&] { splitPackage(anp3File("p", animations, 1)); }), "Invalid or truncated asset");
    // A body size that stops short leaves the last animation truncated; trailing bytes do not help.
    EXPECT_EQ(messageOf([&] { splitPackage(anp3File("p", animations, -4) + "more"); }), "Invalid or truncated asset");
    // The tag and a single byte of the 4-byte size: too short even to learn the length.
    EXPECT_EQ(messageOf([&] { splitPackage(QByteArray("ANP3\x01", 5)); }), "Invalid or truncated asset");
}

// Opening has already converted the clips to ANPK data, so saving writes ANPK and the ANP3 tag
// must not come back.
TEST(SplitAnp3, OpenedAndSavedIsAnpkWithTheSameClips)
{
    const QList<Anp3Animation> animations = {
        anp3Animation("walk", true, {anp3Object("Root", 4, 0, {anp3Key4(0, 0, 0, 4096, 0, 0, 0, 0), anp3Key4(0, 410, 0, 4075, 30, 0, 100, 0)}),
                                     anp3Object("Pelvis", 3, 1, {anp3Key3(100, 0, 0, 4095, 0), anp3Key3(0, 0, 0, 4096, 30)})}),
        anp3Animation("idle", true, {anp3Object("Root", 3, 0, {anp3Key3(0, 0, 0, 4096, 0)})}),
    };
    const BlockList opened = splitPackage(anp3File("ped", animations));
    const QByteArray saved = serialisePackage(opened);
    ASSERT_TRUE(saved.startsWith("ANPK"));
    EXPECT_TRUE(saved.contains("KRT0"));
    EXPECT_TRUE(saved.contains("KR00"));
    EXPECT_FALSE(saved.contains("ANP3"));

    const BlockList reopened = splitPackage(saved);
    EXPECT_EQ(reopened.name, "ped");
    ASSERT_EQ(reopened.blocks.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(reopened.blocks[i].name, opened.blocks[i].name);
        EXPECT_EQ(reopened.blocks[i].data, opened.blocks[i].data);
    }
    const AnimationClip walk = readClip(reopened.blocks[0].data);
    ASSERT_EQ(walk.tracks.size(), 2);
    EXPECT_EQ(walk.tracks[0].name, "Root");
    // The object type survives both formats: 4 gives translation, 3 none.
    EXPECT_TRUE(walk.tracks[0].hasTranslation);
    EXPECT_FALSE(walk.tracks[1].hasTranslation);
    EXPECT_NEAR(walk.tracks[0].keys[1].translation.y(), 100.0f / 1024.0f, 1e-7);
    // The packed rotation has length 4095.58 rather than 4096, so the expected y is 410 / 4095.58,
    // about 0.1001.
    EXPECT_NEAR(walk.tracks[0].keys[1].rotation.y(), 410.0 / std::hypot(410.0, 4075.0), 1e-6);
    EXPECT_FLOAT_EQ(walk.duration, 0.5f);
}

TEST(SplitAnp3, RealSampleOpens)
{
    // Without the sample file the test is skipped, not failed.
    const QString path = QStringLiteral(KLVN_SAMPLES_DIR "/cr_cuts.img_nafta.ifp");
    if (!QFile::exists(path))
        GTEST_SKIP() << samplesAbsent();
    const QByteArray bytes = readAssetFile(path);
    const BlockList list = splitPackage(bytes);
    EXPECT_EQ(list.name, "GRENADE");
    ASSERT_EQ(list.blocks.size(), 3);
    // Plain checks come first, as they say what is wrong, while the digest only says that
    // something is.
    for (const AssetBlock& block : list.blocks) {
        const AnimationClip clip = readClip(block.data);
        EXPECT_GT(clip.tracks.size(), 0) << block.name.toStdString();
        EXPECT_LE(clip.tracks.size(), 24) << block.name.toStdString();
        EXPECT_GT(clip.duration, 0.0f) << block.name.toStdString();
        EXPECT_EQ(clip.skippedEndpointKeys, 0);
        for (const AnimationTrack& track : clip.tracks) {
            for (const Keyframe& key : track.keys)
                EXPECT_NEAR(key.rotation.length(), 1.0f, 1e-5);
        }
    }
    // The converted clips, byte for byte, as this conversion has always written them.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // The NUL after the name marks where it ends, so moving a byte between name and data changes
    // the digest. The order of the clips counts too.
    for (const AssetBlock& block : list.blocks) {
        digest.addData(block.name.toLatin1() + '\0');
        digest.addData(block.data);
    }
    // A changed digest means that converted bytes changed, so replace it only after confirming
    // that the new output is intended.
    EXPECT_EQ(digest.result().toHex().toStdString(), "068f32c9927a523eda1190ef34161a1deb99918e82548de7b5eb702ff0e74858");

    // Names and bytes must also survive a save as ANPK and a second opening.
    const BlockList again = splitPackage(serialisePackage(list));
    ASSERT_EQ(again.blocks.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(again.blocks[i].name, list.blocks[i].name);
        EXPECT_EQ(again.blocks[i].data, list.blocks[i].data);
    }
}

} // namespace
