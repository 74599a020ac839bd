#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

// One folder per process, rewritten by every run and removed at exit; in memory where the
// system offers it, so runs are not held up by the disk. Each target is its own process, so
// the name of the first call names the folder.
inline QString scratchFolder(const QString& name)
{
    static const QTemporaryDir dir(
        (QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath())
        + QStringLiteral("/klvn-fuzz-") + name + QStringLiteral("-XXXXXX"));
    if (!dir.isValid())
        std::abort();
    return dir.path();
}
