#include "archive/AssetFile.h"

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

namespace {

[[noreturn]] void failSaving(QSaveFile& file, const QString& path)
{
    const QString reason = failedCallReason(file);
    file.cancelWriting();
    throw std::runtime_error(
        (QStringLiteral("Cannot save ") + QDir::toNativeSeparators(path) + QStringLiteral("\n") + reason).toStdString());
}

} // namespace

void writeAssetFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // Unbuffered: a buffered save file may commit a short final write as a success.
    errno = 0;
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    ok = ok && file.write(bytes) == bytes.size();
    ok = ok && file.commit();
    if (!ok)
        failSaving(file, path);
}

void writeAssetFiles(const QList<QPair<QString, QByteArray>>& files)
{
    std::vector<std::unique_ptr<QSaveFile>> saves;
    for (const auto& [path, bytes] : files) {
        saves.push_back(std::make_unique<QSaveFile>(path));
        QSaveFile& file = *saves.back();
        errno = 0;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size())
            failSaving(file, path);
    }
    for (std::size_t i = 0; i < saves.size(); ++i)
        if (!saves[i]->commit())
            failSaving(*saves[i], files[qsizetype(i)].first);
}
