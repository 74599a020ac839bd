/*
 * Keeps a map of entry sources, joins what they return for a game and writes the result as two
 * archives, so a source has to be registered before writeDemoArchives runs to be included.
 */
#include "samples/DemoAssets.h"

#include "renderware/Require.h"
#include "archive/ImgWriter.h"

#include <QDir>
#include <QFile>
#include <QMap>

namespace {

QMap<QString, DemoAssetSource>& sources()
{
    // Built on the first call, so registrations made by static initialisers in other source files
    // work in whichever order those run.
    static QMap<QString, DemoAssetSource> all;
    return all;
}

void writeDemo(ArchiveKind kind, DemoGame game, const QString& path)
{
    ImgArchive archive;
    archive.kind = kind;
    archive.entries = demoEntries(game);
    // The writer never replaces files; these are our own outputs from an earlier run.
    QFile::remove(path);
    if (kind == ArchiveKind::ImgDir)
        QFile::remove(companionDirPath(path));
    writeImgArchive(archive, path);
}

} // namespace

bool registerDemoAssets(const QString& kind, DemoAssetSource source)
{
    // Registering the same kind again replaces its earlier source.
    sources().insert(kind, std::move(source));
    return true;
}

QList<ImgEntry> demoEntries(DemoGame game)
{
    QList<ImgEntry> entries;
    for (const DemoAssetSource& source : sources())
        entries += source(game);
    return entries;
}

void writeDemoArchives(const QString& folder)
{
    require(QDir().mkpath(folder), QStringLiteral("Cannot create ") + folder);
    writeDemo(ArchiveKind::ImgDir, DemoGame::ViceCity, QDir(folder).filePath(QStringLiteral("demo.img")));
    writeDemo(ArchiveKind::ImgVer2, DemoGame::SanAndreas, QDir(folder).filePath(QStringLiteral("demo-sa.img")));
}
