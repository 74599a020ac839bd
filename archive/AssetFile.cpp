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
#include <stdexcept>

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

void writeAssetFile(const QString& path, const QByteArray& bytes)
{
    const auto failed = [&](const QString& reason) {
        throw std::runtime_error(
            (QStringLiteral("Cannot save ") + QDir::toNativeSeparators(path) + QStringLiteral("\n") + reason)
                .toStdString());
    };
    // Replacing by rename would get round a file's write protection, as archive saves know.
    const bool replacing = QFileInfo(path).isFile();
    if (replacing && !mayReplace(path))
        failed(systemReason(EACCES));
    QSaveFile file(path);
    // Unbuffered: a buffered save file may commit a short final write as a success.
    errno = 0;
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
#ifndef _WIN32
    // The replacement keeps the mode and owner of the file it replaces.
    if (ok && replacing) {
        if (const int code = keepPermissions(path, file.handle())) {
            file.cancelWriting();
            failed(systemReason(code));
        }
    }
#endif
    ok = ok && file.write(bytes) == bytes.size();
    ok = ok && file.commit();
    if (!ok) {
        const QString reason = failedCallReason(file);
        file.cancelWriting();
        failed(reason);
    }
}
