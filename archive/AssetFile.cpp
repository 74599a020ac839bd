#include "archive/AssetFile.h"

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
    QFile file(path);
    // Only a regular file has a size to check before reading: a folder opens as a QFile on
    // Linux, a pipe blocks the open and a device like /dev/zero never ends.
    require(QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly), QStringLiteral("Cannot read ") + path);
    const qint64 size = file.size();
    require(size <= MaxAssetBytes, QStringLiteral("Individual asset exceeds 512 MiB"));
    const QByteArray bytes = file.readAll();
    require(bytes.size() == size, QStringLiteral("Incomplete read"));
    return bytes;
}

void writeAssetFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // Unbuffered: a buffered save file may commit a short final write as a success.
    errno = 0;
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    ok = ok && file.write(bytes) == bytes.size();
    ok = ok && file.commit();
    if (!ok) {
        const QString reason = failedCallReason(file);
        file.cancelWriting();
        throw std::runtime_error(
            (QStringLiteral("Cannot save ") + QDir::toNativeSeparators(path) + QStringLiteral("\n") + reason)
                .toStdString());
    }
}
