/*
 * Keeps a process-wide list of the files read, each with the device and inode that identify it,
 * and checks outputs against it. Commands note inputs first and ask before writing, because a file
 * noted after the check is not covered. An unknown identity is neither recorded nor matched.
 */
#include "cli/FilesRead.h"

#include "archive/FileIdentity.h"
#include "cli/Console.h"

#include <QList>

namespace {

struct FileRead {
    QString path;
    FileIdentity identity;
};

// One command runs per process, so the files it has read are the process's.
QList<FileRead>& filesRead()
{
    static QList<FileRead> files;
    return files;
}

bool sameIdentity(const FileIdentity& a, const FileIdentity& b)
{
    // Both numbers are compared because an inode is unique only within its device. Requiring both
    // identities to be known keeps two missing files from counting as the same one.
    return a.known() && b.known() && a.device == b.device && a.inode == b.inode;
}

void note(const QString& path, const FileIdentity& identity)
{
    if (identity.known())
        filesRead().append({path, identity});
}

} // namespace

void noteFileRead(const QString& path)
{
    note(path, fileIdentity(path));
}

void noteArchiveRead(const ImgArchive& archive)
{
    note(archive.archivePath, archive.imgIdentity);
    if (archive.kind == ArchiveKind::ImgDir)
        note(companionDirPath(archive.archivePath), archive.dirIdentity);
}

void refuseFileRead(const QString& output)
{
    const FileIdentity identity = fileIdentity(output);
    for (const FileRead& file : filesRead())
        if (sameIdentity(file.identity, identity))
            failAbout(output, QStringLiteral("Is the same file as ") + file.path
                                  + QStringLiteral(", which this command reads (--force never replaces an input)"));
}

bool sameFile(const QString& a, const QString& b)
{
    return sameIdentity(fileIdentity(a), fileIdentity(b));
}
