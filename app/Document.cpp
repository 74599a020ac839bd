/*
 * Turns a file into a Document and answers small questions about the one that is open. A
 * standalone file is wrapped as a one-entry archive whose archivePath stays empty, and that empty
 * path is what documentKind goes by.
 */
#include "app/Document.h"

#include "archive/AssetFile.h"
#include "archive/Package.h"
#include "renderware/Require.h"

#include <QFileInfo>

Document readDocument(const QString& path)
{
    const QFileInfo info(path);
    // Filled locally and returned whole, so a failed read leaves the caller's current document
    // alone. No entry is chosen yet: currentIndex stays -1.
    Document next;
    if (info.suffix().toLower() == QLatin1String("img")) {
        next.archive = readImgArchive(path);
    } else {
        const QByteArray bytes = readAssetFile(path);
        require(!bytes.isEmpty(), QStringLiteral("Empty file"));
        ImgEntry entry;
        entry.name = info.fileName();
        entry.data = bytes;
        next.archive.entries.append(entry);
    }
    next.documentPath = info.absoluteFilePath();
    return next;
}

ArchiveKind documentKind(const Document& document)
{
    return document.archive.archivePath.isEmpty() ? ArchiveKind::Standalone : document.archive.kind;
}

QString shownEntryName(const Document& document)
{
    return document.currentIndex >= 0 ? document.archive.entries[document.currentIndex].name : QString();
}

QString entryKind(const ImgArchive& archive, int index)
{
    return QFileInfo(archive.entries[index].name).suffix().toLower();
}

QString blockNoun(const BlockList& package)
{
    return package.isDictionary() ? QStringLiteral("texture") : QStringLiteral("clip");
}

// Needs a shown entry: currentIndex is used unchecked. The entry is built anew with just its name
// and bytes, so its other fields return to their defaults.
void commitPackage(Document& document, const BlockList& edited)
{
    // Serialising first means a refused package changes nothing.
    const QByteArray bytes = serialisePackage(edited);
    ImgEntry entry;
    entry.name = document.archive.entries[document.currentIndex].name;
    entry.data = bytes;
    document.archive.entries[document.currentIndex] = entry;
    document.package = edited;
    document.modified = true;
}
