/*
 * Checks what becomes of files on disk when a command could overwrite, half write or lose them:
 * outputs that are also inputs, conversions in place, extractions that fail midway and saves that
 * were cut off. Tests set up the awkward state by hand with hard links, file modes, a handmade
 * archive or leftover save folders, then run the real program and compare bytes before and after.
 * The last test instead holds the JSON listing against a document built from the same archive
 * through readImgArchive.
 */
#include "tests/cli/CliTesting.h"

#include "archive/AssetFile.h"
#include "archive/ImgArchive.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A command whose output would land on a file it reads: refused with --force too, and
// nothing anywhere changes.
TEST(CliFilesRead, NoOutputEverReplacesAFileTheCommandReads)
{
    struct Case {
        const char* what;
        QStringList arguments;
        QString output; // the file named in the message
        // Left empty when the demo files suffice. It runs before the snapshot, so what it creates
        // belongs to the starting state.
        std::function<void(const CliFolder&)> prepare = {};
    };
    // Comparing names would not catch these. Where case counts, demo.IMG is a free name, yet its
    // index would be demo.dir, half of the input; a hard link is the input's own file under an
    // unrelated name.
    const QList<Case> cases = {
        {"convert to the other spelling of the name, whose .dir is the input's",
         {"img", "convert", "demo.img", "--to", "vc", "-o", "demo.IMG", "--force"}, "demo.dir"},
        {"convert onto the input's .dir", {"img", "convert", "demo.img", "--to", "sa", "-o", "demo.dir", "--force"},
         "demo.dir"},
        {"convert onto a hard link of the input", {"img", "convert", "demo-sa.img", "--to", "vc", "-o", "link.img", "--force"},
         "link.img",
         [](const CliFolder& f) { ASSERT_EQ(::link(qPrintable(f.sa), qPrintable(f.file("link.img"))), 0); }},
        {"extract an entry named like its archive into the archive's folder",
         {"img", "extract", "demo-sa.img", "-o", ".", "--force"}, "./demo-sa.img",
         [](const CliFolder& f) {
             // The source sits in other/ because the archive itself already holds the name
             // demo-sa.img in the main folder; the entry is stored without that folder.
             writeFile(f.file("other/demo-sa.img"), "an entry named like the archive");
             ASSERT_EQ(f.run({"img", "add", "demo-sa.img", "other/demo-sa.img"}).status, 0);
         }},
        {"export a texture onto a hard link of the archive it comes from",
         {"txd", "export", "demo.img:textures.txd", "-o", "png", "--force"}, "png/dxt1.png",
         [](const CliFolder& f) {
             QDir().mkpath(f.file("png"));
             ASSERT_EQ(::link(qPrintable(f.vc), qPrintable(f.file("png/dxt1.png"))), 0);
         }},
        {"convert an entry's package onto its archive",
         {"ifp", "convert", "demo.img:demo_ped.ifp", "-o", "demo.img", "--force"}, "demo.img"},
        {"convert a dictionary into its own folder", {"txd", "convert", "textures.txd", "--to", "sa", "-o", ".", "--force"},
         "./textures.txd",
         [](const CliFolder& f) { ASSERT_EQ(f.run({"img", "extract", "demo.img", "textures.txd", "-o", "."}).status, 0); }},
    };
    for (const Case& c : cases) {
        CliFolder folder;
        if (c.prepare)
            c.prepare(folder);
        const auto before = snapshot(folder.path);
        const CliRun run = folder.run(c.arguments);
        EXPECT_EQ(run.status, 1) << c.what;
        // The message may give the output as typed or with the folder's path in front; both are
        // accepted.
        EXPECT_TRUE(run.err.startsWith(c.output + ": Is the same file as ")
                    || run.err.startsWith(folder.file(c.output) + ": Is the same file as "))
            << c.what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("which this command reads")) << c.what;
        EXPECT_EQ(snapshot(folder.path), before) << c.what;
    }
}

// As archive saves do, a dictionary or package converted in place keeps its mode and owner,
// and one without any write permission is left alone, even for root.
TEST(CliInPlace, ConversionsKeepModeAndOwnerAndLeaveReadOnlyFiles)
{
    CliFolder folder;
    ASSERT_EQ(folder.run({"img", "extract", "demo.img", "textures.txd", "-o", "."}).status, 0);
    ASSERT_EQ(folder.run({"img", "extract", "demo-sa.img", "demo_sa_ped.ifp", "-o", "."}).status, 0);
    // Giving a file to another owner takes root, so the ownership checks are skipped for other
    // users.
    const bool canChown = geteuid() == 0;
    // The two commands reach the same situation differently: txd has --in-place, while ifp names
    // its own input as the output and needs --force.
    const QList<std::pair<QString, QStringList>> conversions = {
        {"textures.txd", {"txd", "convert", "textures.txd", "--to", "sa", "--in-place"}},
        {"demo_sa_ped.ifp", {"ifp", "convert", "demo_sa_ped.ifp", "-o", "demo_sa_ped.ifp", "--force"}},
    };
    for (const auto& [file, arguments] : conversions) {
        const QByteArray path = QFile::encodeName(folder.file(file));
        ASSERT_EQ(::chmod(path.constData(), 0640), 0);
        if (canChown)
            ASSERT_EQ(::chown(path.constData(), 1234, 4321), 0);
        const QByteArray before = fileBytes(folder.file(file));
        CliRun run = folder.run(arguments);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        // The bytes must differ, otherwise a command that did nothing would pass the mode and
        // owner checks.
        EXPECT_NE(fileBytes(folder.file(file)), before) << file.toStdString();
        struct stat info;
        ASSERT_EQ(::stat(path.constData(), &info), 0);
        // The mask drops the file type bits: 0100640 & 07777 is 0640.
        EXPECT_EQ(info.st_mode & 07777, 0640u) << file.toStdString();
        if (canChown)
            EXPECT_EQ(std::pair(info.st_uid, info.st_gid), std::pair(uid_t(1234), gid_t(4321))) << file.toStdString();

        // The system alone would not stop this: root may write regardless of the mode, and a
        // rename over the file asks for write access to the folder only. The refusal has to come
        // from the mode itself.
        ASSERT_EQ(::chmod(path.constData(), 0444), 0);
        const QByteArray converted = fileBytes(folder.file(file));
        run = folder.run(arguments);
        EXPECT_EQ(run.status, 1) << file.toStdString();
        EXPECT_EQ(fileBytes(folder.file(file)), converted);
        ASSERT_EQ(::stat(path.constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0444u);
    }
}

// An extraction either writes every file or none: files are written into a staging folder and
// moved in only when all are there.
TEST(CliImgExtract, AFailureLeavesNoPartOfTheSet)
{
    CliFolder folder;
    // One target is a folder: --force never replaces it, and nothing else is written first.
    QDir().mkpath(folder.file("out/numbers.dat"));
    writeFile(folder.file("out/readme.txt"), "mine");
    // snapshot records files only, so the empty numbers.dat folder adds no key and before holds
    // just readme.txt.
    const auto before = snapshot(folder.file("out"));
    CliRun run = folder.run({"img", "extract", "demo.img", "-o", "out", "--force"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("numbers.dat: Not a file")) << run.err.toStdString();
    EXPECT_EQ(snapshot(folder.file("out")), before);

    // An entry that cannot be read, after one that can: the first never appears.
    const qint64 hugeSectors = MaxAssetBytes / SectorBytes + 1;
    QByteArray dir;
    // Appends one 32-byte directory record: offset and length as 4-byte numbers, both in sectors,
    // then the name padded with zeros to 24 bytes.
    const auto record = [&](quint32 offset, quint32 sectors, const QByteArray& name) {
        dir += QByteArray(reinterpret_cast<const char*>(&offset), 4) + QByteArray(reinterpret_cast<const char*>(&sectors), 4)
            + name.leftJustified(24, '\0');
    };
    // The readable entry comes first, so the failure strikes after one file could already have
    // been written.
    record(0, 1, "first.txt");
    record(1, quint32(hugeSectors), "huge.bin");
    writeFile(folder.file("big.dir"), dir);
    QFile img(folder.file("big.img"));
    ASSERT_TRUE(img.open(QIODevice::WriteOnly));
    img.write(QByteArray(SectorBytes, 'f'));
    // Extends the file to exactly where huge.bin ends, 1 + hugeSectors sectors, without writing
    // that data. The record therefore lies within the archive, and its size is what gets it
    // refused, not a truncated file.
    ASSERT_TRUE(img.resize((1 + hugeSectors) * SectorBytes));
    img.close();
    run = folder.run({"img", "extract", "big.img", "-o", "fresh"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("Cannot access huge.bin")) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.file("fresh"))) << "a folder made for the set goes with it";
    // Same failure with a folder that already existed: it must stay, with its contents as they
    // were.
    run = folder.run({"img", "extract", "big.img", "-o", "out", "--force"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(snapshot(folder.file("out")), before);

    // A whole set moves in, replacing what --force allows and leaving no staging folder.
    QDir(folder.file("out/numbers.dat")).removeRecursively();
    run = folder.run({"img", "extract", "demo.img", "-o", "out", "--force"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const ImgArchive archive = readImgArchive(folder.vc);
    // Hidden names are counted too, so a staging folder left behind would make the number too
    // high.
    EXPECT_EQ(QDir(folder.file("out")).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).size(),
              archive.entries.size());
    EXPECT_EQ(fileBytes(folder.file("out/readme.txt")), readEntryData(archive, entryIndex(archive, "readme.txt")));
}

// What a save of the archive killed between its renames leaves, and the folder of a save
// killed while its folder was being removed.
void interruptedSaves(const CliFolder& folder)
{
    // The .target file ties the folder to the archive it was saving. Renaming demo-sa.img to
    // original.img then leaves nothing under the archive's own name, and new.img stands for the
    // unfinished replacement.
    writeFile(folder.file("KLVN-save-kept01/.target"), "demo-sa.img");
    ASSERT_TRUE(QFile::rename(folder.sa, folder.file("KLVN-save-kept01/original.img")));
    writeFile(folder.file("KLVN-save-kept01/new.img"), "half");
    // No .target here, so nothing links this folder to an archive. Its 3000 bytes are reported as
    // 3000 / 1024 = 2.93 KiB.
    writeFile(folder.file("KLVN-save-gone01/original.img"), QByteArray(3000, 'o'));
}

TEST(CliImgRecover, PutsBackWhatAnInterruptedSaveKeptAndSaysSo)
{
    CliFolder folder;
    // Read before interruptedSaves moves the archive away, to compare with what recovery puts
    // back.
    const QByteArray archive = fileBytes(folder.sa);
    interruptedSaves(folder);

    CliRun run = folder.run({"img", "list", "demo-sa.img"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("\nAn interrupted save kept its previous version in " + folder.file("KLVN-save-kept01")
                                 + "; kelvane img recover demo-sa.img puts it back."))
        << run.err.toStdString();

    // Folders nothing needs are reported, with their sizes, by every command that opens the archive.
    run = folder.run({"img", "list", "demo.img", "--json"});
    ASSERT_EQ(run.status, 0);
    // The notice goes to stderr, so stdout still parses as one JSON document.
    EXPECT_TRUE(QJsonDocument::fromJson(run.out.toUtf8()).isObject());
    EXPECT_TRUE(run.err.contains("demo.img: " + folder.file("KLVN-save-gone01") + " (2.93 KiB) was left by an "
                                 "interrupted save and is not needed; remove it to free the space"))
        << run.err.toStdString();

    run = folder.run({"img", "recover", "demo-sa.img"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "demo-sa.img: restored from " + folder.file("KLVN-save-kept01") + "\n");
    EXPECT_EQ(fileBytes(folder.sa), archive);
    EXPECT_FALSE(QFileInfo::exists(folder.file("KLVN-save-kept01")));
    // Recovery removes only the folder it restored from; the other one is left for the user to
    // delete.
    EXPECT_TRUE(QFileInfo::exists(folder.file("KLVN-save-gone01")));

    // With kept01 used up there is nothing to restore: the original.img in gone01 must not be
    // taken for this archive's.
    run = folder.run({"img", "recover", "demo-sa.img"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith("demo-sa.img: No interrupted save kept a previous version to put back"))
        << run.err.toStdString();
    EXPECT_EQ(fileBytes(folder.sa), archive);
}

// Written entry by entry, the listing is still the very document Qt would write for it.
TEST(CliImgList, JsonIsTheDocumentQtWouldWrite)
{
    CliFolder folder;
    // An archive with an entry count of 0, for the empty list. The length 8 is given because the
    // literal contains zero bytes, at which a plain C string would end.
    writeFile(folder.file("empty.img"), QByteArray("VER2\0\0\0\0", 8));
    for (const QString& name : {QString("demo.img"), QString("demo-sa.img"), QString("empty.img")}) {
        const ImgArchive archive = readImgArchive(folder.file(name));
        QJsonArray entries;
        for (const ImgEntry& entry : archive.entries)
            entries.append(QJsonObject{{"name", entry.name}, {"size", double(entry.size)}, {"offset", double(entry.offset)}});
        // QJsonObject sorts its keys, so the expected text has archive, entries, layout, and
        // offset before size within an entry, whatever the order here. The program's output must
        // follow that order and Qt's indentation to the byte.
        const QJsonObject document{{"archive", name},
                                   {"layout", archive.kind == ArchiveKind::ImgVer2 ? "sa" : "vc"},
                                   {"entries", entries}};
        const CliRun run = folder.run({"img", "list", name, "--json"});
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.out.toUtf8(), QJsonDocument(document).toJson(QJsonDocument::Indented)) << name.toStdString();
    }
}

} // namespace
