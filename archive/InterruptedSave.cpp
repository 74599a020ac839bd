/*
 * Finds what a save that was cut short left beside an archive, and puts the previous files back.
 * findInterruptedSaves sorts the staging folders by their target, by whether a save holds its
 * lock, and by whether originals were set aside; restoreInterruptedSave then works on one such
 * folder under the same lock, so the two cannot overlap.
 */
#include "archive/InterruptedSave.h"

#include "archive/AssetFile.h"
#include "archive/ImgArchive.h"
#include "archive/MoveFile.h"
#include "archive/RegularFile.h"
#include "archive/StagedSave.h"
#include "renderware/Require.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace {

const QString OriginalImg = QStringLiteral("original.img");
const QString OriginalDir = QStringLiteral("original.dir");

bool lockHeld(const QString& lockPath)
{
    QLockFile lock(lockPath);
    // Zero turns off expiry by age, so a long save keeps its lock; a lock whose process has died
    // can still be taken over.
    lock.setStaleLockTime(0);
    // Only a lock owned by someone else counts as held; a failure such as missing permission does
    // not.
    if (!lock.tryLock(0))
        return lock.error() == QLockFile::LockFailedError;
    lock.unlock();
    return false;
}

bool saveRunning(const QString& target)
{
    return lockHeld(saveLockPath(target));
}

bool anySaveRunning(const QDir& folder)
{
    // The lock path of an empty target serves as the ending to search for, so saves of other
    // archives in the folder are found too.
    const QString suffix = saveLockPath(QString());
    for (const QString& name : folder.entryList({QLatin1Char('*') + suffix}, QDir::Files | QDir::Hidden))
        if (lockHeld(folder.filePath(name)))
            return true;
    return false;
}

// Missing, or a Vice City .img without its .dir.
bool incomplete(const QString& imgPath)
{
    QFile img;
    if (openRegularFile(img, imgPath) != RegularOpen::Opened)
        return true;
    return !startsAsVer2(img.read(ImgVer2SignatureBytes)) && !QFileInfo(companionDirPath(imgPath)).isFile();
}

// The archive a staging folder saves to, empty when it names none.
QString targetOf(const QDir& beside, const QDir& folder)
{
    QFile marker;
    if (openRegularFile(marker, folder.filePath(StagingTargetFile)) != RegularOpen::Opened)
        return {};
    const QString name = QString::fromUtf8(marker.read(4096));
    return name.isEmpty() ? QString() : beside.filePath(name);
}

void move(const QString& imgPath, const QString& source, const QString& destination)
{
    if (const std::error_code error = moveFile(source, destination))
        fail(QStringLiteral("Cannot restore ") + imgPath + QStringLiteral("\n") + source + QStringLiteral(" → ")
             + destination + QStringLiteral("\n") + QString::fromLocal8Bit(error.message()) + QStringLiteral(" (")
             + QString::number(error.value()) + QStringLiteral(")"));
}

// Puts the previous file back at path, first moving a half-saved one there into the folder.
void putBack(const QDir& folder, const QString& original, const QString& path, const QString& imgPath)
{
    // Without an original here, what stands at path stays; that also lets a restore that failed
    // halfway be run again.
    if (!QFileInfo::exists(folder.filePath(original)))
        return;
    if (QFileInfo::exists(path))
        move(imgPath, path, folder.filePath(QStringLiteral("unfinished-") + QFileInfo(path).fileName()));
    move(imgPath, folder.filePath(original), path);
}

} // namespace

InterruptedSaves findInterruptedSaves(const QString& imgPath)
{
    InterruptedSaves found;
    const QFileInfo archive(saveTargetOf(QFileInfo(imgPath).absoluteFilePath()));
    const QDir beside = archive.absoluteDir();
    const QStringList folders = beside.entryList({QStringLiteral("KLVN-save-*")}, QDir::Dirs | QDir::Hidden);
    bool othersChecked = false, othersRunning = false;
    for (const QString& name : folders) {
        const QDir folder(beside.filePath(name));
        const QString target = targetOf(beside, folder);
        if (target.isEmpty()) {
            // A save names its target as soon as its folder exists; until then it could be any.
            if (!othersChecked)
                othersRunning = anySaveRunning(beside);
            // One scan answers for all nameless folders.
            othersChecked = true;
            if (!othersRunning)
                found.leftovers.append(folder.path());
            continue;
        }
        if (saveRunning(target))
            continue;
        // Without originals there is nothing to put back. Originals beside a complete target are
        // spare; beside an incomplete one they can be restored, if it is the archive asked about.
        // Another archive's incomplete target is not reported.
        if (!folder.exists(OriginalImg) && !folder.exists(OriginalDir))
            found.unfinished.append(folder.path());
        else if (!incomplete(target))
            found.leftovers.append(folder.path());
        else if (found.restorable.isEmpty() && target == archive.absoluteFilePath())
            found.restorable = folder.path();
    }
    return found;
}

void restoreInterruptedSave(const QString& folderPath, const QString& imgPath)
{
    const QString target = saveTargetOf(QFileInfo(imgPath).absoluteFilePath());
    QLockFile lock(saveLockPath(target));
    lock.setStaleLockTime(0);
    // Held until the function returns, so no save of this target can start between the moves.
    require(lock.tryLock(0), QStringLiteral("Another save of ") + target + QStringLiteral(" is still running."));
    const QDir folder(folderPath);
    putBack(folder, OriginalImg, target, imgPath);
    putBack(folder, OriginalDir, saveTargetOf(companionDirPath(imgPath)), imgPath);
    // Reached only when both steps succeeded, since a failed move throws and leaves the folder.
    // Half-saved files moved into it go too.
    QDir(folderPath).removeRecursively();
}

qint64 folderBytes(const QString& folder)
{
    // A folder that does not exist has nothing to iterate and gives 0.
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}
