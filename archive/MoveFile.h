#pragma once

#include <QString>

#include <functional>
#include <system_error>

// Renames source to destination on the same volume, never replacing anything. Fails with
// generic code 17 when something exists at the destination, generic 2 when the source is
// not an existing file, and otherwise with the system's code from the rename itself.
// An empty code means success.
std::error_code moveFile(const QString& source, const QString& destination);

// Lets tests fail chosen renames: when set, it runs before every rename that passed the
// existence checks, and a non-zero result fails that rename with it as the system code.
using MoveFileFault = std::function<int(const QString& source, const QString& destination)>;
void setMoveFileFault(MoveFileFault fault);
