#pragma once

#include "archive/ImgArchive.h"
#include "renderware/BlockList.h"

#include <QString>

// The open document: the archive (a one-entry archive without a path for a standalone file),
// the entry on show and its parsed package, the modified flag and the folder of the last
// replacement file. Plain data; the window shows it.
struct Document {
    ImgArchive archive;
    QString documentPath;
    QString lastFolder;
    BlockList package;
    QString currentKind; // the shown entry's suffix in lower case
    int currentIndex = -1;
    bool modified = false;
};

// Reads path as a new document: an .img as an archive, anything else as one entry. The
// suffix alone decides.
Document readDocument(const QString& path);

// Standalone for a document without an archive path, else the archive's layout.
ArchiveKind documentKind(const Document& document);

// The shown entry's name; empty while none is shown.
QString shownEntryName(const Document& document);

// The lower-case suffix of entry index's name.
QString entryKind(const ImgArchive& archive, int index);

// How edits name a package's blocks: "texture" in a dictionary, "clip" in an animation package.
QString blockNoun(const BlockList& package);

// Serialises edited into the shown entry's in-memory bytes, makes it the package and marks
// the document modified. A package that cannot be written changes nothing.
void commitPackage(Document& document, const BlockList& edited);
