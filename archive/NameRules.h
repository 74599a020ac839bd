#pragma once

#include <QString>

struct BlockList;

// Names users type for entries and blocks; shared by the window and the command-line tool.

// An entry name made safe as a file name: characters Windows refuses in a file name and the
// control characters become "_", and a name that would mean a folder becomes "asset".
QString sanitiseFileName(const QString& name);

// folder + "/" + fileName, or while a file of that name exists, folder + "/" + n + "_" +
// fileName for n = 2, 3, 4, …: a file written there replaces nothing.
QString unusedFilePath(const QString& folder, const QString& fileName);

// Throws "Use 1 to <longest> ASCII characters without path separators." unless name is
// usable as is: no character sanitiseFileName would change, not empty, "." or "..", at most
// longest characters, no white space at either end, ASCII only.
void validateName(const QString& name, int longest);

// The rules for a new name of block index: no longer than a texture or clip name may be,
// and no other block of that name in any letter case.
void validateBlockName(const BlockList& package, const QString& name, int index);
