/*
 * Checks that a package is split into named blocks and written back, for texture dictionaries and
 * ANPK animation packages alike. Most input is built in memory, so sound packages can be compared
 * byte for byte and damaged ones by the message of the exception they raise. A dictionary carries
 * the bytes around its blocks along as leading and trailing parts, while an animation list holds
 * just a name and its clips and has its section headers rebuilt on writing. The last test runs on
 * sample files and is skipped when they are absent.
 */
#include "support/ErrorMessage.h"
#include "archive/Package.h"

#include "archive/AssetFile.h"
#include "renderware/Require.h"
#include "support/ByteBuilder.h"
#include "support/IfpFixtures.h"
#include "support/TxdFixtures.h"
#include "support/Samples.h"

#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The default platform 8 is accepted by splitPackage, as is 9; a failure case below uses 6 to get
// a refusal.
NativeFields named(const char* name, std::uint32_t platform = 8)
{
    NativeFields f;
    f.name = name;
    f.platform = platform;
    return f;
}

TEST(SplitDictionary, KeepsLeadingBlocksAndTrailing)
{
    const QByteArray a = textureNativeChunk(named("alpha"));
    const QByteArray b = textureNativeChunk(named("beta", 9));
    const QByteArray file = dictionaryChunk({a, b}, 2, 0x1803FFFF, "plug");

    const BlockList list = splitPackage(file);
    EXPECT_TRUE(list.isDictionary());
    // The leading part is the dictionary's 12-byte header, the 12-byte header of its struct and
    // the 4-byte struct body, 28 bytes in all.
    EXPECT_EQ(list.leading, file.left(12 + 12 + 4));
    ASSERT_EQ(list.blocks.size(), 2);
    EXPECT_EQ(list.blocks[0].name, "alpha");
    EXPECT_EQ(list.blocks[0].data, a);
    EXPECT_EQ(list.blocks[1].name, "beta");
    EXPECT_EQ(list.blocks[1].data, b);
    // The trailing part is the whole closing chunk with its own header, so writing the three parts
    // one after another gives the file back.
    EXPECT_EQ(list.trailing, ByteBuilder().chunk(0x03, 0x1803FFFF, "plug").build());
    EXPECT_EQ(serialisePackage(list), file);
}

TEST(SplitDictionary, EmptyDictionaryRoundTripsAndTrailingGarbageIsDropped)
{
    const QByteArray empty = dictionaryChunk({});
    // The junk lies past the size declared in the dictionary's header, so it belongs to no part of
    // the list.
    const BlockList list = splitPackage(empty + "junk");
    EXPECT_TRUE(list.blocks.isEmpty());
    EXPECT_EQ(list.trailing, ByteBuilder().chunk(0x03, 0x1003FFFF, {}).build());
    EXPECT_EQ(serialisePackage(list), empty);
    // 28 bytes of leading part and the 12-byte header of an empty closing chunk.
    EXPECT_EQ(empty.size(), 40);
}

TEST(SplitDictionary, Failures)
{
    const QByteArray good = textureNativeChunk(named("a"));
    // A native struct that ends inside the 88-byte fixed part.
    const QByteArray cutStruct = ByteBuilder()
                                     .chunk(0x15, 0,
                                            ByteBuilder().chunk(0x01, 0,
                                                                ByteBuilder().u32(8).u32(0).fixed("x", 32).zeros(47)))
                                     .build();
    const QByteArray threeDeclaredTwoHeld = [&] {
        QByteArray d = dictionaryChunk({good, good});
        // Offset 24 follows two 12-byte headers and is the low byte of the 16-bit texture count.
        // Raising it from 2 to 3 leaves all sizes right, so the reader takes the closing chunk for
        // a third texture.
        d[24] = 3;
        return d;
    }();
    // The struct in cutStruct is 4 + 4 + 32 + 47 = 87 bytes long, one short of its fixed part.
    const struct {
        const char* name;
        QByteArray bytes;
        std::string message;
    } cases[] = {
        {"not a dictionary", ByteBuilder().chunk(0x10, 0, {}).build(), "Unexpected RenderWare chunk"},
        {"first child not a struct",
         ByteBuilder().chunk(0x16, 0, ByteBuilder().chunk(0x03, 0, ByteBuilder().u16(0).u16(0))).build(),
         "Unexpected RenderWare chunk"},
        {"struct without device id",
         ByteBuilder().chunk(0x16, 0, ByteBuilder().chunk(0x01, 0, ByteBuilder().u16(0))).build(),
         "Invalid or truncated asset"},
        {"count 3, extension in third place", threeDeclaredTwoHeld, "Unexpected RenderWare chunk"},
        {"count 3, nothing after two",
         ByteBuilder().chunk(0x16, 0, ByteBuilder().chunk(0x01, 0, ByteBuilder().u16(3).u16(0)).bytes(good).bytes(good))
             .build(),
         "Invalid or truncated asset"},
        {"console platform", dictionaryChunk({textureNativeChunk(named("ps2", 6))}),
         "Only PC D3D8/9 textures supported"},
        {"fixed part cut", dictionaryChunk({cutStruct}), "Invalid or truncated asset"},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(messageOf([&] { splitPackage(tc.bytes); }), tc.message) << tc.name;
}

// The clip count comes from infoBody and is not derived from `clips`, so a test can make the two
// disagree.
QByteArray anpk(const QByteArray& infoBody, const QList<std::pair<QByteArray, QByteArray>>& clips,
                const QByteArray& extra = {})
{
    ByteBuilder body;
    body.section("INFO", infoBody);
    for (const auto& [name, dgan] : clips)
        body.section("NAME", name).section("DGAN", dgan);
    body.bytes(extra);
    return ByteBuilder().section("ANPK", body);
}

TEST(SplitAnpk, ReadsNameAndClips)
{
    // The INFO body is a 32-bit count followed by the package name, which ends at its first zero;
    // the "xx" behind it is ignored. The second clip name has no zero and ends with its section.
    const QByteArray file = anpk(ByteBuilder().i32(2).bytes(QByteArray("ped\0xx", 6)),
                                 {{QByteArray("walk\0", 5), "WALKDATA"}, {"idl\xE9", "IDLE"}});
    const BlockList list = splitPackage(file + "after");
    EXPECT_FALSE(list.isDictionary());
    EXPECT_EQ(list.name, "ped");
    ASSERT_EQ(list.blocks.size(), 2);
    EXPECT_EQ(list.blocks[0].name, "walk");
    EXPECT_EQ(list.blocks[0].data, QByteArray("WALKDATA"));
    // Names are read as Latin-1, so the single byte 0xE9 becomes é.
    EXPECT_EQ(list.blocks[1].name, QString::fromUtf8("idlé"));
    EXPECT_EQ(list.blocks[1].data, QByteArray("IDLE"));
    EXPECT_TRUE(list.leading.isEmpty());
    // The bytes appended after the ANPK section are dropped, not kept as a trailing part.
    EXPECT_TRUE(list.trailing.isEmpty());
}

TEST(SplitPackage, BlocksOutliveTheBytesTheyWereSplitFrom)
{
    const QByteArray native = textureNativeChunk(named("alpha"));
    const QByteArray dictionary = dictionaryChunk({native}, 2, 0x1803FFFF, "plug");
    const QByteArray clips = anpk(ByteBuilder().i32(1).bytes(QByteArray("ped\0", 4)), {{QByteArray("walk\0", 5), "WALKDATA"}});
    for (const QByteArray& file : {dictionary, clips}) {
        // Copies the bytes, so `source` is the sole owner of its buffer. If it shared data with
        // `file`, fill would detach first and leave the old bytes alone, and a block that is a
        // view of them would go unnoticed.
        QByteArray source(file.constData(), file.size());
        const BlockList list = splitPackage(source);
        // Overwritten in place: a block that is a view of it would change too.
        source.fill('z');
        ASSERT_EQ(list.blocks.size(), 1);
        EXPECT_EQ(list.blocks[0].data, file == dictionary ? native : QByteArray("WALKDATA"));
        EXPECT_EQ(serialisePackage(list), file);
    }
}

TEST(SplitAnpk, Failures)
{
    const auto info = [](std::int32_t count) { return ByteBuilder().i32(count).ascii("p").u8(0).build(); };
    // A count below the number of clips leaves sections over and has a message of its own. A count
    // above it runs off the end and is reported like a cut file.
    const struct {
        const char* name;
        QByteArray bytes;
        std::string message;
    } cases[] = {
        {"count 2, three clips", anpk(info(2), {{"a", "1"}, {"b", "2"}, {"c", "3"}}), "Unexpected data after IFP clips"},
        {"count 3, two clips", anpk(info(3), {{"a", "1"}, {"b", "2"}}), "Invalid or truncated asset"},
        {"count 65536", anpk(info(65536), {}), "Invalid or truncated asset"},
        {"negative count", anpk(info(-1), {}), "Invalid or truncated asset"},
        {"first section past the end", ByteBuilder().ascii("ANPK").u32(100).zeros(8).build(),
         "Invalid or truncated asset"},
        {"missing INFO", ByteBuilder().section("ANPK", ByteBuilder().section("NAME", "a")).build(), "Expected INFO"},
        {"DGAN missing", ByteBuilder().section("ANPK", ByteBuilder().section("INFO", info(1)).section("NAME", "a"))
                             .build(),
         "Invalid or truncated asset"},
        {"CPAN in DGAN place",
         ByteBuilder().section("ANPK", ByteBuilder().section("INFO", info(1)).section("NAME", "a").section("CPAN", "x"))
             .build(),
         "Expected DGAN"},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(messageOf([&] { splitPackage(tc.bytes); }), tc.message) << tc.name;
}

TEST(SerialiseAnpk, LaysOutThe148ByteOneClipPackage)
{
    BlockList list;
    list.name = "ped";
    list.blocks.append(AssetBlock{"idle", QByteArray(100, 'd')});
    const QByteArray file = serialisePackage(list);
    // The outer size of 140 leaves out its own 8-byte header: INFO takes 8 + 8, NAME 8 + 5 + 3 and
    // DGAN 8 + 100. The length of NAME covers the text and its zero but not the three padding
    // bytes, which the outer size does include.
    const QByteArray expected =
        ByteBuilder()
            .ascii("ANPK")
            .u32(140)
            .ascii("INFO")
            .u32(8)
            .i32(1)
            .ascii("ped")
            .u8(0)
            .ascii("NAME")
            .u32(5)
            .ascii("idle")
            .u8(0)
            .zeros(3)
            .ascii("DGAN")
            .u32(100)
            .bytes(QByteArray(100, 'd'))
            .build();
    EXPECT_EQ(file.size(), 148);
    EXPECT_EQ(file, expected);

    // Reading back has to step over the padding after NAME to find DGAN, and must not make it part
    // of the name.
    const BlockList back = splitPackage(file);
    EXPECT_EQ(back.name, "ped");
    ASSERT_EQ(back.blocks.size(), 1);
    EXPECT_EQ(back.blocks[0].name, "idle");
    EXPECT_EQ(back.blocks[0].data, list.blocks[0].data);
}

TEST(SerialiseAnpk, RefusesEmptyAndOversizedLists)
{
    BlockList empty;
    EXPECT_EQ(messageOf([&] { serialisePackage(empty); }), "An IFP needs at least one clip");
    // A package whose INFO declares no clips ends in the same refusal as a list that was never
    // filled.
    EXPECT_EQ(messageOf([&] { serialisePackage(splitPackage(anpk(ByteBuilder().i32(0).u8(0), {}))); }),
              "An IFP needs at least one clip");

    BlockList huge;
    // One more than a 16-bit count can hold, which is the width of the dictionary's field. The
    // ANPK count is 32 bits wide, yet a list of this length is refused there too.
    huge.blocks.resize(65536);
    EXPECT_EQ(messageOf([&] { serialisePackage(huge); }), "Too many entries");
    // The first 28 bytes of an empty dictionary serve as leading part and turn the same list into
    // a dictionary, so the second check covers the other format.
    huge.leading = dictionaryChunk({}).left(28);
    EXPECT_EQ(messageOf([&] { serialisePackage(huge); }), "Too many entries");
}

// Clip bodies are written as read, whatever their ANIM bodies hold: 40 bytes, a bone id, or the
// GTA III layout's child and sibling links.
TEST(SerialiseAnpk, KeepsEveryAnimBodyAsRead)
{
    AnpkObject plain{.name = "Root", .keys = {AnpkKey{}}};
    AnpkObject withId{.name = "Pelvis", .boneId = 1, .keys = {AnpkKey{}}};
    AnpkObject linked{.name = "Swaist", .keyTag = "KRT0", .keys = {AnpkKey{}}};
    linked.links = std::pair(2, -1);
    // The first clip mixes the three kinds of ANIM body and the second holds a linked one alone,
    // so a writer that rebuilt them in a single layout would change the bytes.
    const QByteArray file = anpkFile("ped", {{"walk_civi", dganBody({plain, withId, linked})}, {"idle", dganBody({linked})}});
    EXPECT_EQ(serialisePackage(splitPackage(file)), file);
}

TEST(RenameBlock, WritesTheNativeNameFieldCutTo32)
{
    BlockList list = splitPackage(dictionaryChunk({textureNativeChunk(named("old"))}));
    // The literal is split after \xE9 because a hex escape takes in all hex digits that follow,
    // and the digits and "abc" would become part of it. The parts add up to 26 + 1 + 13 = 40
    // characters.
    const QString longName = QString::fromLatin1("ABCDEFGHIJKLMNOPQRSTUVWXYZ\xE9" "0123456789abc");
    ASSERT_EQ(longName.size(), 40);
    renameBlock(list, 0, longName);
    EXPECT_EQ(list.blocks[0].name, longName);
    // The name field starts at 32, after two 12-byte chunk headers and two 32-bit values. A name
    // of 32 or more characters fills it without a closing zero. The list keeps all 40 characters,
    // but reading the written file gives back 32.
    EXPECT_EQ(list.blocks[0].data.mid(32, 32), longName.toLatin1().left(32));
    EXPECT_EQ(splitPackage(serialisePackage(list)).blocks[0].name, longName.left(32));

    renameBlock(list, 0, "ab");
    // The whole field is rewritten, so zeros replace what the longer name left behind.
    EXPECT_EQ(list.blocks[0].data.mid(32, 32), QByteArray("ab") + QByteArray(30, '\0'));

    BlockList clips;
    clips.blocks.append(AssetBlock{"walk", "DATA"});
    renameBlock(clips, 0, "run");
    // A clip's name is not part of its data: renaming leaves the bytes alone, and the new name
    // goes into the NAME section on writing.
    EXPECT_EQ(clips.blocks[0].data, QByteArray("DATA"));
    EXPECT_EQ(splitPackage(serialisePackage(clips)).blocks[0].name, "run");
}

TEST(SplitPackage, RealDictionariesRoundTrip)
{
    const QString dir = QStringLiteral(KLVN_SAMPLES_DIR);
    const struct {
        const char* file;
        int textures;
    } samples[] = {{"revcgf_generic.txd", 35}, {"rwparserng_dxtDecoding.txd", 3}, {"ucl_particle.txd", 101},
                   {"ics_player3.txd", 1}};
    for (const auto& sample : samples) {
        const QString path = dir + "/" + sample.file;
        // GTEST_SKIP returns from the test, so the first absent sample also ends the loop for
        // those after it.
        if (!QFile::exists(path))
            GTEST_SKIP() << samplesAbsent();
        const QByteArray bytes = readAssetFile(path);
        const BlockList list = splitPackage(bytes);
        EXPECT_EQ(list.blocks.size(), sample.textures) << sample.file;
        const QByteArray again = serialisePackage(list);
        // Splitting drops whatever follows the dictionary chunk, so the result is compared with an
        // equally long start of the file.
        EXPECT_EQ(again, bytes.left(again.size())) << sample.file;
    }
}

} // namespace
