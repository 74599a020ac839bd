#pragma once

#include "archive/ImgArchive.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A file the user named: a plain path, or ARCHIVE.img:ENTRY for one entry of an IMG archive.
struct InputFile {
    QString label;       // as typed, for messages
    QString fileName;    // the file's own name, or the entry's name
    QByteArray bytes;
    QString archivePath; // the archive for an entry, empty for a plain file
    QString path;        // the plain file's path, empty for an entry
};

// True when argument is ARCHIVE.img:ENTRY rather than an existing file; splits it.
bool splitEntryAddress(const QString& argument, QString& archive, QString& entry);

// Indices of the entries with this name, ignoring case, in archive order.
QList<qsizetype> findEntries(const ImgArchive& archive, const QString& name);

// Reads the whole input; failures name the file or the archive.
InputFile readInput(const QString& argument);
