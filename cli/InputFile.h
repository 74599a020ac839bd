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

// Opens an archive for a command; failures name the file. Where an interrupted save kept the
// previous version of a missing or incomplete archive, the message says how to put it back;
// folders that interrupted saves left beside it are reported on stderr.
ImgArchive openArchive(const QString& path);

// Says on stderr which staging folders beside the archive nothing needs, with their sizes.
void reportLeftoverSaves(const QString& path);

// Reads the whole input; failures name the file or the archive.
InputFile readInput(const QString& argument);
