#include "archive/AssetFile.h"

#include "archive/FilePermissions.h"
#include "archive/RegularFile.h"
#include "archive/SystemReason.h"
#include "renderware/Require.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <memory>
#include <vector>
#include <stdexcept>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QByteArray readAssetFile(const QString& path)
{
    QFile file;
    // Only a regular file has a size to check before reading: a folder opens as a QFile on
    // Linux, a pipe blocks the open and a device like /dev/zero never ends.
    require(openRegularFile(file, path) == RegularOpen::Opened, QStringLiteral("Cannot read ") + path);
    const qint64 size = file.size();
    require(size <= MaxAssetBytes, QStringLiteral("Individual asset exceeds 512 MiB"));
    const QByteArray bytes = file.readAll();
    require(bytes.size() == size, QStringLiteral("Incomplete read"));
    return bytes;
}

namespace {

[[noreturn]] void failSaving(const QString& path, const QString& reason)
{
    throw std::runtime_error(
        (QStringLiteral("Cannot save ") + QDir::toNativeSeparators(path) + QStringLiteral("\n") + reason).toStdString());
}

[[noreturn]] void failSaving(QSaveFile& file, const QString& path)
{
    const QString reason = failedCallReason(file);
    file.cancelWriting();
    failSaving(path, reason);
}

// Opens the save file for path and writes bytes into it, not yet committed.
void writeUncommitted(QSaveFile& file, const QString& path, const QByteArray& bytes)
{
    // Replacing by rename would get round a file's write protection, as archive saves know.
    const bool replacing = QFileInfo(path).isFile();
    if (replacing && !mayReplace(path))
        failSaving(path, systemReason(EACCES));
    // Unbuffered: a buffered save file may commit a short final write as a success.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        failSaving(file, path);
#ifndef _WIN32
    // The replacement keeps the mode and owner of the file it replaces.
    if (replacing) {
        if (const int code = keepPermissions(path, file.handle())) {
            file.cancelWriting();
            failSaving(path, systemReason(code));
        }
    }
#endif
    if (file.write(bytes) != bytes.size())
        failSaving(file, path);
}

} // namespace

void writeAssetFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    writeUncommitted(file, path, bytes);
    if (!file.commit())
        failSaving(file, path);
}

void writeAssetFileInPlace(const QString& path, const QByteArray& bytes)
{
    const QString notAFile = QStringLiteral("Not a file, so it is not written");
    QFile file;
#ifdef _WIN32
    if (QFileInfo(path).exists() && !QFileInfo(path).isFile())
        failSaving(path, notAFile);
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly)) // truncates
        failSaving(path, failedCallReason(file));
    bool written = true;
#else
    const int handle = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (handle < 0)
        failSaving(path, systemReason(errno));
    struct stat info;
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(handle);
        failSaving(path, notAFile);
    }
    if (!file.open(handle, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        const QString reason = failedCallReason(file);
        ::close(handle);
        QFile::remove(path);
        failSaving(path, reason);
    }
    errno = 0;
    bool written = ::ftruncate(handle, 0) == 0;
#endif
    written = written && file.write(bytes) == bytes.size() && file.flush();
    QString reason = written ? QString() : failedCallReason(file);
    file.close();
    if (written && file.error() == QFileDevice::NoError)
        return;
    if (reason.isEmpty())
        reason = file.errorString();
    QFile::remove(path);
    failSaving(path, reason);
}

void writeAssetFiles(const QList<QPair<QString, QByteArray>>& files)
{
    std::vector<std::unique_ptr<QSaveFile>> saves;
    for (const auto& [path, bytes] : files) {
        saves.push_back(std::make_unique<QSaveFile>(path));
        writeUncommitted(*saves.back(), path, bytes);
    }
    for (std::size_t i = 0; i < saves.size(); ++i)
        if (!saves[i]->commit())
            failSaving(*saves[i], files[qsizetype(i)].first);
}
