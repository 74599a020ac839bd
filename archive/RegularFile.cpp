/*
 * Opens a file and reports whether it is regular. Outside Windows the check uses the opened
 * descriptor, so replacing the path afterwards cannot change what was checked.
 */
#include "archive/RegularFile.h"

#include <QFileInfo>

#include <cerrno>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

RegularOpen openRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode)
{
#ifdef _WIN32
    file.setFileName(path);
    if (QFileInfo(path).exists() && !QFileInfo(path).isFile())
        return RegularOpen::NotAFile;
    return file.open(mode | QIODevice::ReadOnly) ? RegularOpen::Opened : RegularOpen::Failed;
#else
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return RegularOpen::Failed;
    struct stat info;
    // The flags are read so that O_NONBLOCK alone can be cleared, leaving the others as they were.
    const int flags = ::fcntl(handle, F_GETFL);
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0
        || ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(handle);
        return RegularOpen::NotAFile;
    }
    if (!file.open(handle, mode | QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        // close() may overwrite errno, which callers read after Failed.
        const int code = errno;
        ::close(handle);
        errno = code;
        return RegularOpen::Failed;
    }
    return RegularOpen::Opened;
#endif
}
