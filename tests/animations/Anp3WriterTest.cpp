/*
 * Checks that block lists are written as ANP3 packages in the packing the caller picks. Packages
 * read from ANP3 must come back byte for byte apart from what was edited; packages built as ANPK
 * are written from their keys and compared within the rounding of the packed fields. Several
 * offsets are worked out by hand from the layout, so the writer is not judged only through the
 * reader. Limits are checked by their messages.
 */
#include "animations/Anp3Writer.h"

#include "animations/AnimationClip.h"
#include "archive/Package.h"
#include "support/ErrorMessage.h"
#include "support/IfpFixtures.h"
#include "support/Samples.h"
#include "support/U32At.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compressed and uncompressed clips, with and without translation: the identity key, keys at
// the ends of the 16-bit ranges, bytes after the NUL of every name field, an object without
// frames and a declared key size left short by an editing tool.
QByteArray layoutFixture()
{
    // 65535 ticks is the largest packed time, and -32768 and 32767 are the ends of the translation
    // range, -32 and 31.999. The rotation of -8191 / 4096 has a length just under 2, a length that
    // reading refuses.
    const Anp3Animation packed = anp3Animation(
        QByteArray("walk\0old", 8), true,
        {anp3Object("Root", 3, 0, {anp3Key3(0, 0, 0, 4096, 0), anp3Key3(-8191, 0, 0, 0, 65535)}),
         anp3Object(QByteArray("Pelvis\0x", 8), 4, 1,
                    {anp3Key4(0, 0, 0, 4096, 0, -32768, 32767, 0), anp3Key4(2896, 0, 0, -2896, 1, 1, -1, 0)}),
         anp3Object("Spine", 3, 2, {})});
    Anp3Animation stale = anp3Animation("run", true, {anp3Object("Root", 4, 0, {anp3Key4(0, 4096, 0, 0, 7, 5, 6, 7)})});
    // The single type 4 key takes 16 bytes, so 10 are declared, and the writer has to give that 10
    // back.
    stale.keyDataSizeAdjust = -6;
    // A time of 1e6 s and a translation of -1e9 fit only as floats, which is how this clip is
    // stored.
    const Anp3Animation plain = anp3Animation(
        "idle", false,
        {anp3Object("Root", 1, 0, {anp3Key1(0, 0, 0, 1, 0), anp3Key1(0.5f, 0.5f, 0.5f, 0.5f, 1e6f)}),
         anp3Object("Head", 2, 5, {anp3Key2(0, 0, 0, 1, 0.25f, -1e9f, 3.5f, 0)})});
    return anp3File(QByteArray("ped\0\x01\x02", 6), {packed, stale, plain});
}

TEST(WriteAnp3, UneditedPackagesComeBackByteForByte)
{
    const QByteArray file = layoutFixture();
    const BlockList package = splitPackage(file);
    // Bytes behind a NUL and the short key size are absent from the converted clip data, so they
    // can only come back from the ANP3 bytes kept with the blocks.
    EXPECT_EQ(writeAnp3(package, Anp3Keys::AsRead), file);
    // A package of one packing asked for in that packing is unchanged too.
    const QByteArray packedOnly = anp3File("ped", {anp3Animation("walk", true, {anp3Object("Root", 3, 0, {anp3Key3(0, 0, 0, 4096, 3)})})});
    EXPECT_EQ(writeAnp3(splitPackage(packedOnly), Anp3Keys::Compressed), packedOnly);
    // Asked for the other packing, the clips are written from their keys.
    const QByteArray floats = writeAnp3(splitPackage(packedOnly), Anp3Keys::Uncompressed);
    // Offset 68 is the first clip's compressed flag: 8 for tag and size, 24 for the package name,
    // 4 for the clip count, then 24 of clip name, object count and key data size.
    EXPECT_EQ(u32At(floats, 8 + 24 + 4 + 24 + 8), 0u);
    // An identity rotation at 3 ticks loses nothing as floats, so both files convert to the same
    // ANPK data.
    EXPECT_EQ(splitPackage(floats).blocks[0].data, splitPackage(packedOnly).blocks[0].data);
}

// The real San Andreas cutscene package: three compressed animations, zero padding after the
// declared body, which is not part of the package and is not written.
TEST(WriteAnp3, RealCutscenePackageComesBackOverItsDeclaredLength)
{
    const QByteArray file = sampleBytes("cr_cuts.img_nafta.ifp");
    if (file.isEmpty())
        GTEST_SKIP() << "samples folder absent";
    const QByteArray declared = file.left(8 + qsizetype(u32At(file, 4)));
    // Without padding the comparisons below could not show that it is dropped.
    ASSERT_LT(declared.size(), file.size());
    const BlockList package = splitPackage(file);
    EXPECT_EQ(writeAnp3(package, Anp3Keys::AsRead), declared);
    EXPECT_EQ(writeAnp3(package, Anp3Keys::Compressed), declared);

    // Renaming the second clip changes its 24 name bytes and nothing else.
    BlockList renamed = package;
    renameBlock(renamed, 1, QStringLiteral("renamed_clip"));
    const QByteArray written = writeAnp3(renamed, Anp3Keys::AsRead);
    ASSERT_EQ(written.size(), declared.size());
    // Clips start at 36, and stored covers a clip from its name to its last key, so the second
    // begins right after the first one's bytes.
    const qsizetype at = 8 + 24 + 4 + package.blocks[0].stored.size();
    EXPECT_EQ(written.mid(at, 24), QByteArray("renamed_clip").leftJustified(24, '\0'));
    QByteArray expected = declared;
    expected.replace(at, 24, written.mid(at, 24));
    EXPECT_EQ(written, expected);
}

TEST(WriteAnp3, RenamingAClipOrThePackageRewritesOnlyThatNameField)
{
    const QByteArray file = layoutFixture();
    BlockList package = splitPackage(file);
    renameBlock(package, 2, QStringLiteral("sit"));
    package.name = QStringLiteral("peds");
    const QByteArray written = writeAnp3(package, Anp3Keys::AsRead);
    ASSERT_EQ(written.size(), file.size());
    const qsizetype idleAt = 8 + 24 + 4 + package.blocks[0].stored.size() + package.blocks[1].stored.size();
    QByteArray expected = file;
    // The whole 24 bytes are replaced: the two bytes behind the old name's NUL go, while those in
    // the untouched clip names stay.
    expected.replace(8, 24, QByteArray("peds").leftJustified(24, '\0'));
    expected.replace(idleAt, 24, QByteArray("sit").leftJustified(24, '\0'));
    EXPECT_EQ(written, expected);
}

// A clip that never was ANP3: stored rotations (ANPK conjugates), times and translations that
// fall between the packed steps.
QList<AnpkObject> unevenObjects()
{
    QList<AnpkObject> objects;
    for (int t = 0; t < 3; ++t) {
        AnpkObject o;
        o.name = QByteArray("bone") + QByteArray::number(t);
        o.boneId = t;
        // The first bone only turns and the other two also move; KRTS is expected as type 4, just
        // like KRT0.
        o.keyTag = t == 0 ? "KR00" : t == 1 ? "KRT0" : "KRTS";
        for (int k = 0; k < 40; ++k) {
            const double a = 0.37 * k + 1.1 * t;
            const double x = std::sin(a) * 0.5, y = std::cos(1.7 * a) * 0.4, z = std::sin(2.3 * a) * 0.3;
            // x, y and z reach at most 0.5, 0.4 and 0.3 in size, so their squares sum to at most
            // 0.5 and the root is real.
            const double w = std::sqrt(1.0 - x * x - y * y - z * z);
            AnpkKey key;
            // Odd keys have a negative w, so a writer that flipped signs to make w positive would
            // be caught.
            key.x = float(x), key.y = float(y), key.z = float(z), key.w = float(k % 2 ? -w : w);
            // Amplitude 31.9 stays below the limit of 31.999, and ty moves by 0.0004 a key, less
            // than half a step of 1/1024, so rounding matters.
            key.tx = float(std::sin(a) * 31.9), key.ty = float(-0.0004 * k), key.tz = float(0.123456 * k);
            key.time = float(k) / 7.0f + 0.004f;
            o.keys.append(key);
        }
        objects.append(o);
    }
    return objects;
}

// Every packed field, read back by hand from the layout, lies within half a step of the value.
TEST(WriteAnp3, PackedKeysRoundToNearest)
{
    const QList<AnpkObject> objects = unevenObjects();
    const QByteArray file = writeAnp3(splitPackage(anpkFile("ped", {{"walk", dganBody(objects)}})), Anp3Keys::Compressed);
    // The package header takes 36 bytes, and so does the clip header after it: name, object count,
    // key data size and flag.
    qsizetype at = 8 + 24 + 4;
    EXPECT_EQ(file.mid(at, 24), QByteArray("walk").leftJustified(24, '\0'));
    EXPECT_EQ(u32At(file, at + 24), 3u);
    EXPECT_EQ(u32At(file, at + 32), 1u);
    at += 36;
    // Joins two bytes, low one first, and reads them as signed. Going through uint8_t stops a byte
    // above 127 from spreading its sign into the high byte.
    auto packed = [&](qsizetype offset) { return std::int16_t(std::uint16_t(std::uint8_t(file[offset]) | std::uint8_t(file[offset + 1]) << 8)); };
    for (const AnpkObject& o : objects) {
        const bool moves = o.keyTag != "KR00";
        EXPECT_EQ(file.mid(at, 24), o.name.leftJustified(24, '\0'));
        EXPECT_EQ(u32At(file, at + 24), moves ? 4u : 3u);
        EXPECT_EQ(u32At(file, at + 28), std::uint32_t(o.keys.size()));
        EXPECT_EQ(u32At(file, at + 32), std::uint32_t(*o.boneId));
        // The object header is 24 bytes of name, then type, key count and bone id at 4 bytes
        // apiece.
        at += 36;
        for (const AnpkKey& k : o.keys) {
            // ANPK stores the conjugate; ANP3 the rotation itself.
            const double length = std::sqrt(double(k.x) * k.x + double(k.y) * k.y + double(k.z) * k.z + double(k.w) * k.w);
            const double rotation[] = {-k.x / length, -k.y / length, -k.z / length, k.w / length};
            // Rounding to nearest leaves at most 0.5 / 4096, about 0.000122; cutting off the
            // fraction could miss by almost a whole step.
            for (int i = 0; i < 4; ++i)
                EXPECT_LE(std::abs(packed(at + 2 * i) / 4096.0 - rotation[i]), 0.5 / 4096 + 1e-7);
            // Times run to 65535, so the signed value is turned back to unsigned; 40000 would
            // otherwise read as -25536.
            const std::uint16_t ticks = std::uint16_t(packed(at + 8));
            EXPECT_LE(std::abs(ticks / 60.0 - k.time), 0.5 / 60 + 1e-6);
            if (moves) {
                const float translation[] = {k.tx, k.ty, k.tz};
                for (int i = 0; i < 3; ++i)
                    EXPECT_LE(std::abs(packed(at + 10 + 2 * i) / 1024.0 - translation[i]), 0.5 / 1024 + 1e-6);
            }
            at += moves ? 16 : 10;
        }
    }
    // Ending exactly at the file's size shows that nothing is written after the last key.
    EXPECT_EQ(at, file.size());
}

// Compares the four parts, not the turn they stand for: q and -q turn alike but lie 2 apart, so a
// flipped sign counts as an error.
float rotationDistance(const QQuaternion& a, const QQuaternion& b)
{
    return (QVector4D(a.x(), a.y(), a.z(), a.scalar()) - QVector4D(b.x(), b.y(), b.z(), b.scalar())).length();
}

// ANPK to ANP3 and back to ANPK: every key within the quantisation step when packed, and
// within float rounding as floats.
TEST(WriteAnp3, AnpkThroughAnp3AndBackKeepsEveryKeyWithinTheStep)
{
    const BlockList source = splitPackage(anpkFile("ped", {{"walk", dganBody(unevenObjects())}}));
    const AnimationClip before = readClip(source.blocks[0].data);
    // Four parts, each off by up to half a step, lie at most sqrt(4) * 0.5 / 4096 = 1 / 4096
    // apart. AsRead has the packed limits because blocks from ANPK have no packing to keep and
    // these keys fit the packed ranges. The factor 1.001 below leaves room for float rounding.
    const struct {
        Anp3Keys keys;
        float rotation, time, translation;
    } cases[] = {
        {Anp3Keys::Compressed, 1.0f / 4096, 0.5f / 60, 0.5f / 1024},
        {Anp3Keys::AsRead, 1.0f / 4096, 0.5f / 60, 0.5f / 1024},
        {Anp3Keys::Uncompressed, 1e-6f, 1e-6f, 1e-5f},
    };
    for (const auto& c : cases) {
        const BlockList anp3 = splitPackage(writeAnp3(source, c.keys));
        const BlockList back = splitPackage(serialisePackage(anp3));
        EXPECT_EQ(back.name, "ped");
        ASSERT_EQ(back.blocks.size(), 1);
        EXPECT_EQ(back.blocks[0].name, "walk");
        const AnimationClip after = readClip(back.blocks[0].data);
        ASSERT_EQ(after.tracks.size(), before.tracks.size());
        for (qsizetype t = 0; t < before.tracks.size(); ++t) {
            const AnimationTrack& x = before.tracks[t];
            const AnimationTrack& y = after.tracks[t];
            EXPECT_EQ(y.name, x.name);
            EXPECT_EQ(y.boneId, x.boneId);
            EXPECT_EQ(y.hasTranslation, x.hasTranslation);
            ASSERT_EQ(y.keys.size(), x.keys.size());
            for (qsizetype k = 0; k < x.keys.size(); ++k) {
                EXPECT_LE(rotationDistance(y.keys[k].rotation, x.keys[k].rotation), c.rotation * 1.001f) << t << " " << k;
                EXPECT_LE(std::abs(y.keys[k].time - x.keys[k].time), c.time * 1.001f);
                for (int i = 0; i < 3; ++i)
                    EXPECT_LE(std::abs(y.keys[k].translation[i] - x.keys[k].translation[i]), c.translation * 1.001f);
            }
        }
    }
}

// Without a choice, a clip whose keys do not fit the packed ranges is written as floats.
TEST(WriteAnp3, ClipsOutsideThePackedRangesStayFloatsUnlessPackingIsAskedFor)
{
    // Only the translation of 40 is out of range: the packed limit is 32767 / 1024, about 31.999.
    AnpkObject far{.name = "Root", .boneId = 0, .keyTag = "KRT0"};
    AnpkKey key;
    key.tx = 40.0f;
    far.keys = {key};
    const BlockList package = splitPackage(anpkFile("ped", {{"walk", dganBody({far})}}));
    EXPECT_EQ(u32At(writeAnp3(package, Anp3Keys::AsRead), 8 + 24 + 4 + 32), 0u);
    // An explicit request is not quietly changed to floats; it fails, and the message names clip
    // and track.
    EXPECT_EQ(messageOf([&] { writeAnp3(package, Anp3Keys::Compressed); }),
              "walk, Root: translation 40 is outside packed ANP3 keys (-32 to 31.999)");
}

TEST(WriteAnp3, LimitsAreCheckedWithTheReadersMessages)
{
    const AnpkKey identity;
    auto track = [&](const QByteArray& name, QList<AnpkKey> keys = {AnpkKey{}}) {
        AnpkObject o;
        o.name = name;
        o.keys = std::move(keys);
        return o;
    };
    auto package = [](const QByteArray& name, const QList<std::pair<QByteArray, QByteArray>>& clips) {
        return splitPackage(anpkFile(name, clips));
    };
    QList<AnpkObject> manyTracks;
    for (int i = 0; i < 257; ++i)
        manyTracks.append(track("b" + QByteArray::number(i)));
    AnpkKey zero;
    // The default key is the identity, so clearing w leaves a rotation of length 0.
    zero.w = 0.0f;
    AnpkKey late;
    // 1092.3 * 60 is 65538 ticks, past 65535; below, -0.01 * 60 rounds to -1, under 0.
    late.time = 1092.3f;
    AnpkKey early;
    early.time = -0.01f;
    BlockList manyClips = package("ped", {{"a", dganBody({track("b")})}});
    manyClips.blocks = QList<AssetBlock>(8193, manyClips.blocks[0]);

    // Reading takes a name that fills its 24 bytes, but writing keeps the last one for the NUL, so
    // 24 characters are refused here and the 23 of the final check pass.
    const struct {
        const char* what;
        BlockList package;
        Anp3Keys keys;
        std::string message;
    } cases[] = {
        {"no clips", BlockList{}, Anp3Keys::AsRead, "An IFP needs at least one clip"},
        {"8193 clips", manyClips, Anp3Keys::AsRead, "Invalid or truncated asset"},
        {"257 tracks", package("ped", {{"a", dganBody(manyTracks)}}), Anp3Keys::AsRead, "Unsupported ANP3 layout"},
        {"32768 keys", package("ped", {{"a", dganBody({track("b", QList<AnpkKey>(32768, identity))})}}),
         Anp3Keys::Uncompressed, "Invalid or truncated asset"},
        {"a lone zero rotation", package("ped", {{"a", dganBody({track("b", {zero})})}}), Anp3Keys::Uncompressed,
         "Invalid or truncated asset"},
        {"clip name of 24", package("ped", {{"abcdefghijklmnopqrstuvwx", dganBody({track("b")})}}), Anp3Keys::AsRead,
         "abcdefghijklmnopqrstuvwx is too long for an ANP3 name: at most 23 characters"},
        {"track name of 24", package("ped", {{"a", dganBody({track("abcdefghijklmnopqrstuvwx")})}}), Anp3Keys::AsRead,
         "abcdefghijklmnopqrstuvwx is too long for an ANP3 name: at most 23 characters"},
        {"package name of 24", package("abcdefghijklmnopqrstuvwx", {{"a", dganBody({track("b")})}}), Anp3Keys::AsRead,
         "abcdefghijklmnopqrstuvwx is too long for an ANP3 name: at most 23 characters"},
        {"time past 65535 ticks", package("ped", {{"a", dganBody({track("b", {late})})}}), Anp3Keys::Compressed,
         "a, b: key time 1092.3 s is outside packed ANP3 keys (0 to 1092.25 s)"},
        {"negative time", package("ped", {{"a", dganBody({track("b", {early})})}}), Anp3Keys::Compressed,
         "a, b: key time -0.01 s is outside packed ANP3 keys (0 to 1092.25 s)"},
        {"a clip that does not read", package("ped", {{"a", "INFO"}}), Anp3Keys::AsRead, "Invalid or truncated asset"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageOf([&] { writeAnp3(c.package, c.keys); }), c.message) << c.what;
    // At the limits themselves the package is written.
    EXPECT_NO_THROW(writeAnp3(package("abcdefghijklmnopqrstuvw", {{"a", dganBody({track("b", QList<AnpkKey>(32767, identity))})}}),
                              Anp3Keys::Compressed));
}

TEST(Anp3Compressed, TellsThePackingOfBlocksReadFromAnp3Only)
{
    const BlockList package = splitPackage(layoutFixture());
    EXPECT_EQ(anp3Compressed(package.blocks[0]), true);
    EXPECT_EQ(anp3Compressed(package.blocks[2]), false);
    // Saved as ANPK and opened again, a clip has lost its packing, which gives nullopt rather than
    // false, the answer for float keys.
    EXPECT_EQ(anp3Compressed(splitPackage(serialisePackage(package)).blocks[0]), std::nullopt);
}

} // namespace
