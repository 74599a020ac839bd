/*
 * Guards where output may go. An OutputFolder hands out paths through claim, which refuses
 * unsuitable ones without writing anything; create makes the folder, and writeOutputFile then does
 * the writing.
 */
#include "cli/OutputFolder.h"

#include "archive/AssetFile.h"
#include "cli/Console.h"
#include "cli/FilesRead.h"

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
    // Keys are lower-case because some file systems ignore case: after "a.png", "A.png" becomes
    // "2_A.png" and a third "a.png" becomes "3_a.png".
    for (int n = 2; taken.contains(path.toLower()); ++n)
        path = QDir(folder).filePath(QString::number(n) + QLatin1Char('_') + fileName);
    taken.insert(path.toLower());
    refuseExisting(path, force);
    return path;
}

void refuseExisting(const QString& path, bool force)
{
    if (!QFileInfo::exists(path))
        return;
    // Stands apart from the force check, so --force cannot free a file this run reads.
    refuseFileRead(path);
    refuseReplacing(path, force);
}

void refuseReplacing(const QString& path, bool force)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        failAbout(path, QStringLiteral("Not a file, so it is never replaced"));
    if (!force && info.exists())
        failAbout(path, QStringLiteral("Already exists (--force replaces it)"));
}

void writeOutputFile(const QString& path, const QByteArray& bytes)
{
    refuseFileRead(path);
    concerning(path, [&] { writeAssetFile(path, bytes); });
}
