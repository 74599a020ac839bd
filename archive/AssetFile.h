#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>

// Largest file or entry ever read into memory; exactly this size is allowed.
inline constexpr std::int64_t MaxAssetBytes = 536870912;

QByteArray readAssetFile(const QString& path);

// Writes through a save file, so a failure leaves any existing file untouched.
void writeAssetFile(const QString& path, const QByteArray& bytes);

// Writes into the file at path itself (opened, created when absent, truncated, written and
// closed) for a file another program created and holds open, which a save file's rename would
// replace behind its back. Only a regular file or a new one is written: the open never waits on a
// pipe, and a folder or device is left as it is. A failed write removes the file, so nothing
// partial is left.
void writeAssetFileInPlace(const QString& path, const QByteArray& bytes);

// Writes several files that belong together: every one is written in full beside its target
// before the first replaces its target, so a failed write leaves all of them untouched.
void writeAssetFiles(const QList<QPair<QString, QByteArray>>& files);
