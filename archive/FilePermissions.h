#pragma once

#include <QString>

// Whether a save may replace the file at path: the user may write it, and it has a write
// permission bit (root may write anything, yet a file without any write bit is meant to stay).
// True when nothing is there.
bool mayReplace(const QString& path);

#ifndef _WIN32
// Gives the new file the permission bits, and where allowed the owner and group, of the file
// at from. 0 on success, else errno of the failed mode change.
int keepPermissions(const QString& from, const QString& to);
int keepPermissions(const QString& from, int handle);
#endif
