#pragma once

#include "archive/ImgArchive.h"

#include <QByteArray>
#include <QString>

// Throws "Cannot import an empty file" unless bytes can be an entry's content.
void requireImportable(const QByteArray& bytes);

// A file's bytes as a new entry's content, checked by requireImportable.
QByteArray readImport(const QString& path);

// An entry held in memory under name, as Add and Replace make them.
ImgEntry inMemoryEntry(const QString& name, const QByteArray& bytes);
