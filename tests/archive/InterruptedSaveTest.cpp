/*
 * Kills an archive save in a child process at each of its renames, then checks from the parent how
 * the staging folder left on disk is classified and that a restore brings the old bytes back. A
 * second test builds staging folders by hand and checks which ones are reported for one archive,
 * both while another archive's save lock is held and after its release. The two processes share
 * nothing but the files, so the parent sees what a program started after a crash would see.
 */
#include "archive/InterruptedSave.h"

#include "ImgTesting.h"
#include "archive/MoveFile.h"
#include "archive/StagedSave.h"

#include <QDir>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using namespace imgtest;

// The interrupted save replaces the data of entry 1, so a restored archive has to read "two" there
// and not "edited".
const QList<FixtureEntry> original = {{"one.dff", "one"}, {"two.txd", "two"}};

QStringList stagingFolders(const QString& root)
{
    // Gives bare folder names, so callers have to join them to the root themselves.
    return QDir(root).entryList({"KLVN-save-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Saves the archive onto itself in a child process that is killed just before rename number
// `killedAt` (counted from 1), leaving the files exactly as a crash there would.
void saveKilledAt(const QString& path, int killedAt)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int renames = 0;
        // The hook runs ahead of each rename and lets it go on by returning 0. With killedAt = 3,
        // two renames are carried out and the third is not. It is set in the child's memory only,
        // so moves made later by the parent are not affected.
        setMoveFileFault([&](const QString&, const QString&) {
            if (++renames == killedAt)
                ::raise(SIGKILL);
            return 0;
        });
        ImgArchive archive = readImgArchive(path);
        // Different data makes the new copy distinguishable from the old one, so the byte
        // comparison after the restore means something.
        archive.entries[1] = ImgEntry{"two.txd", 0, 0, "edited", 0, false};
        saveArchiveStaged(archive);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that gets as far as _exit made fewer than killedAt renames and fails here, which
    // also guards the move counts given by the test.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << killedAt;
}

TEST(InterruptedSaves, EachKillPointIsFoundAndPutRight)
{
    for (ArchiveKind kind : {ArchiveKind::ImgDir, ArchiveKind::ImgVer2}) {
        // An ImgDir archive is two files, the image and its companion directory, and a VER2
        // archive is one; at two renames per file that makes 4 and 2.
        const int moves = kind == ArchiveKind::ImgDir ? 4 : 2;
        for (int killedAt = 1; killedAt <= moves; ++killedAt) {
            const std::string what = (kind == ArchiveKind::ImgDir ? "VC, killed at move " : "VER2, killed at move ")
                + std::to_string(killedAt);
            QTemporaryDir dir;
            const QString path =
                kind == ArchiveKind::ImgDir ? putDirArchive(dir, "a", original) : putVer2Archive(dir, "a", original);
            const QByteArray img = readFixtureFile(path);
            // Compared below for the ImgDir kind only, since a VER2 archive has no companion file.
            const QByteArray dirBytes = readFixtureFile(companionDirPath(path));
            saveKilledAt(path, killedAt);
            ASSERT_EQ(stagingFolders(dir.path()).size(), 1) << what;
            const QString folder = dir.filePath(stagingFolders(dir.path())[0]);

            const InterruptedSaves found = findInterruptedSaves(path);
            if (killedAt == 1) {
                // Nothing was moved yet: the folder only ever held the new copy.
                EXPECT_EQ(found.unfinished, QStringList{folder}) << what;
                EXPECT_TRUE(found.restorable.isEmpty()) << what;
                continue;
            }
            // From the second kill point on, at least one rename has been done, so the folder is
            // needed to get the old archive back and must no longer count as unfinished.
            EXPECT_TRUE(found.unfinished.isEmpty()) << what;
            ASSERT_EQ(found.restorable, folder) << what;
            restoreInterruptedSave(found.restorable, path);
            EXPECT_EQ(readFixtureFile(path), img) << what;
            if (kind == ArchiveKind::ImgDir)
                EXPECT_EQ(readFixtureFile(companionDirPath(path)), dirBytes) << what;
            // A restore also removes the staging folder, so a second search would find nothing to
            // offer.
            EXPECT_TRUE(stagingFolders(dir.path()).isEmpty()) << what;
            EXPECT_EQ(allEntryData(readImgArchive(path)), (QList<QByteArray>{sectorPadded("one"), sectorPadded("two")}))
                << what;
        }
    }
}

TEST(InterruptedSaves, OnlyFoldersKnownToBeFinishedWithAreTouched)
{
    QTemporaryDir dir;
    const QString path = putVer2Archive(dir, "a", original);
    // A null target leaves out the .target file, which names the archive a folder belongs to. Each
    // listed file gets the same 5 bytes of content.
    const auto makeFolder = [&](const QString& name, const QByteArray& target, const QStringList& files) {
        QDir(dir.path()).mkdir(name);
        if (!target.isNull())
            EXPECT_TRUE(writeFixtureFile(dir.filePath(name + "/.target"), target));
        for (const QString& file : files)
            EXPECT_TRUE(writeFixtureFile(dir.filePath(name + "/" + file), "bytes"));
        return dir.filePath(name);
    };
    // Holds a new copy for a.img but no original, the same state as a save killed before its first
    // move.
    const QString partial = makeFolder("KLVN-save-aaaaaa", "a.img", {"new.img"});
    makeFolder("KLVN-save-nomark", QByteArray(), {"new.img"});
    // The previous version of a complete archive, and of another archive that is missing.
    const QString kept = makeFolder("KLVN-save-kept01", "a.img", {"original.img"});
    // Shows up in none of the results below: b.img does not exist, so this could be its last copy.
    makeFolder("KLVN-save-kept02", "b.img", {"original.img"});
    // A save of c.img that is still running.
    makeFolder("KLVN-save-busy01", "c.img", {"new.img"});
    // Holding the lock of c.img plays the part of the running save, and keeps the unmarked folder
    // out of the leftovers until it is released.
    QLockFile running(saveLockPath(dir.filePath("c.img")));
    ASSERT_TRUE(running.lock());

    const InterruptedSaves found = findInterruptedSaves(path);
    EXPECT_EQ(found.unfinished, QStringList{partial});
    EXPECT_TRUE(found.restorable.isEmpty());
    // A folder naming no archive could be a save that has only just begun, while one runs here.
    EXPECT_EQ(found.leftovers, QStringList{kept});
    running.unlock();
    // With the lock free, the folder without a mark becomes a leftover too. The one marked for
    // c.img still does not, as the search is for a.img.
    EXPECT_EQ(findInterruptedSaves(path).leftovers, (QStringList{kept, dir.filePath("KLVN-save-nomark")}));
    // The .target file holds "a.img" and original.img holds "bytes", 5 bytes each.
    EXPECT_EQ(folderBytes(kept), 5 + 5);
}

} // namespace
