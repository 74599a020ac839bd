/*
 * Decides whether a file may be replaced, and copies the old file's mode and ownership to its
 * replacement, by path or through an open descriptor.
 */
#include "archive/FilePermissions.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

bool mayReplace(const QString& path)
{
#ifdef _WIN32
    return !QFileInfo(path).isFile() || QFileInfo(path).isWritable();
#else
    struct stat info;
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return true;
    return (info.st_mode & 0222) != 0 && ::access(name.constData(), W_OK) == 0;
#endif
}

#ifndef _WIN32
int keepPermissions(const QString& from, const QString& to)
{
    struct stat info;
    // Nothing to copy from counts as success.
    if (::stat(QFile::encodeName(from).constData(), &info) != 0)
        return 0;
    const QByteArray name = QFile::encodeName(to);
    // Ownership goes first, since chown can clear the set-user-ID and set-group-ID bits that chmod
    // then restores. If the owner is refused, -1 keeps it and only the group is tried.
    if (::chown(name.constData(), info.st_uid, info.st_gid) != 0)
        (void)::chown(name.constData(), uid_t(-1), info.st_gid);
    return ::chmod(name.constData(), info.st_mode & 07777) == 0 ? 0 : errno;
}

int keepPermissions(const QString& from, int handle)
{
    struct stat info;
    if (::stat(QFile::encodeName(from).constData(), &info) != 0)
        return 0;
    if (::fchown(handle, info.st_uid, info.st_gid) != 0)
        (void)::fchown(handle, uid_t(-1), info.st_gid);
    return ::fchmod(handle, info.st_mode & 07777) == 0 ? 0 : errno;
}
#endif
