/*
 * Writes archives in both layouts and compares the result byte for byte with fixtures, with
 * hand-built tables or with the archive that was read. The entries come either from memory or from
 * an archive opened on disk, and in both cases the writer obtains their bytes one after the other.
 * The other half of the tests makes a save fail through bad names, taken paths, a closed source,
 * cancellation or a cap on file size. After each such failure the folder must hold just what was
 * there before.
 */
#include "archive/ImgWriter.h"

#include "FileSizeLimit.h"
#include "ImgTesting.h"
#include "renderware/ByteCursor.h"
#include "support/ByteBuilder.h"
#include "support/RecordingProgress.h"
#include "support/Samples.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {
using namespace imgtest;

// Offset and size keep their defaults: for an entry held in memory the writer goes by the data
// alone.
ImgEntry memoryEntry(const QString& name, const QByteArray& data)
{
    ImgEntry e;
    e.name = name;
    e.data = data;
    return e;
}

// Fixture names are raw bytes, so they are converted as Latin-1, which maps each byte to one
// character and back without loss.
ImgArchive memoryArchive(ArchiveKind kind, const QList<FixtureEntry>& entries)
{
    ImgArchive archive;
    archive.kind = kind;
    for (const FixtureEntry& e : entries)
        archive.entries.append(memoryEntry(QString::fromLatin1(e.name), e.data));
    return archive;
}

// Sizes run from 1 to 3000 and are never 0: entry 1 has 38 bytes, entry 55 has 2036 and fits one
// sector, entry 56 has 2073 and needs two. The fill letter changes from one entry to the next, so
// swapped neighbours would be noticed.
QList<FixtureEntry> numbered(int count)
{
    QList<FixtureEntry> out;
    for (int i = 0; i < count; ++i)
        out.append({QByteArray("e") + QByteArray::number(i) + ".dat", QByteArray(1 + i * 37 % 3000, char('a' + i % 26))});
    return out;
}

// Sorted by name, so the result can be compared with a fixed list.
QStringList filesIn(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(WriteImgArchive, Ver2LayoutMatchesTheTablesAtDirectoryBoundaries)
{
    // 1 entry: 2048 bytes of header, data at sector 1; 63 entries still fit sector 0;
    // 64 entries need 8 + 2048 bytes, so data starts at sector 2.
    for (const auto& [count, firstSector] : QList<std::pair<int, std::uint32_t>>{{1, 1}, {63, 1}, {64, 2}}) {
        QTemporaryDir dir;
        const QList<FixtureEntry> entries = count == 1 ? QList<FixtureEntry>{{"one.dat", "x"}} : numbered(count);
        const QString path = dir.filePath("sa.img");
        writeImgArchive(memoryArchive(ArchiveKind::ImgVer2, entries), path);
        const QByteArray written = readFixtureFile(path);
        EXPECT_EQ(written, ver2Archive(entries)) << count;
        // Bytes 8 to 11 are the start sector of the first record, right after the signature and
        // the count. With 63 records the directory ends at byte 2024, with 64 at 2056, which
        // pushes the data to sector 2.
        EXPECT_EQ(ByteCursor(written.mid(8, 4)).readU32(), firstSector) << count;
        if (count == 1)
            EXPECT_EQ(written.size(), 4096);
        // No companion .dir and no temporary file may be left beside a VER2 archive.
        EXPECT_EQ(filesIn(dir), QStringList{"sa.img"});
    }
}

TEST(WriteImgArchive, ViceCityLayoutMatchesTheTables)
{
    QTemporaryDir dir;
    // A 24-character name has no NUL; 2048 bytes get no padding.
    const QList<FixtureEntry> entries = {
        {"one.dat", "x"}, {"abcdefghijklmnopqrstuvwx", QByteArray(2048, 's')}, {"\xe9t\xe9.txd", QByteArray(2049, 't')}};
    // An upper-case extension is accepted for the archive, and the companion still gets a
    // lower-case ".dir".
    const QString path = dir.filePath("vc.IMG");
    writeImgArchive(memoryArchive(ArchiveKind::ImgDir, entries), path);
    const DirArchiveBytes expected = dirArchive(entries);
    EXPECT_EQ(readFixtureFile(path), expected.img);
    EXPECT_EQ(readFixtureFile(dir.filePath("vc.dir")), expected.dir);
    // One byte takes a full sector, 2048 bytes take exactly one, and 2049 need two.
    EXPECT_EQ(expected.img.size(), 2048 + 2048 + 4096);

    const ImgArchive back = readImgArchive(path);
    // Reading the names back shows that accented characters and a name filling its whole field
    // both survive.
    EXPECT_EQ(entryNames(back), QStringList({"one.dat", "abcdefghijklmnopqrstuvwx", QString::fromLatin1("\xe9t\xe9.txd")}));
}

TEST(WriteImgArchive, ArchivesReadFromDiskRoundTripByteForByte)
{
    QTemporaryDir dir;
    // VER2 with both size-field conventions; the second field's entry keeps its first field.
    QByteArray sa = ver2Header({{1, 2, 0, "a.dff"}, {3, 7, 1, "b.txd"}, {4, 1, 0, "abcdefghijklmnopqrstuvwx"}});
    sa.append(QByteArray(2048 - sa.size(), '\0'));
    // Each data sector has its own digit, so a sector copied from the wrong place would show.
    // Entry a.dff owns the first two, the other entries one each.
    for (int i = 0; i < 4; ++i)
        sa.append(QByteArray(2048, char('0' + i)));
    ASSERT_TRUE(writeFixtureFile(dir.filePath("sa.img"), sa));
    writeImgArchive(readImgArchive(dir.filePath("sa.img")), dir.filePath("sa2.img"));
    // The 7 in the first size field of b.txd does not match its real length of one sector. It has
    // to be carried over from the opened entry, since it cannot be worked out from the data.
    EXPECT_EQ(readFixtureFile(dir.filePath("sa2.img")), sa);

    const QString vc = putDirArchive(dir, "vc", numbered(5));
    writeImgArchive(readImgArchive(vc), dir.filePath("vc2.img"));
    EXPECT_EQ(readFixtureFile(dir.filePath("vc2.img")), readFixtureFile(vc));
    EXPECT_EQ(readFixtureFile(dir.filePath("vc2.dir")), readFixtureFile(dir.filePath("vc.dir")));

    // Replaced in memory, an entry gets the plain size fields.
    ImgArchive edited = readImgArchive(dir.filePath("sa.img"));
    // The new entry has no fields from the old archive, so its sizes follow from its 3 bytes: one
    // sector in the first field and 0 in the second, instead of 7 and 1.
    edited.entries[1] = memoryEntry("b.txd", "new");
    writeImgArchive(edited, dir.filePath("sa3.img"));
    const QByteArray third = readFixtureFile(dir.filePath("sa3.img"));
    // Skips the signature and count and takes three records of 32 bytes.
    EXPECT_EQ(third.mid(8, 96), ver2Header({{1, 2, 0, "a.dff"}, {3, 1, 0, "b.txd"}, {4, 1, 0, "abcdefghijklmnopqrstuvwx"}}).mid(8));
}

TEST(WriteImgArchive, Ver2SectorLimitIsInclusive)
{
    QTemporaryDir dir;
    // Five bytes less than 65535 sectors still rounds up to 65535, the largest number a 16-bit
    // field can hold. The missing bytes make the padding visible at the end.
    QByteArray largest(65535 * 2048 - 5, 'L');
    // Marks the first byte, so the check at offset 2048 proves the data starts there and not
    // somewhere inside the run of equal letters.
    largest[0] = 'F';
    const QString ok = dir.filePath("ok.img");
    writeImgArchive(memoryArchive(ArchiveKind::ImgVer2, {{"big.dat", largest}}), ok);
    QFile file(ok);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), 2048 + 65535LL * 2048);
    QByteArray head = ver2Header({{1, 65535, 0, "big.dat"}});
    EXPECT_EQ(file.read(head.size()), head);
    file.seek(2048);
    EXPECT_EQ(file.read(1), QByteArray("F"));
    file.seek(2048 + largest.size() - 1);
    // The last data byte is followed by the five padding zeros and then by the end of the file.
    EXPECT_EQ(file.read(6), QByteArray("L\0\0\0\0\0", 6));
    file.close();
    // Gives back about 128 MiB before the next array of that size is made.
    largest.clear();

    // One byte above 65535 sectors needs 65536, which no longer fits. A valid entry comes first,
    // and still nothing of the new archive may stay on disk.
    const QByteArray over(65535 * 2048 + 1, 'O');
    EXPECT_EQ(messageOf([&] {
                  writeImgArchive(memoryArchive(ArchiveKind::ImgVer2, {{"a.dat", "a"}, {"over.dat", over}}),
                                  dir.filePath("over.img"));
              }),
              "Entry too large for San Andreas IMG");
    EXPECT_EQ(filesIn(dir), QStringList{"ok.img"});
}

TEST(WriteImgArchive, ViceCityEntryBeyondSixteenBitSectorCount)
{
    QTemporaryDir dir;
    // 300000000 bytes are 146484.375 sectors, rounded up to 146485. That is more than 16 bits can
    // hold, so this layout must store the count in a wider field.
    QByteArray big(300000000, 'B');
    big[big.size() - 1] = 'E';
    const QString path = dir.filePath("big.img");
    writeImgArchive(memoryArchive(ArchiveKind::ImgDir, {{"a.dat", "a"}, {"big.dat", big}}), path);
    // The array is released before the large file is checked.
    big.clear();
    EXPECT_EQ(readFixtureFile(dir.filePath("big.dir")), dirBytes({{0, 1, "a.dat"}, {1, 146485, "big.dat"}}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), 146486LL * 2048);
    file.seek(2048 + 300000000 - 1);
    // From the last data byte on there is the 'E' and then 300001280 - 300000000 = 1280 bytes of
    // padding.
    EXPECT_EQ(file.readAll(), QByteArray("E") + QByteArray(146485 * 2048 - 300000000, '\0'));
}

TEST(WriteImgArchive, RefusesBadRequestsAndExistingFilesWithoutTouchingThem)
{
    QTemporaryDir dir;
    const ImgArchive vc = memoryArchive(ArchiveKind::ImgDir, {{"a.dat", "a"}});
    const std::string request = "Select a new IMG name and include at least one file";
    EXPECT_EQ(messageOf([&] { writeImgArchive(vc, dir.filePath("x.bin")); }), request);
    // The name ends in "img" but has no dot, so comparing only the last three letters would
    // wrongly accept it.
    EXPECT_EQ(messageOf([&] { writeImgArchive(vc, dir.filePath("ximg")); }), request);
    EXPECT_EQ(messageOf([&] { writeImgArchive(ImgArchive{}, dir.filePath("x.img")); }), request);
    EXPECT_TRUE(filesIn(dir).isEmpty());

    // Each refusal by the system says why in the system's words.
    ASSERT_TRUE(writeFixtureFile(dir.filePath("taken.img"), "keep me"));
    // An existing file is never overwritten, so the caller has to pick a name that is free.
    EXPECT_EQ(messageOf([&] { writeImgArchive(vc, dir.filePath("taken.img")); }),
              std::string("Choose a new, writable IMG path\n") + std::strerror(EEXIST));
    EXPECT_EQ(readFixtureFile(dir.filePath("taken.img")), QByteArray("keep me"));
    // The .img is created first; if that is refused, no .dir may appear.
    EXPECT_FALSE(QFile::exists(dir.filePath("taken.dir")));
    EXPECT_EQ(messageOf([&] { writeImgArchive(vc, dir.filePath("no/such/folder.img")); }),
              std::string("Choose a new, writable IMG path\n") + std::strerror(ENOENT));

    // The new .img is removed again, the .dir that was there is kept as it was.
    ASSERT_TRUE(writeFixtureFile(dir.filePath("pair.dir"), "old dir"));
    // Here the .img can be created and the .dir cannot, so the clean-up must remove the first
    // without touching the file it did not create.
    EXPECT_EQ(messageOf([&] { writeImgArchive(vc, dir.filePath("pair.img")); }),
              std::string("Cannot create companion DIR. Choose an unused name.\n") + std::strerror(EEXIST));
    EXPECT_FALSE(QFile::exists(dir.filePath("pair.img")));
    EXPECT_EQ(readFixtureFile(dir.filePath("pair.dir")), QByteArray("old dir"));

    // A VER2 archive ignores any .dir beside it.
    writeImgArchive(memoryArchive(ArchiveKind::ImgVer2, {{"a.dat", "a"}}), dir.filePath("pair.img"));
    // The same .img name worked this time, which also shows that the earlier failure had left it
    // free.
    EXPECT_EQ(readFixtureFile(dir.filePath("pair.dir")), QByteArray("old dir"));
}

TEST(WriteImgArchive, InvalidEntriesRemoveEverythingWritten)
{
    // The second name has 25 characters, one more than the field holds. It follows a valid entry,
    // so the writer may have begun its output before it meets the bad one.
    const QList<std::pair<QList<FixtureEntry>, std::string>> cases = {
        {{{"a.dat", "a"}, {"abcdefghijklmnopqrstuvwxy", "y"}}, "Invalid entry: abcdefghijklmnopqrstuvwxy"},
    };
    for (ArchiveKind kind : {ArchiveKind::ImgDir, ArchiveKind::ImgVer2}) {
        for (const auto& [entries, message] : cases) {
            QTemporaryDir dir;
            EXPECT_EQ(messageOf([&] { writeImgArchive(memoryArchive(kind, entries), dir.filePath("x.img")); }), message);
            EXPECT_TRUE(filesIn(dir).isEmpty()) << message;
        }
    }

    // Messages of the entry reader pass through, with the same clean-up.
    QTemporaryDir dir;
    ImgArchive source = readImgArchive(putDirArchive(dir, "src", {{"a.dat", "a"}, {"b.dat", "b"}}));
    // Closing the source makes the first entry read fail in the middle of the save.
    source.device->close();
    EXPECT_EQ(messageOf([&] { writeImgArchive(source, dir.filePath("out.img")); }), "Cannot access a.dat");
    // Just the source pair is left, with neither out.img nor out.dir.
    EXPECT_EQ(filesIn(dir), QStringList({"src.dir", "src.img"}));
}

TEST(WriteImgArchive, CancelledBetweenEntriesRemovesEverythingWritten)
{
    for (ArchiveKind kind : {ArchiveKind::ImgDir, ArchiveKind::ImgVer2}) {
        // Progress counts bytes of entry data: 0 is before the first entry, 1 after "a" and 3
        // after "bb". Cancelling at 3 still removes the files, although all the data has been
        // handled.
        for (std::int64_t after : {0, 1, 3}) {
            QTemporaryDir dir;
            RecordingProgress progress;
            progress.cancelAt = {"Writing entries", after};
            EXPECT_THROW(writeImgArchive(memoryArchive(kind, {{"a.dat", "a"}, {"b.dat", "bb"}}), dir.filePath("x.img"),
                                         progress),
                         Cancelled);
            EXPECT_TRUE(filesIn(dir).isEmpty()) << after;
            // ASSERT guards the element access below, and a single step means nothing else was
            // started after the cancellation.
            ASSERT_EQ(progress.steps.size(), 1);
            EXPECT_EQ(progress.steps[0].total, 3);
            // The count stays where the cancellation happened, so no further entry was reported.
            EXPECT_EQ(progress.steps[0].done, after);
        }
    }
}

TEST(WriteImgArchive, EmptyEntriesAreZeroSectorRecords)
{
    // Real archives hold empty entries; an archive that opens must save unchanged.
    const QList<FixtureEntry> entries = {{"a.dat", "a"}, {"empty.dat", ""}, {"b.dat", "b"}, {"last.dat", ""}};
    for (ArchiveKind kind : {ArchiveKind::ImgDir, ArchiveKind::ImgVer2}) {
        QTemporaryDir dir;
        const bool vc = kind == ArchiveKind::ImgDir;
        // The source is built by the fixture code and not by the writer, so the comparison is not
        // the writer against itself.
        const QString source = vc ? putDirArchive(dir, "src", entries) : putVer2Archive(dir, "src", entries);
        const ImgArchive opened = readImgArchive(source);
        EXPECT_EQ(readEntryData(opened, 1), QByteArray());
        EXPECT_EQ(readEntryData(opened, 3), QByteArray());
        // The same content is saved twice, once read through the open archive and once from
        // memory. For the second, an entry without data must be written as empty and not be taken
        // for one that is missing its source.
        for (const auto& [name, archive] : {std::pair{"copy", opened}, std::pair{"memory", memoryArchive(kind, entries)}}) {
            const QString copy = dir.filePath(QString(name) + ".img");
            writeImgArchive(archive, copy);
            EXPECT_EQ(readFixtureFile(copy), readFixtureFile(source)) << name;
            if (vc)
                EXPECT_EQ(readFixtureFile(companionDirPath(copy)), readFixtureFile(companionDirPath(source))) << name;
            // Comparing the data after reopening shows that the neighbours of the empty entries
            // still point at their own bytes.
            EXPECT_EQ(allEntryData(readImgArchive(copy)), allEntryData(opened)) << name;
        }
    }
}

TEST(WriteImgArchive, TooManyVer2EntriesWritesNothing)
{
    QTemporaryDir dir;
    ImgArchive archive;
    archive.kind = ArchiveKind::ImgVer2;
    // The entries share one name and one data buffer, since Qt copies these only when they are
    // changed. The list stays affordable despite its length.
    archive.entries.fill(memoryEntry("same.dat", "x"), 1000001);
    EXPECT_EQ(messageOf([&] { writeImgArchive(archive, dir.filePath("x.img")); }), "Too many IMG entries");
    EXPECT_TRUE(filesIn(dir).isEmpty());
}

TEST(WriteImgArchive, FailingWritesRemoveThePartialFiles)
{
    // One run: how many equal entries of what size are written under which cap, and the message
    // that must come out.
    struct Case {
        ArchiveKind kind;
        int entries;
        int entryBytes;
        rlim_t limit;
        std::string message;
    };
    // Every write goes straight to the system, small ones too, so each fails where it
    // happens and carries the system's reason. 40000 VER2 records need more than 1 MiB of
    // reserved directory; 300 empty entries make a .dir larger than its empty .img.
    const std::string tooLarge = std::string("\n") + std::strerror(EFBIG);
    // With 100000 bytes an entry is padded to 100352, so the second one crosses the cap of 150000.
    // With 2000 bytes it takes 2048, so the cap of 5000 is crossed by the third entry, or by the
    // second in VER2, where the directory already takes one sector. 40000 records need 1280008
    // bytes against 1048576, and 300 .dir records need 9600 against 5000.
    const QList<Case> cases = {
        {ArchiveKind::ImgDir, 4, 100000, 150000, "Failed to write archive" + tooLarge},
        {ArchiveKind::ImgVer2, 4, 100000, 150000, "Failed to write archive" + tooLarge},
        {ArchiveKind::ImgDir, 4, 2000, 5000, "Failed to write archive" + tooLarge},
        {ArchiveKind::ImgVer2, 4, 2000, 5000, "Failed to write archive" + tooLarge},
        {ArchiveKind::ImgVer2, 40000, 1, 1 << 20, "Cannot reserve IMG directory" + tooLarge},
        {ArchiveKind::ImgDir, 300, 0, 5000, "Failed to write DIR" + tooLarge},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ImgArchive archive;
        archive.kind = c.kind;
        archive.entries.fill(memoryEntry("e.dat", QByteArray(c.entryBytes, 'e')), c.entries);
        std::string message;
        {
            // The cap is lifted at the end of this block, before the checks, because it would also
            // apply to other files the test process writes.
            FileSizeLimit limit(c.limit);
            message = messageOf([&] { writeImgArchive(archive, dir.filePath("x.img")); });
        }
        EXPECT_EQ(message, c.message) << c.limit;
        // A partial .img and a partial .dir are both gone, whichever of the two failed.
        EXPECT_TRUE(filesIn(dir).isEmpty()) << c.message;
    }
}

TEST(WriteImgArchive, RealSanAndreasArchiveRoundTrips)
{
    // The sample comes from a folder set at build time and may be absent, in which case the test
    // is skipped. It is only read; the copy goes to a temporary folder.
    const QString path = QStringLiteral(KLVN_SAMPLES_DIR) + "/cr_script.img";
    if (!QFile::exists(path))
        GTEST_SKIP() << samplesAbsent();
    const ImgArchive archive = readImgArchive(path);
    EXPECT_EQ(archive.kind, ArchiveKind::ImgVer2);
    // If the names do not match, this is not the expected sample and comparing the copy would say
    // little, so the test stops here.
    ASSERT_EQ(entryNames(archive), QStringList{"aaa.scm"});
    QTemporaryDir dir;
    writeImgArchive(archive, dir.filePath("copy.img"));
    EXPECT_EQ(readFixtureFile(dir.filePath("copy.img")), readFixtureFile(path));
}

} // namespace
