/*
 * Boils a stat result down to a FileIdentity, reached by path or by open descriptor; both go
 * through fromStat, so their results compare equal for the same unchanged file. A failing call
 * gives the default, unknown value.
 */
#include "archive/FileIdentity.h"

#include <QFile>

#include <sys/stat.h>

namespace {

#ifdef _WIN32
using Stat = struct _stat64;
FileIdentity fromStat(const Stat& info)
{
    return {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::int64_t(info.st_size),
            std::int64_t(info.st_mtime) * 1000000000};
}
#else
using Stat = struct stat;
FileIdentity fromStat(const Stat& info)
{
    // Seconds and nanoseconds join into one count: 5 s and 7 ns give 5000000007.
    return {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::int64_t(info.st_size),
            std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}
#endif

} // namespace

FileIdentity fileIdentity(const QString& path)
{
    Stat info;
#ifdef _WIN32
    if (::_wstat64(reinterpret_cast<const wchar_t*>(path.utf16()), &info) != 0)
        return {};
#else
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
#endif
    return fromStat(info);
}

FileIdentity openFileIdentity(int handle)
{
    Stat info;
#ifdef _WIN32
    if (::_fstat64(handle, &info) != 0)
        return {};
#else
    if (::fstat(handle, &info) != 0)
        return {};
#endif
    return fromStat(info);
}
