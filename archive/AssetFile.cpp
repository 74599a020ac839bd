#include "archive/AssetFile.h"

#include "renderware/Require.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    bool ok = file.open(QIODevice::WriteOnly);
    ok = ok && file.write(bytes) == bytes.size();
    ok = ok && file.commit();
    if (!ok) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw std::runtime_error(
            (QStringLiteral("Cannot save ") + QDir::toNativeSeparators(path) + QStringLiteral("\n") + reason)
                .toStdString());
    }
}
