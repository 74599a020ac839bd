/*
 * Opens archives in both layouts, a VER2 file with its own directory and an .img with a companion
 * .dir, and checks the entry list, the bytes read later and the message for each kind of broken
 * input. Opening fills in offsets and sizes only; readEntryData then fetches an entry through the
 * device the archive keeps open, or from memory if the entry carries data. The fixtures are built
 * byte by byte, with positions and lengths in sectors of 2048 bytes, and the expected numbers
 * follow from that.
 */
#include "support/ReadCounter.h"
#include "archive/ImgArchive.h"
#include "archive/AssetFile.h"
#include "renderware/Require.h"

#include "ImgTesting.h"
#include "support/ByteBuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
using namespace imgtest;

// Seed 1 gives 1, 8, 15 and so on, wrapping at 256. Different seeds keep the entries apart, so
// reading from another entry's place gives the wrong bytes.
QByteArray pattern(int size, char seed)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char(seed + i * 7);
    return out;
}

TEST(CompanionDirPath, KeepsTheCompleteBaseNameInTheAbsoluteFolder)
{
    EXPECT_EQ(companionDirPath("/m/models.img"), "/m/models.dir");
    // Only the last suffix is replaced; cutting at the first dot would give "a.dir".
    EXPECT_EQ(companionDirPath("/m/a.b.img"), "/m/a.b.dir");
    // The new suffix is lower case even if the archive's own is not, which matters on file systems
    // that tell case apart.
    EXPECT_EQ(companionDirPath("/m/GTA3.IMG"), "/m/GTA3.dir");
    EXPECT_EQ(companionDirPath("rel/x.img"), QDir::currentPath() + "/rel/x.dir");
}

TEST(ReadImgArchive, ViceCityEntriesFromTheCompanionDir)
{
    QTemporaryDir dir;
    // The first entry sits at sector 0, which is valid without a header; the last one
    // ends exactly at the end of the file.
    const QByteArray a = pattern(3000, 1), b = pattern(2048, 9);
    const QString img = dir.filePath("a.b.img");
    // 3000 bytes are padded to 4096 and 2048 stay as they are, so the image has three sectors. The
    // second record covers sector 2, from byte 4096 to 6144, which is the end of the file.
    ASSERT_TRUE(writeFixtureFile(img, sectorPadded(a) + sectorPadded(b)));
    ASSERT_TRUE(writeFixtureFile(dir.filePath("a.b.dir"),
                                 dirBytes({{0, 2, "first.txd"}, {2, 1, "abcdefghijklmnopqrstuvwx"}, {1, 0, "empty.dat"}})));

    const ImgArchive archive = readImgArchive(img);
    EXPECT_EQ(archive.kind, ArchiveKind::ImgDir);
    EXPECT_EQ(archive.archivePath, QFileInfo(img).absoluteFilePath());
    // Must hold before the next line uses the device, hence ASSERT.
    ASSERT_FALSE(archive.device.isNull());
    EXPECT_TRUE(archive.device->isOpen());
    EXPECT_EQ(entryNames(archive), QStringList({"first.txd", "abcdefghijklmnopqrstuvwx", "empty.dat"}));
    EXPECT_EQ(archive.entries[0].offset, 0);
    EXPECT_EQ(archive.entries[0].size, 4096);
    EXPECT_EQ(archive.entries[1].offset, 4096);
    EXPECT_EQ(archive.entries[1].size, 2048);
    // Opening loads no entry bytes, and the two fields that belong to the VER2 size convention
    // stay at their defaults for this layout.
    for (const ImgEntry& e : archive.entries) {
        EXPECT_TRUE(e.data.isEmpty());
        EXPECT_EQ(e.streamingSectors, 0);
        EXPECT_FALSE(e.archiveSectorsSet);
    }
    // The directory counts whole sectors and does not know the original 3000 bytes, so the padding
    // comes back as part of the entry.
    EXPECT_EQ(readEntryData(archive, 0), sectorPadded(a));
    EXPECT_EQ(readEntryData(archive, 1), b);
    EXPECT_TRUE(readEntryData(archive, 2).isEmpty());
}

TEST(ReadImgArchive, Ver2SizeFieldsAndRelativePath)
{
    QTemporaryDir dir;
    const QByteArray data = pattern(5 * 2048, 3);
    // A record holds the start sector, two size fields and the name. A second size of 0 means the
    // first one counts; otherwise the second one does. Two records may point at the same sector,
    // and the empty one may start right at the end of the file, at sector 6.
    QByteArray file = ver2Header({{1, 3, 0, "streaming.dff"}, {1, 3, 5, "both.dff"}, {6, 0, 0, "none.dat"}});
    // The header takes 8 + 3 * 32 = 104 bytes and is filled up to sector 1, where the data begins.
    file.append(QByteArray(2048 - file.size(), '\0'));
    file += data;
    ASSERT_TRUE(writeFixtureFile(dir.filePath("sa.img"), file));

    const QString old = QDir::currentPath();
    // The current folder belongs to the whole process, so it is put back right after the open. The
    // entry reads further down therefore also show that they do not depend on the relative path.
    QDir::setCurrent(dir.path());
    const ImgArchive archive = readImgArchive("sa.img");
    QDir::setCurrent(old);

    EXPECT_EQ(archive.archivePath, dir.filePath("sa.img"));
    EXPECT_EQ(archive.kind, ArchiveKind::ImgVer2);
    ASSERT_EQ(archive.entries.size(), 3);
    EXPECT_EQ(archive.entries[0].size, 6144);
    EXPECT_EQ(archive.entries[0].streamingSectors, 3);
    EXPECT_FALSE(archive.entries[0].archiveSectorsSet);
    // 5 sectors from the second field make 10240 bytes, while the 3 from the first field is kept
    // in streamingSectors, so a save can write both back.
    EXPECT_EQ(archive.entries[1].size, 10240);
    EXPECT_EQ(archive.entries[1].streamingSectors, 3);
    EXPECT_TRUE(archive.entries[1].archiveSectorsSet);
    EXPECT_EQ(archive.entries[1].offset, 2048);
    EXPECT_EQ(readEntryData(archive, 0), data.left(6144));
    EXPECT_EQ(readEntryData(archive, 1), data);
    EXPECT_TRUE(readEntryData(archive, 2).isEmpty());
}

TEST(ReadImgArchive, EmptyDirectoriesOpenWithoutEntries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFixtureFile(dir.filePath("sa.img"), ver2Header({})));
    EXPECT_EQ(readImgArchive(dir.filePath("sa.img")).entries.size(), 0);
    EXPECT_EQ(readImgArchive(dir.filePath("sa.img")).kind, ArchiveKind::ImgVer2);

    ASSERT_TRUE(writeFixtureFile(dir.filePath("vc.img"), {}));
    // An empty .img has no VER2 signature, so it needs its companion; an empty .dir is simply a
    // directory with no records.
    ASSERT_TRUE(writeFixtureFile(dir.filePath("vc.dir"), {}));
    EXPECT_EQ(readImgArchive(dir.filePath("vc.img")).entries.size(), 0);
    EXPECT_EQ(readImgArchive(dir.filePath("vc.img")).kind, ArchiveKind::ImgDir);
}

// Each case writes an .img (and optionally a .dir) and expects one message; the failing
// record stops the read whatever follows it.
struct BadArchive {
    // Printed when a case fails, to tell which row it was.
    const char* what;
    QByteArray img;
    QByteArray dir; // written as x.dir when not null
    std::string message;
};

TEST(ReadImgArchive, RejectsEveryBrokenLayoutWithItsMessage)
{
    const QByteArray sector(2048, 'x');
    const QByteArray ver2Pad = QByteArray(2048, '\0');
    // Builds a VER2 file whose directory is padded to a sector boundary: one record makes 8 + 32 =
    // 40 bytes, and 2008 zeros follow. The data sectors then start at sector 1 for the short lists
    // used here.
    auto ver2 = [&](QList<Ver2Record> records, int dataSectors) {
        QByteArray out = ver2Header(records);
        out.append(QByteArray(2048 - out.size() % 2048, '\0'));
        return out + QByteArray(dataSectors * 2048, 'd');
    };
    // The sizes sit just past a boundary. Two VER2 records need 8 + 64 = 72 bytes and the short
    // file has 71; 33 bytes are no whole number of 32-byte records; a two-sector entry at sector 1
    // ends at sector 3 of a two-sector file. Where a good record comes first, the message must
    // name the second. A name that begins with NUL counts as empty whatever follows it. The
    // signature check is case-sensitive, so "ver2" is taken for the other layout and its missing
    // .dir is reported.
    const QList<BadArchive> cases = {
        {"short VER2 header", QByteArray("VER2\x01\x00", 6), QByteArray(), "Invalid or truncated asset"},
        {"too many entries", ByteBuilder().ascii("VER2").u32(1000001).zeros(64).build(), QByteArray(),
         "Invalid San Andreas IMG directory"},
        {"file shorter than directory", ByteBuilder().ascii("VER2").u32(2).zeros(63).build(), QByteArray(),
         "Invalid San Andreas IMG directory"},
        {"VER2 at sector 0", ver2({{0, 1, 0, "head.dff"}}, 1), QByteArray(), "Entry overlaps IMG directory"},
        {"VER2 past the end", ver2({{1, 1, 0, "ok.dff"}, {1, 2, 0, "long.dff"}}, 1), QByteArray(),
         "DIR entry outside IMG: long.dff"},
        {"VER2 empty name", ver2({{1, 1, 0, ""}}, 1), QByteArray(), "DIR entry outside IMG: "},
        {"dir of 33 bytes", sector, dirBytes({{0, 1, "a"}}) + "z", "Invalid Vice City DIR"},
        {"dir past the end", sector, dirBytes({{0, 1, "a"}, {1, 1, "b.txd"}}), "DIR entry outside IMG: b.txd"},
        {"dir empty name", sector, dirBytes({{0, 1, QByteArray("\0abc", 4)}}), "DIR entry outside IMG: "},
        {"lower-case signature needs a dir", QByteArray("ver2") + QByteArray(4, '\0'), QByteArray(), "Cannot read "},
    };
    for (const BadArchive& c : cases) {
        QTemporaryDir dir;
        const QString img = dir.filePath("x.img");
        ASSERT_TRUE(writeFixtureFile(img, c.img));
        // Null and empty differ here: a null array means no .dir file at all, an empty one would
        // create a file of zero bytes.
        if (!c.dir.isNull())
            ASSERT_TRUE(writeFixtureFile(dir.filePath("x.dir"), c.dir));
        std::string expected = c.message;
        // The temporary folder is not known when the table is built, so the path is added here.
        if (expected == "Cannot read ")
            expected += str(dir.filePath("x.dir"));
        EXPECT_EQ(messageOf([&] { readImgArchive(img); }), expected) << c.what;
    }
}

TEST(ReadImgArchive, OversizedDirFilesAreRefused)
{
    QTemporaryDir dir;
    const QString img = dir.filePath("x.img");
    ASSERT_TRUE(writeFixtureFile(img, QByteArray(2048, 'x')));
    const QString dirPath = dir.filePath("x.dir");
    // Sparse: a zero record has an empty name, so only the size checks can speak first.
    ASSERT_TRUE(makeSparse(dirPath, 32000032));
    // 32000032 bytes are 1000001 records of 32 bytes, one more than the next size, which gets
    // through.
    EXPECT_EQ(messageOf([&] { readImgArchive(img); }), "Invalid Vice City DIR");
    ASSERT_TRUE(makeSparse(dirPath, 32000000));
    // 1000000 records pass the size check, so the read goes on to the first record and stops at
    // its empty name.
    EXPECT_EQ(messageOf([&] { readImgArchive(img); }), "DIR entry outside IMG: ");
    // This size breaks both limits, and the message shows that the general limit for reading a
    // file is applied before the one on records.
    ASSERT_TRUE(makeSparse(dirPath, MaxAssetBytes + 32));
    EXPECT_EQ(messageOf([&] { readImgArchive(img); }), "Individual asset exceeds 512 MiB");
}

TEST(ReadImgArchive, UnopenablePathsNameThePathAndReason)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.img");
    const std::string message = messageOf([&] { readImgArchive(missing); });
    // The prefix is checked first, then that a reason follows, and last the exact text, so a
    // failure shows which part is wrong.
    EXPECT_EQ(message.rfind(str("Cannot open " + missing + "\n"), 0), 0u) << message;
    EXPECT_GT(message.size(), str("Cannot open " + missing + "\n").size());

    EXPECT_EQ(message, str("Cannot open " + missing + "\n") + std::strerror(ENOENT));

    // Only a regular file is opened: a pipe would block the open until something writes to it.
    QDir(dir.path()).mkdir("folder.img");
    const QString pipe = dir.filePath("pipe.img");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // These paths exist but are not regular files, so they get a different message from the
    // missing one, with no system reason after it.
    for (const QString& path : {dir.filePath("folder.img"), pipe})
        EXPECT_EQ(messageOf([&] { readImgArchive(path); }), str("Cannot read " + path));
}

TEST(ReadEntryData, ReportsMissingDeviceOversizeAndShortReads)
{
    QTemporaryDir dir;
    // The first entry fills sectors 0 and 1, so the second starts at byte 4096 and ends, padded,
    // at 6144.
    const QString img = putDirArchive(dir, "x", {{"a.txd", pattern(4096, 5)}, {"b.txd", pattern(100, 6)}});
    ImgArchive archive = readImgArchive(img);

    // The archive has two entries, so 2 is the first index past the end. Index -1 covers the lower
    // bound.
    EXPECT_EQ(messageOf([&] { readEntryData(archive, 2); }), "Invalid or truncated asset");
    EXPECT_EQ(messageOf([&] { readEntryData(archive, -1); }), "Invalid or truncated asset");

    // Nothing is cached: a changed file is seen by the next read.
    QFile writer(img);
    ASSERT_TRUE(writer.open(QIODevice::ReadWrite));
    writer.seek(4096);
    writer.write("changed");
    // Without the flush the text could stay in this object's buffer, where the archive's own
    // handle cannot see it.
    writer.flush();
    EXPECT_EQ(readEntryData(archive, 1).left(7), QByteArray("changed"));

    // A file that shrank after opening gives a short read.
    ASSERT_TRUE(writer.resize(5000));
    // At 5000 bytes only 904 of the 2048 that the entry claims are left.
    EXPECT_EQ(messageOf([&] { readEntryData(archive, 1); }), "Incomplete read: b.txd");

    // The sizes are changed in a copy, so the checks after this still work with the real ones.
    ImgArchive large = archive;
    large.entries[0].size = MaxAssetBytes + SectorBytes;
    EXPECT_EQ(messageOf([&] { readEntryData(large, 0); }), "Cannot access a.txd");
    // The limit is inclusive: one sector more is refused before reading, while the limit itself is
    // tried and fails because the file is far too short.
    large.entries[0].size = MaxAssetBytes;
    EXPECT_EQ(messageOf([&] { readEntryData(large, 0); }), "Incomplete read: a.txd");

    archive.device->close();
    EXPECT_EQ(messageOf([&] { readEntryData(archive, 0); }), "Cannot access a.txd");

    archive.device.reset();
    // With neither a device nor bytes in memory the entry has no source.
    EXPECT_EQ(messageOf([&] { readEntryData(archive, 0); }), "Invalid or truncated asset");
    // Bytes held in memory are returned without any device, even though the size field says 0.
    archive.entries[0] = ImgEntry{"mem.txd", 0, 0, "held", 0, false};
    EXPECT_EQ(readEntryData(archive, 0), QByteArray("held"));
}

TEST(ReadImgArchive, OpeningReadsTheDirectoryButNoEntryData)
{
    // A negative count means the platform offers no counter, so there is nothing to measure.
    if (bytesReadSoFar() < 0)
        GTEST_SKIP() << "no read counter";
    QTemporaryDir dir;
    const QList<FixtureEntry> entries = {{"big.dat", QByteArray(4 << 20, 'b')}, {"small.dat", "s"}};
    const QString vc = putDirArchive(dir, "vc", entries);
    const QString sa = putVer2Archive(dir, "sa", entries);
    // Counter reads cost a few bytes themselves; anything near an entry's size would show.
    for (const auto& [path, directoryBytes] : {std::pair{vc, 64 + 4}, std::pair{sa, 8 + 64}}) {
        // The expected minimum is two 32-byte records plus the 4 signature bytes for the .dir
        // layout, and the 8-byte header plus two records for VER2.
        const long long before = bytesReadSoFar();
        const ImgArchive archive = readImgArchive(path);
        const long long read = bytesReadSoFar() - before;
        EXPECT_EQ(archive.entries.size(), 2);
        // The lower bound shows that the counter does register the reads; without it a counter
        // stuck at one value would pass.
        EXPECT_GE(read, directoryBytes) << str(path);
        // The slack of 1024 bytes is far below the 4 MiB entry, so reading even a small part of
        // its data would fail the check.
        EXPECT_LT(read, directoryBytes + 1024) << str(path);
    }
}

} // namespace
