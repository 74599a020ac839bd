#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

// Where a program in programFolder finds the thumbnail module: beside it, as in the build tree
// and on Windows, or in the private library folder an installed package keeps it in
// (KLVN_MODULE_FROM_PROGRAM, relative to the program folder). When neither exists, the path
// beside the program, which is the one a user is told is missing.
inline QString thumbnailModulePath(const QString& programFolder)
{
    const QString beside = programFolder + QStringLiteral("/KLVNThumbnails.so");
    const QString installed =
        QDir::cleanPath(programFolder + QStringLiteral("/" KLVN_MODULE_FROM_PROGRAM "/KLVNThumbnails.so"));
    return QFileInfo::exists(beside) || !QFileInfo::exists(installed) ? beside : installed;
}
