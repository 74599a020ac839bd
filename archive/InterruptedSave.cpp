#include "archive/InterruptedSave.h"

#include "archive/AssetFile.h"
#include "archive/ImgArchive.h"
#include "archive/MoveFile.h"
#include "archive/StagedSave.h"
#include "renderware/Require.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace {

const QString OriginalImg = QStringLiteral("original.img");
const QString OriginalDir = QStringLiteral("original.dir");

bool saveRunning(const QString& target)
{
    QLockFile lock(saveLockPath(target));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return lock.error() == QLockFile::LockFailedError;
    lock.unlock();
    return false;
}

// Missing, or a Vice City .img without its .dir.
bool incomplete(const QString& imgPath)
{
    QFile img(imgPath);
    if (!QFileInfo(imgPath).isFile() || !img.open(QIODevice::ReadOnly))
        return true;
    return img.read(4) != "VER2" && !QFileInfo(companionDirPath(imgPath)).isFile();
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
    for (const QString& name : folders) {
        const QDir folder(beside.filePath(name));
        QFile marker(folder.filePath(StagingTargetFile));
        if (!marker.open(QIODevice::ReadOnly))
            continue;
        const QString target = beside.filePath(QString::fromUtf8(marker.readAll()));
        if (saveRunning(target))
            continue;
        if (!folder.exists(OriginalImg) && !folder.exists(OriginalDir))
            found.unfinished.append(folder.path());
        else if (found.restorable.isEmpty() && target == archive.absoluteFilePath()
                 && incomplete(archive.absoluteFilePath()))
            found.restorable = folder.path();
    }
    return found;
}

void restoreInterruptedSave(const QString& folderPath, const QString& imgPath)
{
    const QString target = saveTargetOf(QFileInfo(imgPath).absoluteFilePath());
    QLockFile lock(saveLockPath(target));
    lock.setStaleLockTime(0);
    require(lock.tryLock(0), QStringLiteral("Another save of ") + target + QStringLiteral(" is still running."));
    const QDir folder(folderPath);
    putBack(folder, OriginalImg, target, imgPath);
    putBack(folder, OriginalDir, saveTargetOf(companionDirPath(imgPath)), imgPath);
    QDir(folderPath).removeRecursively();
}
