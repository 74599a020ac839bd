/*
 * Tests ifp list and ifp convert by comparing their text, JSON and written packages with what
 * splitPackage and readClip make of the same bytes. The packages come from the demo archives of a
 * CliFolder, or are built by the fixtures and written into it where a test needs a certain
 * packing. Converted packages are read back and compared with their source clip by clip, in order.
 * Calls that must be refused come last in a test, between two snapshots of the folder, to show
 * that they created and changed nothing.
 */
#include "tests/cli/CliTesting.h"

#include "animations/AnimationClip.h"
#include "archive/Package.h"
#include "support/IfpFixtures.h"
#include "support/U32At.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

TEST(CliIfpList, JsonGivesTheClipsOfBothLayouts)
{
    CliFolder folder;
    for (const QString& input : {QString("demo.img:demo_ped.ifp"), QString("demo-sa.img:demo_sa_ped.ifp")}) {
        const CliRun run = folder.run({"ifp", "list", input, "--json"});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QJsonObject document = QJsonDocument::fromJson(run.out.toUtf8()).object();
        // "demo.img:demo_ped.ifp" is cut at the colon: section 0 is the archive, section 1 the
        // entry. The expected values are then read straight from that entry, without the command.
        const QString archivePath = folder.file(input.section(':', 0, 0));
        const ImgArchive archive = readImgArchive(archivePath);
        const QByteArray bytes = readEntryData(archive, entryIndex(archive, input.section(':', 1)));
        const BlockList package = splitPackage(bytes);
        // The first four bytes of a package, ANPK or ANP3, are also the name the summary gives its
        // layout.
        EXPECT_EQ(document["layout"].toString(), bytes.left(4));
        EXPECT_EQ(document["name"].toString(), package.name);
        const QJsonArray clips = document["clips"].toArray();
        ASSERT_EQ(clips.size(), package.blocks.size());
        for (qsizetype i = 0; i < clips.size(); ++i) {
            // The blocks of both layouts go through the same readClip, so nothing here depends on
            // which package is being read.
            const AnimationClip clip = readClip(package.blocks[i].data);
            EXPECT_EQ(clips[i]["name"].toString(), package.blocks[i].name);
            EXPECT_EQ(clips[i]["tracks"].toInt(), clip.tracks.size());
            // JSON numbers are doubles, so the value is brought back to float before it is
            // compared with the clip's own float.
            EXPECT_FLOAT_EQ(float(clips[i]["duration"].toDouble()), clip.duration);
        }
    }
}

TEST(CliIfpConvert, WritesAnp3AsAnpkWithTheSameClips)
{
    CliFolder folder;
    // Without --to the result is ANPK; --to sa is what asks for ANP3.
    CliRun run = folder.run({"ifp", "convert", "demo-sa.img:demo_sa_ped.ifp", "-o", "ped.ifp"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QByteArray written = fileBytes(folder.file("ped.ifp"));
    EXPECT_TRUE(written.startsWith("ANPK"));
    const ImgArchive archive = readImgArchive(folder.sa);
    const BlockList source = splitPackage(readEntryData(archive, entryIndex(archive, "demo_sa_ped.ifp")));
    const BlockList result = splitPackage(written);
    EXPECT_EQ(result.name, source.name);
    ASSERT_EQ(result.blocks.size(), source.blocks.size());
    for (qsizetype i = 0; i < source.blocks.size(); ++i) {
        EXPECT_EQ(result.blocks[i].name, source.blocks[i].name);
        // The bytes can be equal although the files have different layouts, because splitPackage
        // hands out each clip as a block of the same form. No key may change on the way.
        EXPECT_EQ(result.blocks[i].data, source.blocks[i].data);
    }

    // A well-formed package without clips: the size 16 covers all that follows the first 8 bytes,
    // the INFO size 8 covers a clip count of 0 and the name "ped" with its zero. The length 24 has
    // to be given, because the data contains zero bytes and would otherwise end after the fifth
    // character.
    writeFile(folder.file("empty.ifp"), QByteArray("ANPK\x10\0\0\0INFO\x08\0\0\0\0\0\0\0ped\0", 24));
    // Taken once ped.ifp and empty.ifp exist: the first is the occupied target of the first call,
    // the second the input of the next.
    const auto before = snapshot(folder.path);
    const struct {
        QStringList call;
        QString message;
    } cases[] = {
        {{"ifp", "convert", "demo-sa.img:demo_sa_ped.ifp", "-o", "ped.ifp"}, "ped.ifp: Already exists"},
        {{"ifp", "convert", "empty.ifp", "-o", "out.ifp"}, "empty.ifp: An IFP needs at least one clip"},
        {{"ifp", "convert", "demo.img:textures.txd", "-o", "out.ifp"}, "demo.img:textures.txd: Choose an IFP"},
    };
    for (const auto& c : cases) {
        run = folder.run(c.call);
        EXPECT_EQ(run.status, 1);
        // Each message opens with the file at fault, which is the target in the first case and the
        // input in the other two.
        EXPECT_TRUE(run.err.startsWith(c.message)) << run.err.toStdString();
    }
    EXPECT_EQ(snapshot(folder.path), before);
}

// One packed and one float animation: the line and the JSON say the layout and the packing.
TEST(CliIfpList, SaysTheLayoutAndTheCompression)
{
    CliFolder folder;
    // One object with one key is enough, as the packing is to be told from the kind of the
    // animation and its keys, not from their number.
    const Anp3Object root{.name = "Root", .frameType = 3, .keys = {anp3Key3(0, 0, 0, 4096, 0)}};
    const Anp3Object floatRoot{.name = "Root", .frameType = 1, .keys = {anp3Key1(0, 0, 0, 1, 0)}};
    const Anp3Animation packed{.name = "walk", .compressed = 1, .objects = {root}};
    const Anp3Animation plain{.name = "idle", .objects = {floatRoot}};
    writeFile(folder.file("packed.ifp"), anp3File("ped", {packed, packed}));
    // "mixed" needs both kinds in one package; two packed animations, as in packed.ifp, are still
    // plain "compressed".
    writeFile(folder.file("mixed.ifp"), anp3File("ped", {packed, plain}));
    writeFile(folder.file("floats.ifp"), anp3File("ped", {plain}));
    // ANPK is expected to be reported as uncompressed, so the word is there for both layouts.
    writeFile(folder.file("anpk.ifp"), anpkFile("ped", {{"walk", dganBody({AnpkObject{.keys = {AnpkKey{}}}})}}));
    const struct {
        const char* file;
        const char* layout;
        const char* compression;
        const char* clips;
    } cases[] = {
        {"packed.ifp", "ANP3", "compressed", "2 clips"},
        {"mixed.ifp", "ANP3", "mixed", "2 clips"},
        {"floats.ifp", "ANP3", "uncompressed", "1 clip"},
        {"anpk.ifp", "ANPK", "uncompressed", "1 clip"},
    };
    for (const auto& c : cases) {
        CliRun run = folder.run({"ifp", "list", c.file});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        // For mixed.ifp this is "mixed.ifp: ANP3 package ped, 2 clips, mixed keys". The line break
        // in the pattern makes sure nothing follows on that line, and the table holds "1 clip"
        // because a single clip takes no plural.
        EXPECT_TRUE(run.out.startsWith(QString("%1: %2 package ped, %3, %4 keys\n").arg(c.file, c.layout, c.clips, c.compression)))
            << run.out.toStdString();
        run = folder.run({"ifp", "list", c.file, "--json"});
        const QJsonObject document = QJsonDocument::fromJson(run.out.toUtf8()).object();
        EXPECT_EQ(document["layout"].toString(), c.layout);
        EXPECT_EQ(document["compression"].toString(), c.compression);
    }
}

TEST(CliIfpConvert, WritesSanAndreasAnp3)
{
    CliFolder folder;
    // The demo's ANP3 entry comes back as it was over its declared length.
    CliRun run = folder.run({"ifp", "convert", "demo-sa.img:demo_sa_ped.ifp", "--to", "sa", "-o", "same.ifp"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const ImgArchive archive = readImgArchive(folder.sa);
    const QByteArray entry = readEntryData(archive, entryIndex(archive, "demo_sa_ped.ifp"));
    ASSERT_TRUE(entry.startsWith("ANP3"));
    // The number at offset 4 counts the bytes after the first 8. With 3000 there, the package is
    // 3008 bytes long, while its entry fills two sectors of 2048, or 4096 bytes. The rest is
    // padding, which a converted file does not carry.
    const QByteArray declared = entry.left(8 + qsizetype(u32At(entry, 4)));
    EXPECT_EQ(fileBytes(folder.file("same.ifp")), declared);

    // An ANPK package becomes ANP3, packed or as floats as asked, with the same clips.
    const BlockList vice = splitPackage(readEntryData(readImgArchive(folder.file("demo.img")),
                                                      entryIndex(readImgArchive(folder.file("demo.img")), "demo_ped.ifp")));
    for (const auto& [option, compression] : {std::pair{"--compressed", "compressed"}, std::pair{"--uncompressed", "uncompressed"}}) {
        // Gives sa--compressed.ifp and sa--uncompressed.ifp, so the second run does not meet the
        // file of the first. The "sa" in front also keeps the name from being read as an option.
        const QString out = QString("sa%1.ifp").arg(option);
        run = folder.run({"ifp", "convert", "demo.img:demo_ped.ifp", "--to", "sa", option, "-o", out});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith(QString("%1: ANP3 package %2, %3 clips, %4 keys").arg(out, vice.name).arg(vice.blocks.size()).arg(compression)))
            << run.out.toStdString();
        const BlockList written = splitPackage(fileBytes(folder.file(out)));
        ASSERT_EQ(written.blocks.size(), vice.blocks.size());
        for (qsizetype i = 0; i < vice.blocks.size(); ++i) {
            EXPECT_EQ(written.blocks[i].name, vice.blocks[i].name);
            // Packed keys are rounded, so their bytes cannot be expected to match the source.
            // Names, order and track counts must hold for both packings.
            EXPECT_EQ(readClip(written.blocks[i].data).tracks.size(), readClip(vice.blocks[i].data).tracks.size());
        }
    }

    // same.ifp from the first run has to be in place by now, as the last call below needs an
    // occupied target.
    const auto before = snapshot(folder.path);
    const struct {
        QStringList call;
        // 2 for a call that is wrong in itself, such as options that do not go together, and 1 for
        // a proper call that fails on the files it meets.
        int status;
        QString message;
    } cases[] = {
        {{"ifp", "convert", "demo.img:demo_ped.ifp", "--compressed", "-o", "x.ifp"}, 2, "--compressed and --uncompressed need --to sa"},
        {{"ifp", "convert", "demo.img:demo_ped.ifp", "--to", "sa", "--compressed", "--uncompressed", "-o", "x.ifp"}, 2,
         "Give --compressed or --uncompressed, not both"},
        {{"ifp", "convert", "demo.img:demo_ped.ifp", "--to", "gta3", "-o", "x.ifp"}, 2, ""},
        {{"ifp", "convert", "demo.img:demo_ped.ifp", "--to", "sa", "-o", "same.ifp"}, 1, "same.ifp: Already exists"},
    };
    for (const auto& c : cases) {
        run = folder.run(c.call);
        EXPECT_EQ(run.status, c.status) << c.call.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    EXPECT_EQ(snapshot(folder.path), before);
}

} // namespace
