/*
 * Runs the whole-file read and save functions against real files, pipes, folders and devices in
 * temporary folders, and checks both the bytes left on disk and the exact error text. Failures are
 * brought about through the system itself: missing folders, permission bits, a cap on file size,
 * or a pipe at the path. The calls that are meant to fail go through messageOf, which turns the
 * thrown error into a string to compare. Checks that depend on permission bits being enforced are
 * skipped for root, and ownership is checked only for root.
 */
#include "FileSizeLimit.h"
#include "support/ErrorMessage.h"
#include "archive/AssetFile.h"
#include "archive/ImgArchive.h"
#include "renderware/Require.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Growing a new file with resize writes no data, so even a file of several hundred megabytes is
// quick to make, and it reads back as zeros. The checks are EXPECT because ASSERT cannot be used
// in a function that returns a value.
QString makeSparseFile(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(file.resize(size));
    return path;
}

TEST(Require, ThrowsTheMessageAsUtf8)
{
    EXPECT_NO_THROW(require(true, "unused"));
    // The arrow and the ellipsis take three bytes each in UTF-8, so a conversion to Latin-1 or to
    // the local encoding would not compare equal.
    EXPECT_EQ(messageOf([] { require(false, QStringLiteral("Bake → done…")); }), "Bake → done…");
}

TEST(ReadAssetFile, SizeLimitIsInclusive)
{
    QTemporaryDir dir;
    // The limit itself must pass and one byte more must fail, which pins the comparison to
    // "greater than". The first read really holds all of MaxAssetBytes in memory.
    const QString exact = makeSparseFile(dir, "exact.bin", MaxAssetBytes);
    EXPECT_EQ(readAssetFile(exact).size(), MaxAssetBytes);
    const QString over = makeSparseFile(dir, "over.bin", MaxAssetBytes + 1);
    EXPECT_EQ(messageOf([&] { readAssetFile(over); }), "Individual asset exceeds 512 MiB");
}

TEST(ReadAssetFile, UnreadablePathsNameThePathAsGiven)
{
    QTemporaryDir dir;
    const QString missing = dir.path() + "/missing.txd";
    EXPECT_EQ(messageOf([&] { readAssetFile(missing); }), ("Cannot read " + missing).toStdString());
    // A folder can be opened on some systems and fail only when read, so it is tested apart from
    // the missing file. Both give the same message.
    EXPECT_EQ(messageOf([&] { readAssetFile(dir.path()); }), ("Cannot read " + dir.path()).toStdString());
    // Neither a pipe nor an endless device is read: either would block or never stop.
    const QString pipe = dir.filePath("pipe.txd");
    // The pipe has no writer, so a plain blocking open for reading would hang here instead of
    // failing.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(messageOf([&] { readAssetFile(pipe); }), ("Cannot read " + pipe).toStdString());
    if (QFile::exists("/dev/zero"))
        EXPECT_EQ(messageOf([&] { readAssetFile("/dev/zero"); }), "Cannot read /dev/zero");

    if (geteuid() != 0) { // root reads through any permission
        const QString locked = makeSparseFile(dir, "locked.txd", 4);
        // With only the write bit left, the owner may no longer read the file. The temporary
        // folder can still delete it, since deletion depends on the folder's permissions.
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        EXPECT_EQ(messageOf([&] { readAssetFile(locked); }), ("Cannot read " + locked).toStdString());
    }
}

// Another program swaps a pipe and a regular file at one path as fast as it can: a reader that
// checks the path and then opens it by name sometimes opens the pipe, and waits for a writer
// forever. Each reader runs in a child process, so a blocked one is seen and killed.
TEST(ReadAssetFile, APipeSwappedInAfterAnyCheckNeverBlocksTheRead)
{
    // Both functions return a value; the wrappers drop it so that one signature fits both. Only
    // whether the call comes back matters here.
    const QList<std::pair<const char*, std::function<void(const QString&)>>> readers = {
        {"readAssetFile", [](const QString& path) { readAssetFile(path); }},
        {"readImgArchive", [](const QString& path) { readImgArchive(path); }},
    };
    for (const auto& [name, read] : readers) {
        QTemporaryDir dir;
        // "regular" and "pipe" stay in place for the whole run, while "a.img" is the name being
        // swapped and "next" is the stepping stone for each swap.
        const QByteArray path = QFile::encodeName(dir.filePath("a.img"));
        const QByteArray regular = QFile::encodeName(dir.filePath("regular"));
        const QByteArray pipe = QFile::encodeName(dir.filePath("pipe"));
        const QByteArray beside = QFile::encodeName(dir.filePath("next"));
        ASSERT_EQ(mkfifo(pipe.constData(), 0600), 0);
        {
            QFile file(QFile::decodeName(regular));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The length is given because the text contains NUL bytes, at which a plain string
            // conversion would stop. The signature with a zero count reads as an archive without
            // entries.
            file.write(QByteArray("VER2\0\0\0\0", 8));
        }
        // The fork comes before the swapper thread starts, since a child process keeps only the
        // thread that called fork.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::atomic<bool> stop{false};
            std::thread swapper([&] {
                // Each round links the pipe or the regular file to "next" and renames that over
                // the path. A rename replaces its target in one step, so once the path exists it
                // is never missing. The unlink at the top clears any "next" left behind, which
                // would make link fail.
                for (bool usePipe = false; !stop; usePipe = !usePipe) {
                    ::unlink(beside.constData());
                    if (::link((usePipe ? pipe : regular).constData(), beside.constData()) == 0)
                        ::rename(beside.constData(), path.constData());
                }
            });
            // One attempt may miss the short moment between a check and an open, so the read is
            // repeated many times.
            for (int i = 0; i < 4000; ++i) {
                // Errors are expected, as when the pipe is refused or the path does not exist yet.
                // Only a call that never returns counts as a failure.
                try {
                    read(QFile::decodeName(path));
                } catch (const std::exception&) {
                }
            }
            // The flag has to be set before the join, or the swapper would loop on and the join
            // would never end.
            stop = true;
            swapper.join();
            // _exit skips both the flushing of streams, done by hand here, and all destructors.
            // Otherwise the child would delete the temporary folder and carry on with the test run
            // as a second copy of the parent.
            std::fflush(nullptr);
            ::_exit(0);
        }
        int status = 0;
        pid_t done = 0;
        // WNOHANG makes waitpid return 0 while the child still runs, so this polls up to 600 times
        // at 50 ms, about 30 seconds, and leaves done at 0 if the child never ends.
        for (int waited = 0; waited < 600 && (done = waitpid(child, &status, WNOHANG)) == 0; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (done == 0) {
            ::kill(child, SIGKILL);
            // Collects the killed child so no zombie stays behind. The result is not put in done,
            // which must stay 0 for the check below to report the hang.
            waitpid(child, &status, 0);
        }
        EXPECT_EQ(done, child) << name << " blocked on a pipe swapped in at the path";
        // The exit status means something only if the child ended by itself, so a hang is reported
        // once, by the check above. A crash inside a reader shows up here.
        EXPECT_TRUE(done != child || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << name;
    }
}

TEST(ReadAssetFile, EmptyFileIsAnEmptyArray)
{
    QTemporaryDir dir;
    const QString path = makeSparseFile(dir, "empty.dff", 0);
    // Zero bytes are a valid result and must not be taken for a failed read.
    EXPECT_TRUE(readAssetFile(path).isEmpty());
}

TEST(WriteAssetFile, ReplacesContentAndKeepsOldFileOnFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txd");
    writeAssetFile(path, "first");
    writeAssetFile(path, "second");
    EXPECT_EQ(readAssetFile(path), QByteArray("second"));

    // A folder that cannot take the temporary file makes the commit fail, even for root.
    const QString blocked = dir.filePath("sub/out.txd");
    const std::string message = messageOf([&] { writeAssetFile(blocked, "x"); });
    // rfind with start position 0 can match only at the beginning, so a result of 0 means "starts
    // with". The reason after the line break is left open here.
    EXPECT_EQ(message.rfind(("Cannot save " + QDir::toNativeSeparators(blocked) + "\n").toStdString(), 0), 0u)
        << message;
    // Something must follow the prefix, so a message without a reason fails.
    EXPECT_GT(message.size(), ("Cannot save " + blocked + "\n").toStdString().size());

    if (geteuid() != 0) {
        // Without write permission on the folder no new file can be created in it, although
        // out.txd itself is still writable.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_NE(messageOf([&] { writeAssetFile(path, "third"); }), "<no error>");
        // Write permission is given back so the temporary folder can be removed at the end.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(readAssetFile(path), QByteArray("second"));
    }
}

TEST(WriteAssetFiles, OneFileThatCannotBeWrittenLeavesEveryOneUntouched)
{
    QTemporaryDir dir;
    const QString kept = dir.filePath("model.gltf");
    writeAssetFile(kept, "old");
    const QString blocked = dir.filePath("missing/model.bin");
    // The bad path stands between two good ones, so neither the file handled before it nor the one
    // after it may change or appear.
    const std::string message =
        messageOf([&] { writeAssetFiles({{kept, "new"}, {blocked, "buffer"}, {dir.filePath("skin.png"), "png"}}); });
    EXPECT_EQ(message.rfind(("Cannot save " + QDir::toNativeSeparators(blocked) + "\n").toStdString(), 0), 0u) << message;
    EXPECT_EQ(readAssetFile(kept), QByteArray("old"));
    // Hidden files are listed as well, so a leftover temporary file with a leading dot would be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"model.gltf"});

    writeAssetFiles({{kept, "new"}, {dir.filePath("skin.png"), "png"}});
    EXPECT_EQ(readAssetFile(kept), QByteArray("new"));
    EXPECT_EQ(readAssetFile(dir.filePath("skin.png")), QByteArray("png"));
}

// As archive saves do: a replaced file keeps its mode and owner, and a file without any write
// permission bit is refused even for root, who could otherwise replace it.
TEST(WriteAssetFile, KeepsModeAndOwnerAndRefusesAReadOnlyFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.txd");
    const QByteArray name = QFile::encodeName(path);
    writeAssetFile(path, "first");
    ASSERT_EQ(::chmod(name.constData(), 0640), 0);
    // Only root may give a file to another user, so the ownership check is left out for everyone
    // else.
    const bool canChown = geteuid() == 0;
    if (canChown)
        ASSERT_EQ(::chown(name.constData(), 1234, 4321), 0);
    writeAssetFile(path, "second");
    struct stat info;
    ASSERT_EQ(::stat(name.constData(), &info), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (canChown)
        EXPECT_EQ(std::pair(info.st_uid, info.st_gid), std::pair(uid_t(1234), gid_t(4321)));
    EXPECT_EQ(readAssetFile(path), QByteArray("second"));

    ASSERT_EQ(::chmod(name.constData(), 0444), 0);
    // The whole message is compared, also for root: the refusal has to come from looking at the
    // mode bits, because the system would let root write.
    EXPECT_EQ(messageOf([&] { writeAssetFile(path, "third"); }),
              ("Cannot save " + QDir::toNativeSeparators(path) + "\n").toStdString() + std::strerror(EACCES));
    ASSERT_EQ(::stat(name.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    EXPECT_EQ(readAssetFile(path), QByteArray("second"));
}

TEST(WriteAssetFile, AShortWriteFailsWithTheSystemsReason)
{
    // A full disk: the write falls short, and the file keeps what it had.
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txd");
    writeAssetFile(path, "first");
    std::string message;
    {
        FileSizeLimit limit(100);
        // 110 bytes against a cap of 100: the system can accept the first 100 and report a short
        // count, and only a further write past the cap returns EFBIG. The block ends before the
        // checks because the cap applies to the whole process.
        message = messageOf([&] { writeAssetFile(path, QByteArray(110, 'x')); });
    }
    EXPECT_EQ(message, ("Cannot save " + QDir::toNativeSeparators(path) + "\n").toStdString() + std::strerror(EFBIG));
    EXPECT_EQ(readAssetFile(path), QByteArray("first"));
}

// As a thumbnail service hands its output: a file it created and keeps open.
TEST(WriteAssetFileInPlace, WritesIntoTheFileItselfAndCreatesAMissingOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("held.png");
    // The old content is longer than the new on purpose: without truncation its tail would follow
    // "png".
    writeAssetFile(path, "a longer placeholder than what replaces it");
    QFile held(path);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    struct stat before;
    ASSERT_EQ(::fstat(held.handle(), &before), 0);

    writeAssetFileInPlace(path, "png");
    struct stat after;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    // An equal inode number shows the bytes went into the existing file; a save through a
    // temporary file and a rename would give the path a new inode.
    EXPECT_EQ(after.st_ino, before.st_ino);
    // Nothing was read through this handle before the save, so it starts at position 0 and holds
    // no stale buffer.
    EXPECT_EQ(held.readAll(), QByteArray("png"));

    const QString fresh = dir.filePath("fresh.png");
    writeAssetFileInPlace(fresh, "new");
    EXPECT_EQ(readAssetFile(fresh), QByteArray("new"));
}

TEST(WriteAssetFileInPlace, AFailedWriteLeavesNothingAndOtherKindsOfFileAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("held.png");
    writeAssetFile(path, "placeholder");
    std::string message;
    {
        // A full disk: part of the bytes would be written, then the write fails.
        FileSizeLimit limit(100);
        message = messageOf([&] { writeAssetFileInPlace(path, QByteArray(4096, 'x')); });
    }
    EXPECT_EQ(message, ("Cannot save " + QDir::toNativeSeparators(path) + "\n").toStdString() + std::strerror(EFBIG));
    // Writing in place has already destroyed the old content, so a failed save removes the file
    // instead of leaving a partial one.
    EXPECT_FALSE(QFileInfo::exists(path));

    // A pipe and a folder are refused and stay as they were. The pipe has a reader, so the
    // open itself succeeds; nothing may reach the reader.
    const QString pipe = dir.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // O_NONBLOCK lets the reading end open at once; without it the open would wait for a writer.
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const QString folder = dir.filePath("folder.png");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
    for (const QString& other : {pipe, folder}) {
        SCOPED_TRACE(other.toStdString());
        message = messageOf([&] { writeAssetFileInPlace(other, "png"); });
        EXPECT_EQ(message.rfind(("Cannot save " + QDir::toNativeSeparators(other) + "\n").toStdString(), 0), 0u) << message;
    }
    char byte = 0;
    // With nothing written, read returns 0 when no writer is left, or -1 if one still has the pipe
    // open. A result of 1 would mean a byte got through.
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

} // namespace
