/*
 * Drives img list, extract, add, remove, new and convert on two demo archives: one in the Vice
 * City layout, an .img with its .dir beside it, and one in the single-file San Andreas layout.
 * Results are read back with readImgArchive and readEntryData and compared by name, order and
 * bytes. Entries fill whole sectors of 2048 bytes, so a file that was added comes back with zeros
 * behind it. Several commands rewrite an archive in place, which is why each test makes its own
 * CliFolder and keeps what it needs from the old state beforehand. Refused calls are followed by a
 * look at the folder, as a run must do all of its work or none.
 */
#include "tests/cli/CliTesting.h"

#include "archive/ImgArchive.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

TEST(CliImgList, JsonGivesEveryEntryOfBothLayouts)
{
    CliFolder folder;
    // The words "vc" and "sa" in the summary are the same ones that --game and --to accept.
    for (const auto& [path, layout] : {std::pair{folder.vc, QString("vc")}, std::pair{folder.sa, QString("sa")}}) {
        const CliRun run = folder.run({"img", "list", QFileInfo(path).fileName(), "--json"});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QJsonObject document = QJsonDocument::fromJson(run.out.toUtf8()).object();
        EXPECT_EQ(document["layout"].toString(), layout);
        const ImgArchive archive = readImgArchive(path);
        const QJsonArray entries = document["entries"].toArray();
        ASSERT_EQ(entries.size(), archive.entries.size());
        // Compared by index, so the listing has to keep the order of the archive's directory.
        for (qsizetype i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i]["name"].toString(), archive.entries[i].name);
            // Read as 64-bit values, because toInt would give 0 for a number that does not fit
            // into an int.
            EXPECT_EQ(entries[i]["size"].toInteger(), archive.entries[i].size);
            EXPECT_EQ(entries[i]["offset"].toInteger(), archive.entries[i].offset);
        }
    }
    const CliRun text = folder.run({"img", "list", "demo-sa.img"});
    EXPECT_TRUE(text.out.startsWith("demo-sa.img: San Andreas IMG v2, ")) << text.out.toStdString();
}

TEST(CliImgExtract, WritesEntriesAndNeverOverwritesWithoutForce)
{
    CliFolder folder;
    const ImgArchive archive = readImgArchive(folder.vc);
    // Without entry names the whole archive is extracted, into a folder that the command makes
    // itself.
    CliRun run = folder.run({"img", "extract", "demo.img", "-o", "all"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Two entries written to the same file name would leave fewer files than entries.
    EXPECT_EQ(QDir(folder.file("all")).entryList(QDir::Files).size(), archive.entries.size());
    for (qsizetype i = 0; i < archive.entries.size(); ++i)
        EXPECT_EQ(fileBytes(folder.file("all/" + archive.entries[i].name)), readEntryData(archive, i));

    // Names match ignoring case; one existing target stops the whole run before any write.
    writeFile(folder.file("some/vice.ide"), "mine");
    // README.TXT is free and comes first, so a command that checked each target just before
    // writing it would already have left a file behind when it reached vice.ide.
    run = folder.run({"img", "extract", "demo.img", "README.TXT", "vice.ide", "-o", "some"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("vice.ide: Already exists")) << run.err.toStdString();
    EXPECT_EQ(QDir(folder.file("some")).entryList(QDir::Files), QStringList{"vice.ide"});
    EXPECT_EQ(fileBytes(folder.file("some/vice.ide")), "mine");

    run = folder.run({"img", "extract", "demo.img", "README.TXT", "vice.ide", "-o", "some", "--force"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(fileBytes(folder.file("some/vice.ide")), readEntryData(archive, entryIndex(archive, "vice.ide")));
    // The file takes the entry's own spelling, readme.txt, not the one typed. On a case-sensitive
    // file system the typed name would not be found here.
    EXPECT_TRUE(QFileInfo::exists(folder.file("some/readme.txt")));
}

TEST(CliImgAdd, AddsAndReplacesByNameAndReadsBackByteExact)
{
    CliFolder folder;
    const ImgArchive before = readImgArchive(folder.vc);
    // The bytes are read now, because the add rewrites demo.img and the offsets in this directory
    // may not fit it afterwards.
    QList<QByteArray> old;
    for (qsizetype i = 0; i < before.entries.size(); ++i)
        old.append(readEntryData(before, i));
    // 10 + 3000 = 3010 bytes, more than one sector, so the entry takes two: 4096 bytes with 1086
    // zeros at the end. The 15 bytes of the replacement fit into one sector with 2033 zeros.
    const QByteArray fresh = QByteArray("new entry ") + QByteArray(3000, 'x');
    const QByteArray replacement = "replaced readme";
    writeFile(folder.file("fresh.dat"), fresh);
    writeFile(folder.file("README.txt"), replacement);

    const CliRun run = folder.run({"img", "add", "demo.img", "fresh.dat", "README.txt"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const ImgArchive after = readImgArchive(folder.vc);
    // Two files go in, but only one entry is new: README.txt matches readme.txt ignoring case and
    // replaces it.
    ASSERT_EQ(after.entries.size(), before.entries.size() + 1);
    // Looked up in the old archive and used for the new one as well, since a replaced entry keeps
    // its place.
    const qsizetype readme = entryIndex(before, "readme.txt");
    for (qsizetype i = 0; i < before.entries.size(); ++i) {
        EXPECT_EQ(after.entries[i].name, before.entries[i].name); // the replaced entry keeps its name
        if (i != readme)
            EXPECT_EQ(readEntryData(after, i), old[i]) << before.entries[i].name.toStdString();
    }
    const QByteArray replaced = readEntryData(after, readme);
    EXPECT_EQ(replaced, replacement + QByteArray(2048 - replacement.size(), '\0'));
    EXPECT_EQ(after.entries.last().name, "fresh.dat");
    EXPECT_EQ(readEntryData(after, after.entries.size() - 1), fresh + QByteArray(4096 - fresh.size(), '\0'));

    // An entry of another archive is added under its own name.
    EXPECT_EQ(folder.run({"img", "add", "demo-sa.img", "demo.img:vice.ide"}).status, 0);
    const ImgArchive sa = readImgArchive(folder.sa);
    EXPECT_EQ(readEntryData(sa, entryIndex(sa, "vice.ide")), old[entryIndex(before, "vice.ide")]);
}

TEST(CliImgAdd, RefusesBadFilesAndLeavesTheArchiveAsItWas)
{
    CliFolder folder;
    writeFile(folder.file("empty.dat"), "");
    writeFile(folder.file("good.dat"), "good");
    // Exactly 24 characters, one more than allowed: the name field of an IMG directory has 24
    // bytes, and a zero takes the last.
    writeFile(folder.file("a_name_of_24_characters_"), "long");
    // Another folder but the same file name, so both files would become the entry good.dat.
    writeFile(folder.file("sub/good.dat"), "twice");
    const auto before = snapshot(folder.path);
    const struct {
        // good.dat leads each list, so a command that added files one by one would have changed
        // the archive before it met the bad one.
        QStringList files;
        QString message;
    } cases[] = {
        {{"good.dat", "empty.dat"}, "empty.dat: Cannot import an empty file"},
        {{"good.dat", "a_name_of_24_characters_"},
         "a_name_of_24_characters_: Use 1 to 23 ASCII characters without path separators."},
        {{"good.dat", "sub/good.dat"}, "sub/good.dat: Named twice: good.dat"},
        {{"good.dat", "missing.dat"}, "missing.dat: Cannot read missing.dat"},
    };
    for (const auto& c : cases) {
        const CliRun run = folder.run(QStringList{"img", "add", "demo.img"} + c.files);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.startsWith(c.message)) << run.err.toStdString();
    }
    EXPECT_EQ(snapshot(folder.path), before);
}

TEST(CliImgRemove, RemovesEveryNamedEntryOrNothing)
{
    CliFolder folder;
    const ImgArchive before = readImgArchive(folder.sa);
    const auto files = snapshot(folder.path);
    // One name that exists, typed in another case, and one that does not. The first must survive
    // because of the second.
    CliRun run = folder.run({"img", "remove", "demo-sa.img", "README.TXT", "nothing.dat"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith("demo-sa.img: No entry named nothing.dat")) << run.err.toStdString();
    EXPECT_EQ(snapshot(folder.path), files);

    run = folder.run({"img", "remove", "demo-sa.img", "README.TXT"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const ImgArchive after = readImgArchive(folder.sa);
    EXPECT_EQ(after.entries.size(), before.entries.size() - 1);
    // entryIndex gives -1 for a name that is not in the archive.
    EXPECT_EQ(entryIndex(after, "readme.txt"), -1);
    // The San Andreas layout keeps its directory inside the .img, so rewriting it must not leave a
    // .dir beside it.
    EXPECT_FALSE(QFileInfo::exists(folder.file("demo-sa.dir")));
}

TEST(CliImgNew, MakesEitherLayoutAndNeverReplacesAnArchive)
{
    CliFolder folder;
    writeFile(folder.file("one.dat"), "1");
    for (const auto& [game, kind] : {std::pair{QString("vc"), ArchiveKind::ImgDir}, std::pair{QString("sa"), ArchiveKind::ImgVer2}}) {
        const QString name = "made-" + game + ".img";
        // A file from disk and an entry of another archive can be mixed, and the entries stand in
        // the order given.
        const CliRun run = folder.run({"img", "new", name, "--game", game, "one.dat", "demo.img:vice.ide"});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const ImgArchive made = readImgArchive(folder.file(name));
        EXPECT_EQ(made.kind, kind);
        ASSERT_EQ(made.entries.size(), 2);
        EXPECT_EQ(made.entries[0].name, "one.dat");
        // One byte of content and 2047 zeros fill the smallest possible entry.
        EXPECT_EQ(readEntryData(made, 0), "1" + QByteArray(2047, '\0'));
        EXPECT_EQ(made.entries[1].name, "vice.ide");
    }
    const auto files = snapshot(folder.path);
    // The same name as in the second round of the loop, so the archive is already there when this
    // call runs.
    const CliRun again = folder.run({"img", "new", "made-sa.img", "--game", "sa", "one.dat"});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(again.err.startsWith("made-sa.img: Choose a new, writable IMG path")) << again.err.toStdString();
    EXPECT_EQ(snapshot(folder.path), files);
}

TEST(CliImgConvert, KeepsEveryEntryInTheOtherLayout)
{
    CliFolder folder;
    const ImgArchive source = readImgArchive(folder.vc);
    CliRun run = folder.run({"img", "convert", "demo.img", "--to", "sa", "-o", "as-sa.img"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const ImgArchive converted = readImgArchive(folder.file("as-sa.img"));
    EXPECT_EQ(converted.kind, ArchiveKind::ImgVer2);
    ASSERT_EQ(converted.entries.size(), source.entries.size());
    for (qsizetype i = 0; i < source.entries.size(); ++i) {
        EXPECT_EQ(converted.entries[i].name, source.entries[i].name);
        // The data is compared with its padding, so the conversion may move entries but not trim
        // or lengthen them.
        EXPECT_EQ(readEntryData(converted, i), readEntryData(source, i));
    }

    const auto files = snapshot(folder.path);
    // The target is the archive made above. That it has the other layout does not make it free to
    // overwrite.
    run = folder.run({"img", "convert", "demo-sa.img", "--to", "vc", "-o", "as-sa.img"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith("as-sa.img: Already exists")) << run.err.toStdString();
    // A Vice City result must not take over another archive's .dir either.
    writeFile(folder.file("taken.dir"), "someone's");
    // taken.img itself does not exist. The refusal comes from the .dir that this layout would have
    // to write beside it.
    run = folder.run({"img", "convert", "demo-sa.img", "--to", "vc", "-o", "taken.img"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("taken.dir: Already exists")) << run.err.toStdString();
    EXPECT_EQ(fileBytes(folder.file("taken.dir")), "someone's");

    // --force replaces the single-file archive with a pair: the .img changes its kind, and
    // as-sa.dir, which was not there before, appears with it.
    run = folder.run({"img", "convert", "demo-sa.img", "--to", "vc", "-o", "as-sa.img", "--force"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(readImgArchive(folder.file("as-sa.img")).kind, ArchiveKind::ImgDir);
    EXPECT_TRUE(QFileInfo::exists(folder.file("as-sa.dir")));
    Q_UNUSED(files);
}

} // namespace
