/*
 * Reads and checks new entry content, and builds entries whose size stays 0, which is what makes
 * archive readers take the bytes from data.
 */
#include "archive/EntryImport.h"

#include "archive/AssetFile.h"
#include "renderware/Require.h"

void requireImportable(const QByteArray& bytes)
{
    require(!bytes.isEmpty(), QStringLiteral("Cannot import an empty file"));
}

QByteArray readImport(const QString& path)
{
    QByteArray bytes = readAssetFile(path);
    requireImportable(bytes);
    return bytes;
}

ImgEntry inMemoryEntry(const QString& name, const QByteArray& bytes)
{
    ImgEntry entry;
    entry.name = name;
    entry.data = bytes;
    return entry;
}
