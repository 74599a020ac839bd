#include "cli/OutputFolder.h"

#include "archive/AssetFile.h"
#include "cli/Console.h"

#include <QDir>
#include <QFileInfo>

OutputFolder::OutputFolder(const QString& folder, bool force) : folder(folder), force(force)
{
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        failAbout(folder, QStringLiteral("Not a folder"));
}

void OutputFolder::create()
{
    if (!QDir().mkpath(folder))
        failAbout(folder, QStringLiteral("Cannot create the folder"));
}

QString OutputFolder::claim(const QString& fileName)
{
    QString path = QDir(folder).filePath(fileName);
    for (int n = 2; taken.contains(path.toLower()); ++n)
        path = QDir(folder).filePath(QString::number(n) + QLatin1Char('_') + fileName);
    taken.insert(path.toLower());
    refuseExisting(path, force);
    return path;
}

void refuseExisting(const QString& path, bool force)
{
    if (!force && QFileInfo::exists(path))
        failAbout(path, QStringLiteral("Already exists (--force replaces it)"));
}

void writeOutputFile(const QString& path, const QByteArray& bytes)
{
    concerning(path, [&] { writeAssetFile(path, bytes); });
}
