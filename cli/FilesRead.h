#pragma once

#include "archive/ImgArchive.h"

#include <QString>

// Every file this run of kelvane has read from, so that no output ever replaces one of them:
// an archive's .dir replaced while the archive is still read from, or an archive extracted
// over itself, would be lost without a word.
void noteFileRead(const QString& path);
// The archive's .img and, for the Vice City layout, its .dir.
void noteArchiveRead(const ImgArchive& archive);

// Fails naming output when it is a file this run has read (the same device and inode,
// whatever the path), --force or not.
void refuseFileRead(const QString& output);

// Whether both paths lead to one existing file.
bool sameFile(const QString& a, const QString& b);
