#include "archive/StagedSave.h"

#include "renderware/Require.h"
#include "archive/AssetFile.h"
#include "archive/FilePermissions.h"
#include "archive/ImgWriter.h"
#include "archive/MoveFile.h"
#include "archive/SystemReason.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <cerrno>
#include <stdexcept>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

struct Move {
    QString source;
    QString destination;
    // What must arrive at the destination: the file that was checked at the source. Unknown
    // for the staged files, which only this save can reach.
    FileIdentity expected = {};
};

// Refuses when another program has changed the archive since it was read: its untouched
// entries would be read from the changed file, or the swap would throw its version away.
void requireUnchanged(const ImgArchive& archive, bool sameFile)
{
    const FileIdentity& opened = archive.imgIdentity;
    if (!opened.known())
        return;
    if (const auto* file = qobject_cast<const QFileDevice*>(archive.device.data())) {
        const FileIdentity now = openFileIdentity(file->handle());
        require(!now.known() || (now.size == opened.size && now.modifiedNs == opened.modifiedNs),
                archive.archivePath
                    + QStringLiteral(" was changed by another program after it was opened, so its entries can no "
                                     "longer be read as they were.\nNothing was saved. Reopen the archive to see "
                                     "its new content."));
    }
    if (!sameFile)
        return;
    const bool same = fileIdentity(archive.archivePath) == opened
        && (archive.kind != ArchiveKind::ImgDir
            || fileIdentity(companionDirPath(archive.archivePath)) == archive.dirIdentity);
    require(same, archive.archivePath
                      + QStringLiteral(" was changed by another program after it was opened.\nNothing was saved. "
                                       "Use Save as to write your edits to a new file."));
}

// Compares the staged entry with the document's bytes plus zero padding. The staged side
// is read in pieces into one buffer, so verification never holds two whole entries.
bool sameEntry(const ImgArchive& staged, qsizetype index, const QByteArray& expected, QByteArray& buffer)
{
    const ImgEntry& entry = staged.entries[index];
    const std::int64_t padded = (expected.size() + SectorBytes - 1) / SectorBytes * SectorBytes;
    if (entry.size != padded)
        return false;
    if (entry.size == 0)
        return true;
    require(staged.device->seek(entry.offset), QStringLiteral("Cannot access ") + entry.name);
    for (std::int64_t done = 0; done < entry.size;) {
        const std::int64_t n = staged.device->read(buffer.data(), std::min<std::int64_t>(buffer.size(), entry.size - done));
        require(n > 0, QStringLiteral("Incomplete read: ") + entry.name);
        const std::int64_t fromData = std::clamp<std::int64_t>(expected.size() - done, 0, n);
        if (QByteArrayView(buffer.constData(), fromData) != QByteArrayView(expected.constData() + done, fromData))
            return false;
        for (std::int64_t i = fromData; i < n; ++i)
            if (buffer[qsizetype(i)] != '\0')
                return false;
        done += n;
    }
    return true;
}

void verifyStaged(const ImgArchive& archive, const QString& path, bool sameFile, Progress& progress)
{
    progress.begin(VerifyingStep, entryBytesTotal(archive), ProgressUnit::Bytes, true);
    const ImgArchive staged = readImgArchive(path);
    require(staged.kind == archive.kind && staged.entries.size() == archive.entries.size(),
            QStringLiteral("IMG verification failed"));
    QByteArray buffer(4 << 20, Qt::Uninitialized);
    for (qsizetype j = 0; j < archive.entries.size(); ++j) {
        stopIfCancelled(progress);
        const QString& name = archive.entries[j].name;
        const QByteArray expected = readEntryData(archive, j);
        const bool same = staged.entries[j].name == name && sameEntry(staged, j, expected, buffer);
        progress.advance(expected.size());
        if (same)
            continue;
        // An archive written to in place while it was copied reads back differently; that is
        // the other program's doing, not a fault of the copy.
        requireUnchanged(archive, sameFile);
        fail(QStringLiteral("IMG verification failed for ") + name);
    }
}

// A second save of the same file waits this long for the first before giving up.
constexpr int SaveLockWaitMs = 2000;

void lockForSave(QLockFile& lock, const QString& target)
{
    // A save of a large archive may take longer than any age limit; only a lock whose
    // owner has died is stale.
    lock.setStaleLockTime(0);
    errno = 0;
    if (lock.tryLock(SaveLockWaitMs))
        return;
    // The lock file's own open or write set errno last: a full disk is "No space left on
    // device", not a made-up input/output error.
    const int code = errno;
    if (lock.error() == QLockFile::LockFailedError)
        fail(QStringLiteral("Another save of ") + target
             + QStringLiteral(" is still running.\nNothing was saved. Try again when it has finished, or use Save as."));
    fail(QStringLiteral("Cannot stage ") + target + QStringLiteral("\n")
         + systemReason(code != 0 ? code : lock.error() == QLockFile::PermissionError ? EACCES : EIO));
}

// Replacing by rename would get round a file's write protection, so a file the user may not
// write is refused instead.
void requireWritable(const QString& path)
{
    require(mayReplace(path), QStringLiteral("Cannot replace ") + path + QStringLiteral("\n") + systemReason(EACCES)
                                  + QStringLiteral("\nUse Save as to write your edits to another file."));
}

#ifndef _WIN32
// The new file gets the permission bits, and where allowed the owner and group, of the one
// it replaces.
void keepStagedPermissions(const QString& from, const QString& to)
{
    if (const int code = keepPermissions(from, to))
        fail(QStringLiteral("Cannot stage ") + to + QStringLiteral("\n") + systemReason(code));
}

// Renames live in the folder's own entries; syncing it makes a finished save survive a
// power cut.
void syncFolder(const QString& path)
{
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (handle < 0)
        return;
    ::fsync(handle);
    ::close(handle);
}
#endif

[[noreturn]] void failMove(const QString& target, const Move& move, const std::error_code& error)
{
    throw std::runtime_error((QStringLiteral("Cannot replace ") + target + QStringLiteral("\n") + move.source
                              + QStringLiteral(" → ") + move.destination + QStringLiteral("\n")
                              + QString::fromLocal8Bit(error.message()) + QStringLiteral(" (")
                              + QString::number(error.value()) + QStringLiteral(")"))
                                 .toStdString());
}

} // namespace

QString saveTargetOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

QString saveLockPath(const QString& target)
{
    return target + QStringLiteral(".KLVN-lock");
}

void saveArchiveStaged(ImgArchive& archive, const QString& requestedTarget, Progress& progress)
{
    require(!archive.device.isNull() && archive.device->isOpen() && !archive.archivePath.isEmpty(),
            QStringLiteral("Open an IMG before saving"));
    QString target = QFileInfo(requestedTarget.isEmpty() ? archive.archivePath : requestedTarget).absoluteFilePath();
    // Only a file still at the archive's path can be the same file: Qt calls two missing
    // files equal, and closing the handle on an archive deleted while open would lose the
    // entries that handle still reads.
    const bool sameFile = QFileInfo::exists(archive.archivePath) && QFileInfo(target) == QFileInfo(archive.archivePath);
    if (sameFile)
        target = archive.archivePath;
    // The document goes on under the name the user gave; the files replaced are the ones
    // that name leads to.
    const QString shownTarget = target;
    const bool withDir = archive.kind == ArchiveKind::ImgDir;
    const QString targetDir = saveTargetOf(companionDirPath(shownTarget));
    target = saveTargetOf(target);

    QLockFile lock(saveLockPath(target));
    lockForSave(lock, target);
    requireWritable(target);
    if (withDir)
        requireWritable(targetDir);
    requireUnchanged(archive, sameFile);
    // The files the swap will move away, as checked: whatever it moves must be these.
    const FileIdentity checkedImg = fileIdentity(target);
    const FileIdentity checkedDir = withDir ? fileIdentity(targetDir) : FileIdentity();

    QTemporaryDir staging(QFileInfo(target).absolutePath() + QStringLiteral("/KLVN-save-XXXXXX"));
    require(staging.isValid(), QStringLiteral("Cannot stage ") + target + QStringLiteral("\n") + staging.errorString());
    // Names the target, so that opening it after an interrupted save finds its folder.
    writeAssetFile(staging.filePath(StagingTargetFile), QFileInfo(target).fileName().toUtf8());
    const QString stagedImg = staging.filePath(QStringLiteral("new.img"));
    writeImgArchive(archive, stagedImg, progress);
    verifyStaged(archive, stagedImg, sameFile, progress);
#ifndef _WIN32
    if (QFileInfo(target).isFile())
        keepStagedPermissions(target, stagedImg);
    if (withDir && QFileInfo(targetDir).isFile())
        keepStagedPermissions(targetDir, companionDirPath(stagedImg));
#endif
    requireUnchanged(archive, sameFile);
    // The last moment a cancel leaves everything as it was; from here on the swap and its
    // undo must run to their end.
    stopIfCancelled(progress);
    progress.begin(ReplacingStep, 0, ProgressUnit::Items, false);

    QList<Move> plan;
    if (sameFile || QFileInfo(target).isFile())
        plan.append({target, staging.filePath(QStringLiteral("original.img")), checkedImg});
    if (withDir && (sameFile || QFileInfo(targetDir).isFile()))
        plan.append({targetDir, staging.filePath(QStringLiteral("original.dir")), checkedDir});
    plan.append({stagedImg, target});
    if (withDir)
        plan.append({companionDirPath(stagedImg), targetDir});

#ifdef _WIN32
    // Windows cannot rename a file that is open; elsewhere the handle keeps reading the old
    // archive wherever it moves, so the document stays whole whatever fails below.
    if (sameFile)
        archive.device->close();
#endif
    qsizetype moved = 0;
    try {
        for (const Move& move : plan) {
            if (const std::error_code error = moveFile(move.source, move.destination))
                failMove(target, move, error);
            ++moved;
            // Another program may have put its own file at the source after the last check;
            // that file goes back where it was, never away with the staging folder.
            if (move.expected.known() && fileIdentity(move.destination) != move.expected)
                fail(move.source
                     + QStringLiteral(" was changed by another program during the save.\nNothing was saved and its "
                                      "new version was left in place. Reopen it to see the change, or use Save as."));
        }
#ifndef _WIN32
        syncFolder(QFileInfo(target).absolutePath());
        if (withDir && QFileInfo(targetDir).absolutePath() != QFileInfo(target).absolutePath())
            syncFolder(QFileInfo(targetDir).absolutePath());
#endif
        archive = readImgArchive(shownTarget);
    } catch (...) {
        bool undone = true;
        for (qsizetype i = moved - 1; i >= 0; --i)
            if (moveFile(plan[i].destination, plan[i].source))
                undone = false;
        if (!undone) {
            staging.setAutoRemove(false);
            throw std::runtime_error(
                (QStringLiteral("Archive recovery incomplete. Keep the files in ") + staging.path()).toStdString());
        }
#ifdef _WIN32
        require(!sameFile || archive.device->open(QIODevice::ReadOnly | QIODevice::Unbuffered),
                QStringLiteral("Original archive restored. Reopen ") + archive.archivePath);
#endif
        throw;
    }
}
