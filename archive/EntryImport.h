#pragma once

#include "archive/ImgArchive.h"

#include <QByteArray>
#include <QString>

// A file's bytes as a new entry's content; "Cannot import an empty file" when there are none.
QByteArray readImport(const QString& path);

// An entry held in memory under name, as Add and Replace make them.
ImgEntry inMemoryEntry(const QString& name, const QByteArray& bytes);
