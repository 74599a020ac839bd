#include "cli/InputFile.h"

#include "archive/AssetFile.h"
#include "cli/Console.h"

#include <QFileInfo>

bool splitEntryAddress(const QString& argument, QString& archive, QString& entry)
{
    if (QFileInfo::exists(argument))
        return false;
    // The first ".img:" ends the archive's path, so drive letters and entry names with colons work.
    const qsizetype at = argument.indexOf(QLatin1String(".img:"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return false;
    archive = argument.left(at + 4);
    entry = argument.mid(at + 5);
    return true;
}

QList<qsizetype> findEntries(const ImgArchive& archive, const QString& name)
{
    QList<qsizetype> found;
    for (qsizetype i = 0; i < archive.entries.size(); ++i)
        if (archive.entries[i].name.compare(name, Qt::CaseInsensitive) == 0)
            found.append(i);
    return found;
}

InputFile readInput(const QString& argument)
{
    InputFile input;
    input.label = argument;
    QString archivePath, entryName;
    if (!splitEntryAddress(argument, archivePath, entryName)) {
        input.path = argument;
        input.fileName = QFileInfo(argument).fileName();
        input.bytes = concerning(argument, [&] { return readAssetFile(argument); });
        return input;
    }
    input.archivePath = archivePath;
    concerning(archivePath, [&] {
        const ImgArchive archive = readImgArchive(archivePath);
        const QList<qsizetype> found = findEntries(archive, entryName);
        if (found.isEmpty())
            throw std::runtime_error(("No entry named " + entryName).toStdString());
        input.fileName = archive.entries[found.first()].name;
        input.bytes = readEntryData(archive, found.first());
    });
    return input;
}
