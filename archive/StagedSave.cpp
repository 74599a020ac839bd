#include "archive/StagedSave.h"

#include "renderware/Require.h"
#include "archive/ImgWriter.h"
#include "archive/MoveFile.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

struct Move {
    QString source;
    QString destination;
};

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

void verifyStaged(const ImgArchive& archive, const QString& path)
{
    const ImgArchive staged = readImgArchive(path);
    require(staged.kind == archive.kind && staged.entries.size() == archive.entries.size(),
            QStringLiteral("IMG verification failed"));
    QByteArray buffer(4 << 20, Qt::Uninitialized);
    for (qsizetype j = 0; j < archive.entries.size(); ++j) {
        const QString& name = archive.entries[j].name;
        require(staged.entries[j].name == name && sameEntry(staged, j, readEntryData(archive, j), buffer),
                QStringLiteral("IMG verification failed for ") + name);
    }
}

[[noreturn]] void failMove(const QString& target, const Move& move, const std::error_code& error)
{
    throw std::runtime_error((QStringLiteral("Cannot replace ") + target + QStringLiteral("\n") + move.source
                              + QStringLiteral(" → ") + move.destination + QStringLiteral("\n")
                              + QString::fromLocal8Bit(error.message()) + QStringLiteral(" (")
                              + QString::number(error.value()) + QStringLiteral(")"))
                                 .toStdString());
}

} // namespace

void saveArchiveStaged(ImgArchive& archive, const QString& requestedTarget)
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

    QTemporaryDir staging(QFileInfo(target).absolutePath() + QStringLiteral("/KLVN-save-XXXXXX"));
    require(staging.isValid(), QStringLiteral("Cannot stage ") + target + QStringLiteral("\n") + staging.errorString());
    const QString stagedImg = staging.filePath(QStringLiteral("new.img"));
    writeImgArchive(archive, stagedImg);
    verifyStaged(archive, stagedImg);

    const bool withDir = archive.kind == ArchiveKind::ImgDir;
    const QString targetDir = companionDirPath(target);
    QList<Move> plan;
    if (sameFile || QFileInfo(target).isFile())
        plan.append({target, staging.filePath(QStringLiteral("original.img"))});
    if (withDir && (sameFile || QFileInfo(targetDir).isFile()))
        plan.append({targetDir, staging.filePath(QStringLiteral("original.dir"))});
    plan.append({stagedImg, target});
    if (withDir)
        plan.append({companionDirPath(stagedImg), targetDir});

    // Our own read handle must not hold the file that is about to be moved away.
    if (sameFile)
        archive.device->close();
    qsizetype moved = 0;
    try {
        for (const Move& move : plan) {
            if (const std::error_code error = moveFile(move.source, move.destination))
                failMove(target, move, error);
            ++moved;
        }
        archive = readImgArchive(target);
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
        require(!sameFile || archive.device->open(QIODevice::ReadOnly | QIODevice::Unbuffered),
                QStringLiteral("Original archive restored. Reopen ") + archive.archivePath);
        throw;
    }
}
