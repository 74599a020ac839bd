/*
 * Renames a file after checking that the destination name is free and the source is a file. A
 * process-wide hook sits between those checks and the platform's rename call, and can make a move
 * fail before anything is touched.
 */
#include "archive/MoveFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

MoveFileFault& fault()
{
    // Starts as an empty function, which tests false, so moves skip the hook until one is set.
    static MoveFileFault hook;
    return hook;
}

bool somethingAt(const QString& path)
{
#ifdef _WIN32
    // exists() follows links and is false for a dangling one, hence the separate link test.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
#else
    // lstat, so that a dangling link counts as occupying the name.
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
#endif
}

int rename(const QString& source, const QString& destination)
{
#ifdef _WIN32
    const DWORD flags = MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING;
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(source.utf16()),
                    reinterpret_cast<const wchar_t*>(destination.utf16()), flags))
        return 0;
    return int(GetLastError());
#else
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(destination);
    // The flag makes the kernel test and rename in one step: a destination created after the
    // earlier check gives EEXIST instead of being overwritten.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // Some kernels and file systems refuse the flag; the existence check above stands in.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
#endif
}

} // namespace

std::error_code moveFile(const QString& source, const QString& destination)
{
    // Tested before the source, so moving an existing file onto itself reports 17.
    if (somethingAt(destination))
        return {17, std::generic_category()};
    if (!QFileInfo(source).isFile())
        return {2, std::generic_category()};
    if (fault())
        if (const int code = fault()(source, destination))
            return {code, std::system_category()};
    return {rename(source, destination), std::system_category()};
}

void setMoveFileFault(MoveFileFault hook)
{
    fault() = std::move(hook);
}
