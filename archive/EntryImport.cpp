#include "archive/EntryImport.h"

#include "archive/AssetFile.h"
#include "renderware/Require.h"

QByteArray readImport(const QString& path)
{
    QByteArray bytes = readAssetFile(path);
    require(!bytes.isEmpty(), QStringLiteral("Cannot import an empty file"));
    return bytes;
}

ImgEntry inMemoryEntry(const QString& name, const QByteArray& bytes)
{
    ImgEntry entry;
    entry.name = name;
    entry.data = bytes;
    return entry;
}
