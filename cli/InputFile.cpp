/*
 * Turns a name typed by the user into bytes, from a plain file or from one entry of an IMG
 * archive. readInput drives it: splitEntryAddress decides which of the two is meant, and an entry
 * then goes through openArchive and findEntries. What has been read is noted on the way, so that
 * later output checks can refuse to write over it.
 */
#include "cli/InputFile.h"

#include "archive/AssetFile.h"
#include "archive/InterruptedSave.h"
#include "cli/Console.h"
#include "cli/FilesRead.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

bool splitEntryAddress(const QString& argument, QString& archive, QString& entry)
{
    // An existing file wins, even if its own name contains ".img:".
    if (QFileInfo::exists(argument))
        return false;
    // The first ".img:" ends the archive's path, so drive letters and entry names with colons work.
    const qsizetype at = argument.indexOf(QLatin1String(".img:"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return false;
    // For "x.img:car.txd" at is 1: the first 5 characters give "x.img", and the text from index 6
    // on, past the colon, gives "car.txd".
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

ImgArchive openArchive(const QString& path)
{
    ImgArchive archive;
    try {
        archive = readImgArchive(path);
    } catch (const std::exception& error) {
        QString message = QString::fromUtf8(error.what());
        // Searched only after a failed read, to offer the way back in the same message.
        const QString kept = findInterruptedSaves(path).restorable;
        if (!kept.isEmpty())
            message += QStringLiteral("\nAn interrupted save kept its previous version in ") + QDir::toNativeSeparators(kept)
                + QStringLiteral("; kelvane img recover ") + path + QStringLiteral(" puts it back.");
        failAbout(path, message);
    }
    noteArchiveRead(archive);
    reportLeftoverSaves(path);
    return archive;
}

void reportLeftoverSaves(const QString& path)
{
    // Many entries of one archive are read one by one; its folders are reported once.
    static QSet<QString> reported;
    // The absolute path is the key, so a relative and a full spelling of one archive count once.
    // The set has no lock, so calls belong on one thread.
    const QString archive = QFileInfo(path).absoluteFilePath();
    if (reported.contains(archive))
        return;
    reported.insert(archive);
    const InterruptedSaves found = findInterruptedSaves(path);
    for (const QString& folder : found.unfinished + found.leftovers)
        printErrorLine(aboutFile(path, QDir::toNativeSeparators(folder) + QStringLiteral(" (")
                                           + QLocale().formattedDataSize(folderBytes(folder))
                                           + QStringLiteral(") was left by an interrupted save and is not needed; "
                                                            "remove it to free the space")));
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
        noteFileRead(argument);
        return input;
    }
    input.archivePath = archivePath;
    const ImgArchive archive = openArchive(archivePath);
    concerning(archivePath, [&] {
        const QList<qsizetype> found = findEntries(archive, entryName);
        if (found.isEmpty())
            throw std::runtime_error(("No entry named " + entryName).toStdString());
        // The archive's own spelling replaces the typed one; of several entries with this name the
        // first is used.
        input.fileName = archive.entries[found.first()].name;
        input.bytes = readEntryData(archive, found.first());
    });
    return input;
}
